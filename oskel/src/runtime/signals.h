// Signals: the crash report, and those whose work belongs in the loop.
#pragma once

#include "runtime/callback.h"

namespace oskel {

// From now on the signal only wakes the loop, which then does the work. Signals that arrive together are
// served once.
void on_signal(int number, callback<> work);

// A crash (SIGILL, SIGSEGV, SIGABRT, SIGBUS) is reported on standard error before it ends the process.
void signal_handler_init();

// The crash report; SIGQUIT ends the loop; a write to a peer that has gone fails instead of ending the
// process.
void setup_sighandler();

// A SIGPIPE handler for those who want each one logged. Not for a log that is itself a pipe.
void sigio_handler(int number);

} // namespace oskel
