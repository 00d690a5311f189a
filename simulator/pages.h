// Plain versions of the menu pages that oskel opens, and the call lists behind three of them.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace phonesim {

using form = std::map<std::string, std::string>;

class pages {
public:
    // Nothing for a path that is not a page. `fields` are those of the query or of the posted form.
    std::optional<std::string> answer(std::string_view path, form fields);

private:
    void add_call(form& record);
    std::string call_list(const std::string& type, const std::string& actions = "");

    std::map<std::string, std::deque<std::string>> call_items_; // by type, the newest first
};

} // namespace phonesim
