#include "media/gateway_link.h"

#include "gateway/connection.h"
#include "media/codec_map.h"
#include "model/app.h"

namespace quorin {
namespace {

constexpr milliseconds connect_interval{1000};

// The client goes at once, and the calls' sessions with it. Kept until the next attempt, it would open
// sessions at a gateway that is back early, and those calls would fall silent when it is replaced.
void mg_trans_error(ksock& watcher) {
    line& ln = line_of(watcher);
    LOG("\t\trestart mg....\n");
    watcher.fd.reset();
    ln.mg_fd = -1;
    ln.mg_client.reset();
    line_connect_mg(ln);
}

void mg_trans_recv(ksock& watcher) {
    if (TEMP_FAILURE_RETRY(read(watcher.fd.get(), gs_buffer.data(), gs_buffer.size())) <= 0)
        mg_trans_error(watcher);
}

void mg_trans_send(ksock&) {}

int line_connect_mg_timer(line& ln) {
    platform::unique_fd watcher = create_mg_socket(ln.mg_addr);
    if (!watcher) {
        LOG("\t\tmg connect error!\n");
        return KTIMER_REPEAT;
    }
    ln.mg_client = create_mgcli(ln.mg_addr);
    const media_gateway_info* description = mg_getinfo(ln.mg_client.get());
    if (!description) {
        LOG("\t\tmg client create error!\n");
        return KTIMER_REPEAT;
    }
    ln.mg_info = *description;
    line_media_init(ln);
    ln.mg_fd = watcher.get();
    ksock_register(app_of(ln).sockets, std::move(watcher), {mg_trans_send, mg_trans_recv, mg_trans_error},
                   ln);
    return KTIMER_DONE;
}

} // namespace

void line_connect_mg(line& ln) {
    if (ln.mg_fd < 0)
        ktimer_restart(timers_of(ln), connect_interval, line_connect_mg_timer, ln);
}

void group_connect_mg(group& grp) {
    LOG_CHECKPOINT();
    for (line& ln : grp.lines)
        line_connect_mg(ln);
}

} // namespace quorin
