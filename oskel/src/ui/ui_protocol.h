// The messages between this program and the UI server. A frame is a type byte, the length of the payload in
// four decimal digits, and the payload.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

constexpr std::string_view menu_choice_event = "OnMenuChoice";
constexpr std::string_view speaker_key_event = "OnSKeyPress";

// Nothing for a payload of 8190 bytes or more.
std::optional<std::string> ui_client_frame(char type, std::string_view payload);

// How many more bytes the frame that begins like this is known to have.
size_t ui_frame_missing(std::string_view start);

struct ui_event {
    std::string_view name;
    std::string argument;
};

// The event that a whole frame from the server stands for. None for an empty, over-long or unknown message.
std::optional<ui_event> ui_frame_event(std::string_view frame);

} // namespace oskel
