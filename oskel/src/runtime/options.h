// The option tree: a program's options, from its command line, its configuration files and the configuration
// store. The first of these that gives an option a value wins.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace oskel {

// Types of options. Any other number below 0x80 is a text too.
constexpr int option_switch = 0;
constexpr int option_text = 1;
constexpr int option_integer = 2;
constexpr int option_config_files = 127;
constexpr int option_list = 0x80; // added to a type; added to a switch, it counts the uses

// The fields stand in the order in which a table's rows are written, padding and all.
struct app_option { // NOLINT(clang-analyzer-optin.performance.Padding)
    std::string_view long_name;
    char letter;                // 0 for none
    std::string_view store_key; // empty for none
    int type;
};

// The last row has no name. It takes the arguments that are not options, and is a switch when none are
// expected.
using option_table = std::span<const app_option>;

// Fills the tree anew. `arguments` begins with the program. False after an error in the command line.
bool app_load_options(std::span<const char* const> arguments, option_table options,
                      std::string_view program_name);

// The option's text; for a list, its value at `index`.
std::optional<std::string> app_getopt(std::string_view name, size_t index = 0);

// The count of an integer option's numbers and then the numbers; for a counted switch, the count of its uses.
std::optional<std::vector<int>> app_getoptv(std::string_view name);

// True for the text "true" and for a number other than 0.
bool app_opt_isset(std::string_view name);

} // namespace oskel
