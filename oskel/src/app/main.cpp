#include <csignal>
#include <cstdlib>

#include "app/start_up.h"
#include "runtime/framework.h"
#include "runtime/loop.h"
#include "runtime/signals.h"

int main(int argc, char** argv) {
    signal(SIGCHLD, SIG_IGN);
    oskel::on_signal(SIGHUP, oskel::sighup_handler);
    oskel::app_init(argc, argv, {}, "oskel");
    if (!oskel::start_telephone())
        return EXIT_FAILURE;
    oskel::app_run();
    return EXIT_SUCCESS;
}
