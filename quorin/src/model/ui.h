// What a line tells its user interface. The three dialects are told apart here: a handler says what each of
// them gets, and never asks which one is in force.
//
// The user interface obeys every line of a text, so nothing from the network may bring a line end with it.
#pragma once

#include <initializer_list>

#include "model/group.h"

namespace quorin {

// Queues one text, in every dialect. Control characters in it become blanks.
void line_ui_cmd(line& ln, std::string_view text);
void group_ui_cmd(group& grp, std::string_view text);

// Queues a text that has several lines: an instant message, or a message of --newui. Every number, name or
// id in it must have been through `one_line`.
void line_ui_lines(line& ln, std::string_view text);

// `line_ui_say(ln, {.standard = {"idle", "bz"}, .old_ui = {"hu"}, .body = "reason: NOT LOGIN\n"})`
struct ui_texts {
    std::initializer_list<std::string_view> standard = {};
    std::initializer_list<std::string_view> old_ui = {};
    std::initializer_list<std::string_view> new_ui = {}; // sent as by line_ui_lines
    std::optional<std::string_view> body = {};           // replaces that of the next "STATE" message
    std::string_view more_body = {};                     // is appended to it
};

// What is from the network in `new_ui` and the bodies must have been through `one_line`.
void line_ui_say(line& ln, const ui_texts& texts);
void group_ui_say(group& grp, const ui_texts& texts);

// The reduced dialect has no way to take a call back or to transfer one.
inline bool ui_is_reduced() { return gi_old_ui == ui_dialect::old_ui; }

inline bool ui_is_standard() { return gi_old_ui == ui_dialect::standard; }

// What a line says first, in the dialect in force; may be empty.
std::string_view ui_greeting();

// The messages of --newui.
std::string build_ccp_message(std::string_view name, std::string_view body);
std::string build_state_message(std::string_view state_name, std::string_view body);
std::string build_info_message(std::string_view body);
std::string build_register_state(std::string_view state);

// The on-change hook of every line table: under --newui, the "STATE" message with the body written so far.
void line_send_state(line& ln);

} // namespace quorin
