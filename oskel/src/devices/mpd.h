// The client of the media player, which plays melodies, music on hold and spoken digits. Until mpd_init has
// succeeded, the other operations do nothing.
#pragma once

#include <optional>
#include <string_view>

namespace oskel {

// Waits until the player has its FIFO open.
bool mpd_init();

// One command, with its line end. A player that has gone misses it.
void mpd_write(std::string_view command);

void mpd_load_file(std::string_view file);
void mpd_play_music();

// `file` is without its ending, which depends on the language.
void mpd_load_digit(std::string_view file);

// Speaks the text, a character every 800 ms.
void mpd_play_digit(std::string_view text);

void mpd_stop();

// The recording of a digit or of the dot.
std::optional<std::string_view> get_file(char character);

} // namespace oskel
