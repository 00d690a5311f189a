#include "phone/call_records.h"

#include <algorithm>
#include <cstdlib>

#include "devices/led.h"
#include "net/http_form.h"
#include "phone/exchange.h"
#include "phone/settings.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace oskel {
namespace {

using platform::after;
using platform::before;
using platform::tail;

constexpr std::string_view call_list_path = "/oskel/calllist_add.xml";
constexpr size_t max_number_length = 127;
constexpr int max_missed_calls_of_line = 30;

// Takes the name and its closing quote off the text. Within the name a quote has a slash after it.
std::string take_name(std::string_view& text) {
    std::string name;
    for (;;) {
        name += before(text, '"');
        text = after(text, '"');
        if (!text.starts_with('/'))
            return name;
        name += '"';
        text.remove_prefix(1);
    }
}

int64_t to_seconds(std::string_view text) { return strtoll(std::string(text).c_str(), nullptr, 0); }

std::string field(std::string_view name, std::string_view value) {
    std::string pair;
    _encode_contents(name, value, pair, pair.max_size());
    return pair;
}

// The name is UTF-8.
void drop_last_character(std::string& name) {
    const auto continues = [](char c) { return (c & 0xC0) == 0x80; };
    while (name.size() > 1 && continues(name.back()))
        name.pop_back();
    name.pop_back();
}

int* missed_calls_of(oskel_app& phone, int line) {
    return line >= 1 && line <= std::ssize(phone.missed_calls_of_line) ? &phone.missed_calls_of_line[line - 1]
                                                                       : nullptr;
}

void publish_missed_calls(int line, std::string_view count) {
    platform::setsyscfg(platform::format("L%d_MISS_CALL", line), count);
}

void count_missed_call(oskel_app& phone, int line) {
    if (msg_led_blink())
        msg_led_blinking(msg_led_mode::waiting_on);
    ++phone.missed_calls;
    refresh_screen(phone);
    if (mul_svr)
        add_miss_call(phone, line);
}

} // namespace

call_record read_call_record(std::string_view text) {
    call_record record;
    record.incoming = text.starts_with('I');
    text = tail(text, 2);
    record.number = platform::cut(before(text, ' '), max_number_length);
    if (record.number == "<<unknown>>")
        record.number.clear();

    text = after(after(text, ' '), '"');
    record.name = take_name(text);
    if (text = tail(text, 1); text.find(' ') != std::string_view::npos) {
        record.start = to_seconds(before(text, ' '));
        record.duration = to_seconds(after(text, ' '));
    }
    return record;
}

std::string call_record_form(const call_record& record, std::string_view type) {
    const std::string fixed = field("time", std::to_string(record.start)) + "&" +
                              field("duration", std::to_string(record.duration)) + "&" + field("type", type);
    std::string form;
    const auto add_if_it_fits = [&](const std::string& pair) {
        const bool fits = form.size() + pair.size() + 1 + fixed.size() < form_size;
        if (fits)
            form.append(pair).append("&");
        return fits;
    };

    // A number cut short would be another number, so one that does not fit is left out.
    add_if_it_fits(field("number", record.number));
    std::string name = record.name;
    while (!add_if_it_fits(field("name", name)) && !name.empty())
        drop_last_character(name);
    return form + fixed;
}

bool post_call(std::string_view path, const call_record& record, std::string_view type) {
    return post_form(path, call_record_form(record, type)).has_value();
}

bool parse_cdr(oskel_app& phone, std::string_view text) {
    call_record record = read_call_record(text);
    int line = 1;
    if (mul_svr && record.number.starts_with('#')) {
        line = line_at(record.number, 1).value_or(1);
        record.number.erase(0, 2);
    }

    const bool missed = record.incoming && record.start == 0 && record.duration == 0;
    if (missed || (!record.incoming && record.start == 0))
        record.start = platform::wall_time();
    if (missed)
        count_missed_call(phone, line);

    std::string type = missed ? "missed_call" : record.incoming ? "call_in" : "call_out";
    if (mul_svr)
        type += std::to_string(line);
    return post_call(call_list_path, record, type);
}

void add_miss_call(oskel_app& phone, int line) {
    if (int* count = missed_calls_of(phone, line)) {
        *count = std::min(*count + 1, max_missed_calls_of_line);
        publish_missed_calls(line, std::to_string(*count));
    }
}

void clear_miss_call(oskel_app& phone, int line) {
    int* count = missed_calls_of(phone, line);
    if (!count)
        return;
    phone.missed_calls = std::max(phone.missed_calls - std::exchange(*count, 0), 0);
    publish_missed_calls(line, "");

    // The total also holds the calls beyond a line's limit, which no line would ever take off it.
    if (std::ranges::all_of(phone.missed_calls_of_line, [](int calls) { return calls == 0; }))
        phone.missed_calls = 0;
}

} // namespace oskel
