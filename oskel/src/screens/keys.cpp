#include "screens/keys.h"

#include "phone/agent_link.h"
#include "phone/headset.h"
#include "phone/hook.h"
#include "phone/settings.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "screens/display.h"

namespace oskel {
namespace {

constexpr size_t max_key_text_length = 255;

} // namespace

// A keypad without a headset key has only the speaker key for both.
void handle_speaker_key() { press_handsfree_key(!headset_key && headset_plugin); }

void handle_headset_key() {
    dlog(0, "handle headset key");
    press_handsfree_key(true);
}

void send_key(oskel_app& phone, std::string_view key) {
    checkpoint(0);
    switch (key.empty() ? '\0' : key.front()) {
    case 'S': vumctrl_write(phone, ":enter"); break;
    case 'c': vumctrl_write(phone, ":conf"); break;
    case 'f': vumctrl_write(phone, is_h323() ? ":hold" : "hf"); break;
    case 'h': vumctrl_write(phone, ":hold"); break;
    case 't': vumctrl_write(phone, ":transfer"); break;
    default: break;
    }
}

void handle_hook_flash(oskel_app& phone) { vumctrl_write(phone, "hf"); }

void open_page(oskel_app& phone, std::string_view url) {
    if (phone.menu_browser)
        browser_show(*phone.menu_browser, url);
}

void oskel_main_menu(oskel_app& phone) { open_page(phone, "127.0.0.1:80/pages/oskel/main.xml"); }

void handle_vm_key(oskel_app& phone) {
    open_page(phone, "127.0.0.1:80/pages/oskel/voice-mail-dial-operation.xml");
}

void handle_phonebook_key(oskel_app& phone) {
    open_page(phone, is_h323() || global_pb() ? "127.0.0.1:80/pages/phonebook/phonebook.xml"
                                              : "127.0.0.1:80/pages/oskel/phonebook2.xml");
}

void handle_dnd_key(oskel_app& phone) {
    if (!is_h323() && !have_headset_key())
        open_page(phone, "127.0.0.1:80/pages/oskel/donot-disturb.xml");
}

void key_redefined(oskel_app& phone, std::string_view text) {
    dlog(0, "%s", std::string(text).c_str());
    const std::string_view kept = text.substr(0, max_key_text_length);
    if (kept.ends_with(')') && kept.find('(') != std::string_view::npos) {
        set_dial_buffer(phone, platform::before(kept, '('));
        vumctrl_write(phone, "hd");
        prompt_number(phone, phone.state_data);
    } else if (kept.starts_with("http")) {
        open_page(phone, kept);
    } else if (!text.empty()) {
        vumctrl_write(phone, text);
    }
}

void programmable_key(oskel_app& phone, std::string_view key, const char* use,
                      void (*line_key)(oskel_app& phone, int line)) {
    const int number = platform::to_int(key);
    if (key_is_redefined(number))
        key_redefined(phone, get_syscfg("F%d_KEY_%s", number, use).value_or(""));
    else if (mul_svr)
        line_key(phone, number);
}

void switch_to_line(oskel_app& phone, int line) { vumctrl_write(phone, platform::format("hf%d", line)); }

} // namespace oskel
