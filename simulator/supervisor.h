// Runs the two programs: oskel, then quorin, and quorin again when it ends. They are linked in /proc, where
// oskel looks for processes to stop, and never outlive phonesim.
#pragma once

#include <sys/types.h>

#include "simulator/loop.h"
#include "simulator/panel.h"

namespace phonesim {

class supervisor {
public:
    // The output of each program is appended to <log_folder>/<program>.log.
    supervisor(panel& out, std::string program_folder, std::string log_folder,
               const std::vector<std::string>& quorin_options);
    ~supervisor();
    supervisor(const supervisor&) = delete;

    // A turn must follow each SIGCHLD.
    void serve(wait_list& next);

    bool oskel_has_ended() const { return oskel_.pid < 0; }

private:
    struct program {
        std::vector<std::string> command;
        pid_t pid = -1;
    };

    void start(program& child);
    bool reap(program& child, int wait_options);

    panel& panel_;
    std::string program_folder_;
    std::string log_folder_;
    program oskel_{{"oskel"}};
    program quorin_{{"quorin", "--syscfg"}};
    platform::instant quorin_due_ = platform::now();
};

} // namespace phonesim
