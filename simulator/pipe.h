// The simulator on a pipe: actions come as lines on standard input, and each change goes out as a line
// "<name> <value>". In a value, a backslash and the control characters are written as \x and two hexadecimal
// digits.
//
// Actions
//   key <name>             0-9 * # enter cancel esc up down left right menu speaker headset mute
//                          hold transfer conf flash redial phonebook message f1-f10
//   type <text>            into the open input
//   hook up|down
//   gpio <line> <level>    what an input line reads
//   gateway stop|start
//   sync <word>            comes back as it is, after all that the programs had sent before it
//
// States, each empty at first
//   screen                 the rows of the LCD, or all the items of a menu
//   menu, cursor           plain, record or pbook; the marked item, from 1
//   input                  the charset of the open input
//   icons, contrast        as oskel numbers them
//   connections            how many the UI server has
//   hook                   up or down
//   led.hold, led.message, led.speaker, led.mute    on
//   path, gain, mute       handset, speaker or headset; 0-5; microphone or ringer
//   tone                   dial, ringback, busy, beep or alert
//   melody                 the file being played
//   channels               of the gateway, such as "ulaw:off alaw:on"
//   level                  of the voice received, 0-8
//   http-port              for PHONE_HTTP_PORT
//   pid.oskel, pid.quorin
//
// Events
//   http GET <target>, http POST <target> <body>    both as they were sent
//   dtmf-played <digit> [in-band], dtmf-received <digit>
//   gateway connected      a line has asked for the codecs, so it can carry calls
//   attribute <name>=<value>, refused <request code> <reason>    at the gateway
//   ended <program> status|signal <number>
//   error <action>         for one that is not understood
#pragma once

#include "simulator/telephone.h"

namespace phonesim {

class pipe_console {
public:
    // Comes first in a turn. False at the end of the input.
    bool read_input() { return read_available(STDIN_FILENO, input_); }

    // Comes last: carries out the actions and prints the changes.
    void serve(telephone& phone, wait_list& next);

private:
    std::string input_;
    std::string output_;
};

} // namespace phonesim
