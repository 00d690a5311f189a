// Which callers are answered without the user, and what becomes of a second call in multi-server mode.
#pragma once

#include <string_view>

namespace oskel {

enum class auto_answer { disabled, no, yes };

// The values are those of the agent's DISPATCH command.
enum class dispatch { none, keep_and_hold, keep_and_reject, keep_and_wait, drop_and_answer, hold_and_answer };

void load_auto_answer_list();

// In multi-server mode the number's prefix names the line.
auto_answer matching_auto_answer_num(std::string_view number);

// The number may come with a line prefix or without.
auto_answer match_num_by_line(int line, std::string_view number);

dispatch dispatching(int current_line, std::string_view current_number, int incoming_line,
                     std::string_view incoming_number);

} // namespace oskel
