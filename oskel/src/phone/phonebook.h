// Who is calling: the agent's caller text, and the names that the phonebook has for numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

struct party {
    std::string name;
    std::string number;
};

// Splits "number,name)". The name is never empty.
party get_callinfo(std::string_view text);

// Line 0 stands for the phonebook that all lines share.
std::optional<std::string> phonebook_get_name_by_num(int line, std::string_view number);
std::optional<party> phonebook_get_record_by_index(int line, int index);

// Asks the page at `path` of the local web server instead of the database.
std::optional<std::string> phonebook_get_name_by_number(std::string_view path, std::string_view number);

} // namespace oskel
