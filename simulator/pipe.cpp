/*
 * Carries out the action lines from standard input and writes the panel's changes to standard
 * output. Output waits in a buffer while the reader is slow, so the telephone never blocks on it.
 * The actions run before the changes are taken, so what they change at once is printed in the same
 * turn.
 */
#include "simulator/pipe.h"

#include <climits>

#include "platform/text.h"

namespace phonesim {
namespace {

constexpr size_t max_unread_output = 1 << 20;

std::string escaped(std::string_view value) {
    std::string text;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // A line end inside a value becomes \x0a, which keeps each change on one line.
        text += c == '\\' || iscntrl(byte) ? platform::format("\\x%02x", byte) : std::string{c};
    }
    return text;
}

bool act(telephone& phone, std::string_view action) {
    const std::string_view verb = platform::before(action, ' ');
    const std::string_view object = platform::after(action, ' ');
    // A "key" action with an unknown name matches no branch and is reported as an error.
    if (const auto key = key_code(object); key && verb == "key") {
        phone.lcd.press(*key);
    } else if (verb == "type") {
        for (const char character : object)
            phone.lcd.type(character);
    } else if (action == "hook up" || action == "hook down") {
        phone.set_hook(object == "up");
    } else if (verb == "gpio") {
        phone.hardware.set_line(platform::to_int(object),
                                platform::to_int(platform::after(object, ' ')) != 0);
    } else if (action == "gateway stop") {
        phone.media.stop();
    } else if (action == "gateway start") {
        phone.media.start();
    } else if (verb == "sync") {
        phone.front.report("sync", std::string(object));
    } else {
        return false;
    }
    return true;
}

} // namespace

void pipe_console::serve(telephone& phone, wait_list& next) {
    for (const std::string& action : take_lines(input_)) {
        if (!act(phone, action))
            phone.front.report("error", action);
        next.wake_at(platform::now()); // it may have changed what there is to wait for
    }
    next.watch(STDIN_FILENO);

    for (const panel::change& change : phone.front.take_changes()) {
        // Once the buffer is full, whole changes are dropped, so the reader never gets half a
        // line.
        if (output_.size() < max_unread_output)
            output_ += change.name + ' ' + escaped(change.value) + '\n';
    }
    // A pipe that polls as writable takes PIPE_BUF bytes without blocking.
    while (!output_.empty() && is_ready(STDOUT_FILENO, POLLOUT)) {
        const ssize_t count =
            write(STDOUT_FILENO, output_.data(), std::min<size_t>(output_.size(), PIPE_BUF));
        // A failed write discards the whole buffer, which also ends the loop.
        output_.erase(0, count > 0 ? static_cast<size_t>(count) : output_.size());
    }
    // Watched only while something is left, because a pipe with room would otherwise end every
    // wait at once.
    if (!output_.empty())
        next.watch(STDOUT_FILENO, POLLOUT);
}

} // namespace phonesim
