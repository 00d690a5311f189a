#include "phone/digit_map.h"

#include <algorithm>

#include "phone/settings.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr std::string_view digit_map_file = "/tmp/digit_map";
constexpr size_t max_file_size = 4095;

bool digit_map_loaded = false;

std::string convert_line(std::string_view line) {
    if (line.find(',') == std::string_view::npos)
        return std::string(line);

    const std::string_view prefix = platform::before(platform::trim(platform::before(line, ',')), ' ');
    const int count = platform::to_int(platform::after(line, ','), 0);
    std::string rule = prefix.starts_with('0') ? "" : "0";
    return rule.append(prefix).append(std::clamp<int>(count, 0, max_plan_length), 'x').append(":|");
}

} // namespace

std::string d_plan_b;

void load_digit_map() {
    if (digit_map_loaded)
        return;
    const auto text = platform::read_file(platform::phone_path(digit_map_file));
    if (!text)
        return;
    if (text->empty()) {
        dlog(0, "No digit map loaded!");
        return;
    }
    d_plan_b = parse_dial_plan(platform::cut(*text, max_file_size));
    digit_map_loaded = true;
}

bool use_load_digit_map() { return digit_map_loaded && setting_is("USE_LOADED_DIGIT_MAP", "1"); }

std::string get_digit_map(std::string_view plan) {
    return platform::cut(d_plan_b + std::string(plan), max_plan_length);
}

std::string parse_dial_plan(std::string_view file_text) {
    std::string rules;
    for (const auto line : platform::split(file_text, '\n')) {
        const std::string rule = convert_line(line);
        if (rules.size() + rule.size() <= max_plan_length)
            rules += rule;
    }
    return rules;
}

} // namespace oskel
