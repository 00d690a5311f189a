// The simulator on a terminal: it draws the LCD, the LEDs, the sound and a legend, and reads the keys.
#pragma once

#include "simulator/telephone.h"

namespace phonesim {

class terminal_console {
public:
    explicit terminal_console(std::string title);
    ~terminal_console();
    terminal_console(const terminal_console&) = delete;

    // Comes first in a turn. False once the user has quit or the terminal has gone.
    bool read_input();

    // Comes last: carries out the keys and draws.
    void serve(telephone& phone, wait_list& next);

private:
    std::string title_;
    std::vector<int> keys_;
    bool is_typing_ = false; // letters are text then, not function keys
};

} // namespace phonesim
