// Parameter lists: name=value pairs joined by "&", alone or as the query of a URL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

constexpr size_t max_param_length = 63;
constexpr std::string_view page_suffix = ".xml";

// Takes out a pair of that name and appends the new one. An "&" in the value is escaped, so that it cannot
// begin another pair.
void url_add_param(std::string& text, std::string_view name, std::string_view value);

// Adds every pair of a list in the same way.
void url_add_params(std::string& text, std::string_view list);

std::optional<std::string> url_get_param(std::string_view text, std::string_view name);

// Gives the value of the pair that it removed.
std::optional<std::string> url_del_param(std::string& text, std::string_view name);

// Compares the last `count` characters of the text with the suffix, as strcmp would. -1 for a shorter text.
int strrncmp(std::string_view text, std::string_view suffix, size_t count);

bool is_page_name(std::string_view path);

// The two sides of the last "/". A path without one is all last component.
std::string_view directory_of(std::string_view path);
std::string_view last_component(std::string_view path);

} // namespace oskel
