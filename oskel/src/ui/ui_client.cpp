#include "ui/ui_client.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "net/sockets.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "runtime/log.h"
#include "ui/ui_protocol.h"

namespace oskel {
namespace {

constexpr std::string_view server_path = "/tmp/pomex.0";
constexpr std::string_view command_fifo = "/etc/ipin";
constexpr milliseconds speaker_key_quiet_time{250};

void skfilter_timeout();

// A burst of speaker-key reports counts as one press.
timer skfilter_timer{speaker_key_quiet_time, skfilter_timeout, "skfilter_timeout"};
ui_client* skfilter_client = nullptr;

void skfilter_timeout() {
    dlog(0, "skfilter timeout!!!!");
    if (skfilter_client)
        ui_client_emit_event(*skfilter_client, speaker_key_event, "R");
}

void skfilter_timer_init(ui_client& client) {
    if (!skfilter_client)
        skfilter_client = &client;
}

void ui_client_timeout(ui_client& client) {
    ui_client_emit_event(client, std::string(client.timeout_event)); // a copy: the handler may replace it
}

void ui_client_dispatch(ui_client& client, std::string_view frame) {
    const auto event = ui_frame_event(frame);
    if (!event)
        return;
    if (event->name == menu_choice_event)
        printf("uicli menu choice  buf = [%s] \n ", event->argument.c_str());

    if (event->name == speaker_key_event && skfilter_client)
        start_timer(skfilter_timer, once);
    else
        ui_client_emit_event(client, event->name, event->argument);
}

// Never reads beyond the frame, so the loop hears of the next one. True when the frame is whole.
bool receive_data(ui_connection& connection) {
    while (const size_t missing = ui_frame_missing(connection.frame)) {
        std::string piece(missing, '\0');
        const ssize_t count = recv(connection.fd.get(), piece.data(), missing, MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return false;
        if (count <= 0) {
            if (count < 0)
                logsyserr(0);
            connection.watch.reset();
            return false;
        }
        connection.frame.append(piece, 0, static_cast<size_t>(count));
    }
    return true;
}

void ui_client_sock_callback(ui_connection& connection, int mask, int) {
    if (mask & sock_readable && receive_data(connection))
        ui_client_dispatch(connection.client, std::exchange(connection.frame, {}));
}

// Replaces what the slot holds only on success.
bool connect_into(std::unique_ptr<ui_connection>& slot, ui_client& client, log_site site = 0) {
    unique_fd fd;
    if (!unix_connect(fd, platform::phone_path(server_path))) {
        logfail(site);
        return false;
    }
    slot = std::make_unique<ui_connection>(ui_connection{client, std::move(fd), {}, {}});
    slot->watch = sock_watch(slot->fd.get(), POLLIN, {*slot, ui_client_sock_callback});
    return true;
}

} // namespace

ui_client::~ui_client() {
    if (skfilter_client == this)
        skfilter_client = nullptr;
}

bool ui_client_open(ui_client& client) {
    skfilter_timer_init(client);
    if (!connect_into(client.connection, client))
        return false;
    ui_client_open_have_no_pomex(client);
    return true;
}

void ui_client_open_have_no_pomex(ui_client& client) {
    client.state_timer.emplace(milliseconds(0), callback<>(client, ui_client_timeout), "ui_client_timeout");
}

void ui_client_close(ui_client& client) {
    client.state_timer.reset();
    client.state_name.clear();
    client.events = {};
    client.connection.reset();
}

void ui_client_close_show_mainmenu(ui_client& client) {
    ui_client_close(client);
    const unique_fd fifo(open(platform::phone_path(command_fifo).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fifo || !platform::write_all(fifo.get(), "SHOW_MAINMENU"))
        logsyserr(0);
}

std::optional<saved_ui_client> ui_client_open2(ui_client& client) {
    std::unique_ptr<ui_connection> second;
    if (!connect_into(second, client))
        return std::nullopt;
    return saved_ui_client{std::exchange(client.connection, std::move(second)), client};
}

void ui_client_close2(ui_client& client, saved_ui_client saved) {
    client.connection = std::move(saved.connection);
    static_cast<named_state&>(client) = std::move(saved.state);
}

bool ui_client_open3(ui_client& client) { return connect_into(client.overlay, client); }

void ui_client_close3(ui_client& client) { client.overlay.reset(); }

int ui_client_emit_event(ui_client& client, std::string_view event, std::string_view argument) {
    return client.events.emit([](std::string_view a, std::string_view b) { return a == b; }, event, argument);
}

} // namespace oskel
