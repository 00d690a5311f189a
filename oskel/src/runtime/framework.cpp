#include "runtime/framework.h"

#include <fcntl.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"
#include "platform/unix_socket.h"
#include "runtime/btrace.h"
#include "runtime/log.h"
#include "runtime/signals.h"
#include "runtime/sock_aton.h"

namespace oskel {
namespace {

using platform::unique_fd;

constexpr int descriptors_closed_at_exit = 256;

std::string app_name;
unique_fd debug_socket;
sockaddr_in debug_address;

void seed_random_numbers() {
    unsigned seed = 0;
    const unique_fd source(open("/dev/urandom", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!source || read(source.get(), &seed, sizeof seed) != sizeof seed) {
        timeval now{};
        gettimeofday(&now, nullptr);
        seed = static_cast<unsigned>(now.tv_usec);
    }
    srand(seed);
    srandom(seed);
}

void open_debug_sink() {
    const auto address = sock_aton(platform::or_empty(getenv("DEBUG_SERVER")));
    if (!address)
        return;
    debug_address = *address;
    debug_socket.reset(socket(address->sin_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    if (setsockopt(debug_socket.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
        logsyserr(0);
}

void app_atexit() {
    dlog(0, "exiting ...");
    flush_log_msg();
    fflush(nullptr); // the C library would do it only after the descriptors are gone
    for (int fd = 0; fd < descriptors_closed_at_exit; ++fd) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

void app_init(int argc, const char* const* argv, option_table options, std::string_view program_name) {
    app_name = program_name;
    if (!options.empty() && !app_load_options({argv, static_cast<size_t>(argc)}, options, program_name))
        exit(-1);
    seed_random_numbers();
    btrace_init();
    open_debug_sink();
    setup_sighandler();
    atexit(app_atexit);
}

void send_debug_message(std::string_view data) {
    if (!debug_socket)
        return;
    dlog(0, "%s: sending info to debug server...", app_name.c_str());
    if (sendto(debug_socket.get(), data.data(), data.size(), 0, platform::as_sockaddr(debug_address),
               sizeof debug_address) < 0)
        logsyserr(0);
}

} // namespace oskel
