#include "phone/star_codes.h"

#include "devices/audio.h"
#include "phone/settings.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace oskel {
namespace {

constexpr std::string_view lan_address_key = "@eth0_ip";
constexpr size_t max_address_length = 31;

std::optional<std::string> lan_address() {
    const auto port = platform::getsyscfg("LAN_PORT_DEV");
    return port ? get_syscfg("@%s_ip", port->c_str()) : std::nullopt;
}

} // namespace

star_result handle_star_cmd(std::string_view code) {
    if (code == "*00" || code == "*02") {
        get_ip_addr(code == "*00" ? lan_address_key : "@eth1_ip");
        return star_result::spoken;
    }
    return code == "*99" && lock_enabled() ? star_result::toggle_lock : star_result::unknown;
}

void get_ip_addr(std::string_view key) {
    const auto address = key == lan_address_key ? lan_address() : platform::getsyscfg(key);
    dsp_play_digit(platform::cut(address.value_or("0"), max_address_length));
}

} // namespace oskel
