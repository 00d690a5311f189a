#include "phone/phonebook.h"

#include <cstdio>

#include "net/http_form.h"
#include "phone/exchange.h"
#include "phone/mdb.h"
#include "phone/settings.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

using platform::cut;
using platform::tail;

constexpr size_t max_field_length = 63;
constexpr size_t field_header_size = 2;

std::string table_of(int line) { return line == 0 ? "phonebook" : platform::format("phonebook%d", line); }

// A field is a 16-bit little-endian length and its bytes, as far as they came.
std::string take_field(std::string_view& record) {
    if (record.size() < field_header_size)
        return "";
    const auto header = platform::bytes_of(record);
    const std::string_view field = record.substr(field_header_size, header[0] | header[1] << 8);
    record.remove_prefix(field_header_size + field.size());
    return cut(platform::before(field, '\0'), max_field_length);
}

} // namespace

party get_callinfo(std::string_view text) {
    const std::string bare = platform::replace_all(text, ")", "");
    const std::string_view names = platform::after(bare, ',');
    party caller{.name = cut(tail(names, names.rfind(',') + 1), max_field_length),
                 .number = cut(platform::before(bare, ','), max_field_length)};
    if (caller.number.empty())
        caller.name = "UNKNOWN";
    else if (caller.name.empty())
        caller.name = "GUEST";
    return caller;
}

std::optional<std::string> phonebook_get_name_by_num(int line, std::string_view number) {
    if (global_pb())
        line = 0;
    const auto index = mdb_search(table_of(line), "number", number);
    const auto entry = index ? phonebook_get_record_by_index(line, *index) : std::nullopt;
    if (!entry)
        return std::nullopt;
    dlog(0, "!!!!! name=%s !!!!", entry->name.c_str());
    return entry->name;
}

std::optional<party> phonebook_get_record_by_index(int line, int index) {
    auto reply = mdb_getRecord(table_of(line), index);
    if (!reply || reply->empty()) {
        logfail(0);
        return std::nullopt;
    }
    reply->pop_back(); // one byte follows the last field
    std::string_view record = *reply;
    return party{.name = take_field(record), .number = take_field(record)};
}

std::optional<std::string> phonebook_get_name_by_number(std::string_view path, std::string_view number) {
    std::string form;
    if (!_encode_contents("number", number, form, form_size))
        return std::nullopt;
    const std::string reply = post_form(path, form).value_or("");
    const size_t headers_end = reply.find("\n\n");
    if (headers_end == std::string::npos)
        return std::nullopt;

    std::string_view name = platform::before(tail(reply, headers_end + 2), '\n');
    if (const auto ending = platform::bytes_of(name); ending.size() >= 2)
        printf(" q-1 = %u ; q-2 = %u ; \n", ending.back(), ending[ending.size() - 2]);
    for (int blanks = 0; blanks < 2 && name.ends_with(' '); ++blanks)
        name.remove_suffix(1);
    return cut(name, max_field_length);
}

} // namespace oskel
