#include "phone/line_splitter.h"

#include "platform/text.h"
#include "runtime/log.h"

namespace oskel {
namespace {

// The caller chooses the name, and the agent passes on more of it than a line holds.
bool is_lone_report_with_a_name(std::string_view datagram) {
    return (datagram.starts_with("ci(") || datagram.starts_with("callstate ") ||
            datagram.starts_with("CDR ")) &&
           datagram.find('\n') == std::string_view::npos;
}

} // namespace

std::vector<std::string> line_splitter::split(std::string_view bytes, bool more_follows) {
    std::vector<std::string> lines;
    for (const char c : bytes) {
        if (c == '\n')
            end_line(lines);
        else if (line_.size() <= max_line_length)
            line_ += c;
    }
    if (!more_follows && !line_.empty())
        end_line(lines);
    return lines;
}

void line_splitter::end_line(std::vector<std::string>& lines) {
    if (line_.size() > max_line_length)
        logfail(0);
    else
        lines.emplace_back(platform::before(line_, '\0'));
    line_.clear();
}

std::vector<std::string> split_datagram(std::string_view datagram) {
    if (datagram.starts_with("MSG") || is_lone_report_with_a_name(datagram))
        return {std::string(platform::before(datagram, '\0'))};
    return line_splitter().split(datagram);
}

} // namespace oskel
