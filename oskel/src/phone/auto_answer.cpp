#include "phone/auto_answer.h"

#include <algorithm>
#include <vector>

#include "phone/lines.h"
#include "phone/settings.h"
#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

constexpr int max_entries = 20;
constexpr size_t max_entry_length = 31;

using number_list = std::vector<std::string>;

number_list list;  // line 1's, or the only line's
number_list list2; // any other line's

number_list read_list(const char* key_prefix) {
    number_list numbers;
    for (int i = 1; i <= max_entries; ++i) {
        const std::string number = get_syscfg("%sAUTO_ANSWER_NUM_%d", key_prefix, i).value_or("");
        if (!number.empty())
            numbers.push_back(platform::cut(number, max_entry_length));
    }
    return numbers;
}

auto_answer match(const std::optional<std::string>& mode, const number_list& numbers,
                  std::string_view number) {
    if (mode == "DISABLE")
        return auto_answer::disabled;
    const bool listed = std::ranges::find(numbers, number) != numbers.end();
    return mode == "ALL" || listed ? auto_answer::yes : auto_answer::no;
}

auto_answer match_on_line(int line, std::string_view number) {
    return match(get_syscfg("L%d_AUTO_ANSWER", line), line == 1 ? list : list2, number);
}

} // namespace

void load_auto_answer_list() {
    list = read_list(mul_svr ? "L1_" : "");
    list2 = mul_svr ? read_list("L2_") : number_list();
}

auto_answer matching_auto_answer_num(std::string_view number) {
    if (!mul_svr)
        return match(get_syscfg("AUTO_ANSWER"), list, number);
    const line_number caller = split_line_prefix(number);
    return is_line(caller.line) ? match_on_line(caller.line, caller.number) : auto_answer::no;
}

auto_answer match_num_by_line(int line, std::string_view number) {
    if (setting_is("AUTO_ANSWER", "0"))
        return auto_answer::disabled;
    return match_on_line(line, split_line_prefix(number).number);
}

dispatch dispatching(int current_line, std::string_view current_number, int incoming_line,
                     std::string_view incoming_number) {
    if (!mul_svr)
        return dispatch::none;
    dlog(0, "cur_line=%d cur_num=%s in_line=%d in_num=%s", current_line, std::string(current_number).c_str(),
         incoming_line, std::string(incoming_number).c_str());
    const auto_answer current = match_num_by_line(current_line, current_number);
    const auto_answer incoming = match_num_by_line(incoming_line, incoming_number);
    if (current == auto_answer::disabled || incoming == auto_answer::disabled)
        return dispatch::none;

    const bool current_listed = current == auto_answer::yes;
    const bool incoming_listed = incoming == auto_answer::yes;
    dlog(0, "c_is_dnum=%d i_is_dnum=%d", current_listed, incoming_listed);

    // A listed caller goes before one that is not. Between equals the lower line goes first.
    if (current_listed != incoming_listed)
        return current_listed ? dispatch::keep_and_reject : dispatch::drop_and_answer;
    if (current_line == incoming_line)
        return dispatch::keep_and_wait;
    if (current_line > incoming_line)
        return dispatch::hold_and_answer;
    return current_listed ? dispatch::keep_and_hold : dispatch::keep_and_reject;
}

} // namespace oskel
