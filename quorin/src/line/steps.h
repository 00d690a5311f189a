// What the line's handlers share. A handler gives 0 to take its row's next state, or -1 to refuse the event.
#pragma once

#include "line/timers.h"
#include "model/call_report.h"
#include "model/line_calls.h"
#include "model/ui.h"

namespace quorin {

// How long the line waits for the hang-up after a call that the peer ended, and after any other.
constexpr milliseconds short_call_end_wait = 2s;
constexpr milliseconds long_call_end_wait = 30s;

constexpr milliseconds indication_tone_delay = 500ms;

// Texts.

// The pending calls, in the dialects that show them.
void show_pending(line& ln);

// The idle screen, and the pending calls.
void show_idle(line& ln);

// The same with the record of the current call, each dialect in its own order.
void show_idle_and_record(line& ln);

// "callstate" with the current call's number, name and duration; unless one is given, the time it has lasted.
std::string callstate_text(const line& ln, std::optional<long long> duration = {});

// The same for --newui. A few messages lack the last line end.
enum last_line_end { with_line_end, without_line_end };
std::string callstate_body(const line& ln, last_line_end end = with_line_end,
                           std::optional<long long> duration = {});

// The pending calls, and which line key the current call uses.
void show_call_in_use(line& ln);

// The current call has just come back from hold.
void show_call_taken_back(line& ln);

// The text with the number that is being called.
std::string connecting_text(const line& ln);

// Dialling.

// Without the '#' that was pressed to send it, unless '#' counts as a digit.
void cut_send_key(std::string& number);

// Makes the user's input the number to call.
void take_dialled_number(line& ln);

// Calls that number. A failure is shown and gives false.
bool call_dialled_number(line& ln);

// Holding and taking back.

// The current call goes among the pending ones. False when the peer could not be told; it then stays.
bool hold_current_call(line& ln, queue_end end = at_back);

// Answers a waiting call or resumes a held one, and makes it current. When that fails it is the first of the
// pending calls.
bool resume_call(call& c);

// The same, shown to the user. Refuses when there is no such call.
int take_back(call* c);

// Ending.

// Ends the current call, if there is one, in the way that it needs.
void hang_up_current_call(line& ln);

// The peer has ended the current call: busy tone and record, and the wait for the hang-up.
int end_call_for_peer(line& ln, milliseconds wait);

// The same without the texts.
int drop_ended_call(line& ln, milliseconds wait);

// Has the line handle a hang-up and then a pick-up.
int emulate_flash(line& ln);

// For the events that change nothing but the state.
int log_event(line& ln);

} // namespace quorin
