// quorin, the telephone's SIP user agent.
#include <poll.h>

#include <csignal>

#include "app/application.h"
#include "app/timer_settings.h"

namespace {

// An agent that cannot start stays where it is: ending would only have it started again, to the same end.
[[noreturn]] void loop() {
    for (;;)
        poll(nullptr, 0, -1);
}

} // namespace

int main(int argc, char** argv) {
    using namespace quorin;
    signal(SIGPIPE, SIG_IGN); // the gateway, the relay and the reader of the log may all go away
    set_osip_default_value();
    const cmd_config config = parse_cmd(argc, argv);

    static app ast_app;
    if (!app_init(ast_app, config)) {
        LOG("\t\tApp init error!\n");
        loop();
    }
    app_run(ast_app);
}
