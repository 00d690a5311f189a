// Everything round the two programs, put together.
#pragma once

#include "simulator/board.h"
#include "simulator/gateway.h"
#include "simulator/mdb.h"
#include "simulator/mpd.h"
#include "simulator/ui_server.h"
#include "simulator/web_server.h"

namespace phonesim {

// Owns the panel and the parts that show or change it, and gives each part its turn through
// serve(), which passes on one wait_list.
struct telephone {
    telephone(int lines, microphone input, earpiece output)
        : media(front, lines, std::move(input), std::move(output)) {}

    void serve(wait_list& next) {
        lcd.serve(next);
        hardware.serve(next);
        player.serve(next);
        database.serve(next);
        web.serve(next);
        media.serve(next);
    }

    void set_hook(bool lifted) {
        lcd.report_hook(lifted);
        hardware.set_hook(lifted);
    }

    // Must stay the first member: members are built in this order, and those below take a
    // reference to it.
    panel front;
    ui_server lcd{front};
    board hardware{front};
    mpd player{front};
    mdb database;
    web_server web{front};
    gateway media;
    unique_fd command_input = make_fifo("/etc/ipin"); // from the pages to oskel
};

} // namespace phonesim
