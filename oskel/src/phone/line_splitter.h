// Cuts what arrives on the agent link into lines, each of which is one report or command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace oskel {

// A line that is too long is dropped whole: its tail must not pass for a command.
class line_splitter {
public:
    static constexpr size_t max_line_length = 254;

    // The lines that these bytes complete. Their end completes a line too, unless more is to follow.
    std::vector<std::string> split(std::string_view bytes, bool more_follows = false);

private:
    void end_line(std::vector<std::string>& lines);

    std::string line_; // kept to one character more than fits
};

// An instant message is a stranger's text, so it stays one line whatever it holds. A report of a call
// that has the datagram to itself may be longer than a line.
std::vector<std::string> split_datagram(std::string_view datagram);

} // namespace oskel
