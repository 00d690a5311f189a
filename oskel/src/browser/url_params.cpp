#include "browser/url_params.h"

#include <cstdio>

#include "net/http_log.h"
#include "platform/text.h"

namespace oskel {
namespace {

using platform::after;
using platform::before;

constexpr std::string_view escaped_ampersand = "%26";

// Only a "/" or "?" ahead of the first "=" makes a URL: values may hold both.
bool is_url(std::string_view text) { return text.find_first_of("/?") < text.find('='); }

std::string_view list_of(std::string_view text) { return is_url(text) ? after(text, '?') : text; }

// The pair within `text`.
std::optional<std::string_view> find_pair(std::string_view text, std::string_view name) {
    for (const auto pair : platform::split(list_of(text), '&')) {
        if (!pair.empty() && before(pair, '=') == name)
            return pair;
    }
    return std::nullopt;
}

void remove_pair(std::string& text, std::string_view name) {
    const auto pair = find_pair(text, name);
    if (!pair)
        return;
    const auto start = static_cast<size_t>(pair->data() - text.data());
    const bool is_last_of_several =
        start + pair->size() == text.size() && pair->size() < list_of(text).size();
    text.erase(is_last_of_several ? start - 1 : start, pair->size() + 1);
}

} // namespace

void url_add_param(std::string& text, std::string_view name, std::string_view value) {
    remove_pair(text, name);
    if (is_url(text) && text.find('?') == std::string::npos)
        text += '?';
    else if (!list_of(text).empty())
        text += '&';
    text.append(name).append("=").append(platform::replace_all(value, "&", escaped_ampersand));
}

void url_add_params(std::string& text, std::string_view list) {
    for (; !list.empty(); list = after(list, '&'))
        url_add_param(text, before(list, '='), after(before(list, '&'), '='));
}

std::optional<std::string> url_get_param(std::string_view text, std::string_view name) {
    const auto pair = find_pair(text, name);
    if (!pair)
        return std::nullopt;
    return platform::cut(platform::replace_all(after(*pair, '='), escaped_ampersand, "&"), max_param_length);
}

std::optional<std::string> url_del_param(std::string& text, std::string_view name) {
    auto value = url_get_param(text, name);
    if (!value) {
        fprintf(stderr, "No variable %s to delete\n", std::string(name).c_str());
        recv_error(ENOENT);
    }
    remove_pair(text, name);
    return value;
}

int strrncmp(std::string_view text, std::string_view suffix, size_t count) {
    return text.size() < count ? -1 : text.substr(text.size() - count).compare(suffix);
}

bool is_page_name(std::string_view path) { return strrncmp(path, page_suffix, page_suffix.size()) == 0; }

std::string_view directory_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    return path.substr(0, slash == std::string_view::npos ? 0 : slash);
}

std::string_view last_component(std::string_view path) { return path.substr(path.rfind('/') + 1); }

} // namespace oskel
