// Call records: the agent reports one after every call, and the local web server keeps them as call lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "phone/oskel_app.h"

namespace oskel {

struct call_record {
    bool incoming = false;
    std::string number;
    std::string name;
    int64_t start = 0;    // seconds since 1970
    int64_t duration = 0; // seconds
};

// Reads `I 555 "Bob" 1700000000 65`, as far as the text goes.
call_record read_call_record(std::string_view text);

// The form of a post. The time, the duration and the type are always in it, and the name gets the room that
// the others leave.
std::string call_record_form(const call_record& record, std::string_view type);

bool post_call(std::string_view path, const call_record& record, std::string_view type);

// Counts a missed call, and posts the record. False when the post failed.
bool parse_cdr(oskel_app& phone, std::string_view text);

// Only lines 1 and 2 have counts of their own. Adding leaves the total to the caller.
void add_miss_call(oskel_app& phone, int line);
void clear_miss_call(oskel_app& phone, int line);

} // namespace oskel
