#include "runtime/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/syscfg.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using platform::after;
using platform::before;
using platform::trim;

constexpr size_t max_line_length = 1023;
constexpr size_t max_list_number_length = 19;

struct option_value {
    std::string name;
    std::vector<std::string> texts;
    std::vector<int> numbers;
    int uses = 0; // of a counted switch
};

std::vector<option_value> values;

option_value* find_value(std::string_view name) {
    const auto found = std::ranges::find(values, name, &option_value::name);
    return found == values.end() ? nullptr : &*found;
}

template <typename Key>
const app_option* find_option(option_table options, Key app_option::*member, Key key) {
    const auto found = std::ranges::find(options, key, member);
    return found == options.end() || found->long_name.empty() ? nullptr : &*found;
}

int item_type(const app_option& option) { return option.type & ~option_list; }
bool takes_value(const app_option& option) { return item_type(option) != option_switch; }
bool is_list(const app_option& option) {
    return option.type & option_list || option.type == option_config_files;
}

std::optional<int> whole_number(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long number = strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno != 0 || !std::in_range<int>(number))
        return std::nullopt;
    return static_cast<int>(number);
}

bool add_item(option_value& value, const app_option& option, std::string_view item) {
    value.texts.emplace_back(item);
    if (item_type(option) != option_integer)
        return true;
    const std::string digits(is_list(option) ? trim(item) : item);
    const auto number = whole_number(digits);
    if (!number || (is_list(option) && digits.size() > max_list_number_length))
        return false;
    value.numbers.push_back(*number);
    return true;
}

// One use of an option. A value that does not convert changes nothing.
bool set_value(const app_option& option, std::string_view text) {
    option_value* const old = find_value(option.long_name);
    option_value value = old && is_list(option) ? *old : option_value{std::string(option.long_name), {}, {}};
    if (!takes_value(option)) {
        value.texts = {""};
        value.uses += is_list(option);
    } else {
        for (const auto item : is_list(option) ? platform::split(text, ',') : std::vector{text}) {
            if (!add_item(value, option, item)) {
                logfail(0);
                return false;
            }
        }
    }
    (old ? *old : values.emplace_back()) = std::move(value);
    return true;
}

enum class parsed { go_on, stop, error };

struct command_line {
    option_table options;
    std::span<const char* const> rest;

    std::string_view take() { return std::exchange(rest, rest.subspan(1)).front(); }
};

bool looks_like_option(std::string_view argument) { return argument.size() > 1 && argument.starts_with('-'); }

parsed use_option(const app_option& option, std::string_view text) {
    return set_value(option, text) ? parsed::go_on : parsed::error;
}

parsed parse_long_option(command_line& line, std::string_view text) {
    const std::string name(before(text, '='));
    const app_option* option = find_option<std::string_view>(line.options, &app_option::long_name, name);
    if (!option)
        return parsed::stop;

    const bool has_value = name.size() < text.size();
    if (has_value && !takes_value(*option))
        fprintf(stderr, "Warning: option \"--%s\" should not have an argument\n", name.c_str());
    if (has_value || !takes_value(*option))
        return use_option(*option, after(text, '='));
    if (!line.rest.empty() && !looks_like_option(line.rest.front()))
        return use_option(*option, line.take());
    fprintf(stderr, "option \"%s\" require an argument\n", ("--" + name).c_str());
    return parsed::error;
}

parsed parse_short_options(command_line& line, std::string_view letters) {
    for (; !letters.empty(); letters.remove_prefix(1)) {
        const app_option* option = find_option(line.options, &app_option::letter, letters.front());
        if (!option)
            return parsed::stop;
        if (!takes_value(*option)) {
            set_value(*option, {});
        } else if (letters.size() == 1 && !line.rest.empty()) {
            return use_option(*option, line.take());
        } else {
            fprintf(stderr, "option \"-%c\" require an argument\n", letters.front());
            return parsed::error;
        }
    }
    return parsed::go_on;
}

parsed parse_plain_argument(command_line& line, std::string_view text) {
    const app_option& end = line.options.back();
    if (end.type == option_switch)
        fputs("Warning: no argument needed!\n", stderr);
    return use_option(end, text);
}

parsed parse_argument(command_line& line) {
    const std::string_view argument = line.take();
    if (argument == "--")
        return line.rest.empty() ? parsed::stop : parse_plain_argument(line, line.take());
    if (argument.starts_with("--"))
        return parse_long_option(line, argument.substr(2));
    if (looks_like_option(argument))
        return parse_short_options(line, argument.substr(1));
    return parse_plain_argument(line, argument);
}

bool parse_command_line(command_line line) {
    parsed result = parsed::go_on;
    while (result == parsed::go_on && !line.rest.empty())
        result = parse_argument(line);
    return result != parsed::error;
}

void offer_value(const app_option& option, std::string_view text) {
    if (!find_value(option.long_name))
        set_value(option, text);
}

void read_config_file(const std::string& path, option_table options) {
    const std::string content = platform::read_file(path).value_or("");
    int number = 0;
    for (const auto whole_line : platform::split(content, '\n')) {
        ++number;
        const std::string_view line = trim(whole_line);
        if (line.empty() || line.starts_with('#'))
            continue;
        const app_option* option = find_option(options, &app_option::long_name, trim(before(line, '=')));
        if (option && whole_line.size() <= max_line_length)
            offer_value(*option, trim(after(line, '=')));
        else
            fprintf(stderr, "invalid line %d\n", number);
    }
}

std::vector<std::string> config_files(option_table options, const std::string& program_name) {
    const app_option* option = find_option(options, &app_option::type, option_config_files);
    if (const option_value* named = option ? find_value(option->long_name) : nullptr)
        return named->texts;

    std::vector<std::string> paths;
    if (const char* home = getenv("HOME"))
        paths.push_back(platform::format("%s/.%src", home, program_name.c_str()));
    paths.push_back(platform::phone_path(platform::format("/etc/%s.conf", program_name.c_str())));
    return paths;
}

void read_store(option_table options) {
    for (const app_option& option : options) {
        const std::string text =
            option.store_key.empty() ? "" : platform::getsyscfg(option.store_key).value_or("");
        if (!text.empty())
            offer_value(option, text);
    }
}

} // namespace

bool app_load_options(std::span<const char* const> arguments, option_table options,
                      std::string_view program_name) {
    values.clear();
    if (!parse_command_line({options, arguments.subspan(arguments.empty() ? 0 : 1)}))
        return false;
    for (const std::string& path : config_files(options, std::string(program_name)))
        read_config_file(path, options);
    read_store(options);
    return true;
}

std::optional<std::string> app_getopt(std::string_view name, size_t index) {
    const option_value* value = find_value(name);
    if (!value || index >= value->texts.size())
        return std::nullopt;
    return value->texts[index];
}

std::optional<std::vector<int>> app_getoptv(std::string_view name) {
    const option_value* value = find_value(name);
    if (value && value->uses > 0)
        return std::vector{value->uses};
    if (!value || value->numbers.empty())
        return std::nullopt;
    std::vector numbers{static_cast<int>(value->numbers.size())};
    numbers.insert(numbers.end(), value->numbers.begin(), value->numbers.end());
    return numbers;
}

bool app_opt_isset(std::string_view name) {
    const std::string text = app_getopt(name).value_or("");
    const bool is_set = platform::equals_nocase(text, "true") || platform::to_int(text, 0) != 0;
    dlog(0, is_set ? "%s is set" : "%s not set", std::string(name).c_str());
    return is_set;
}

} // namespace oskel
