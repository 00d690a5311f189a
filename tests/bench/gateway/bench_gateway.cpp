// bench_gateway PATH: the least media gateway that the agent can work with, which answers every request as
// soon as it has read it. It carries no voice: the channels that it opens are records, with an RTP port that
// nothing listens on. It prints "listening" once it takes connections, and "connected" once a client has
// asked for its description.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "platform/unix_socket.h"

namespace {

// A success is answered with the request's code plus one.
enum : uint8_t {
    MG_GET_INFO = 1,
    MG_OPEN_CHANNEL = 3,
    MG_SET_CHANNEL_INFO = 5,
    MG_SET_CHANNEL_ENABLE = 7,
    MG_CLOSE_CHANNEL = 9,
    MG_SEND_EVENT = 13,
    MG_SET_SESSION_ATTR = 15,
};

constexpr size_t name_size = 32;
constexpr size_t channel_size = 33;
constexpr size_t endpoint_size = 6;
constexpr size_t local_rtp_offset = 9;
constexpr size_t remote_rtp_offset = 21;
constexpr uint16_t first_rtp_port = 40000;
constexpr uint16_t last_rtp_port = 60000;

void put(std::string& out, uint32_t value, size_t size) {
    for (; size > 0; --size, value >>= 8)
        out += static_cast<char>(value);
}

std::string name(const char* text) {
    std::string field(text);
    field.resize(name_size);
    return field;
}

std::string g711(const char* law, uint8_t payload_type) {
    std::string format = name(law);
    put(format, payload_type, 1);
    put(format, 64000, 4);
    put(format, 0, 1);
    put(format, 8000, 4);
    for (const uint32_t field : {8, 8, 20, 1}) // bytes and samples a frame, frames a packet, ms a frame
        put(format, field, 2);
    put(format, 0, 1);
    return format;
}

std::string description() {
    std::string info = name("bench") + '\0';
    put(info, 1 << 8, 2); // the tag, whose high byte is the device count: one
    info += static_cast<char>(1) + name("handset") + static_cast<char>(2) + g711("ulaw", 0) + g711("alaw", 8);
    return info;
}

struct client {
    platform::unique_fd fd;
    uint16_t rtp_port;
    std::string input = {};
    std::string channel = {}; // as last configured; a session has one
};

// Local endpoints of our choosing; the rest as the client gave it, a missing format or remote kept.
void configure(client& session, std::string_view given) {
    const uint16_t port = session.rtp_port;
    std::string updated(given.substr(0, channel_size));
    if (!session.channel.empty()) {
        if (std::all_of(updated.begin() + remote_rtp_offset, updated.end(), [](char c) { return c == 0; }))
            updated.replace(remote_rtp_offset, 2 * endpoint_size, session.channel, remote_rtp_offset,
                            2 * endpoint_size);
        if (given.size() == channel_size && session.channel.size() > channel_size)
            updated += session.channel.substr(channel_size);
    }
    if (given.size() > channel_size)
        updated += given.substr(channel_size);
    std::string local;
    for (const uint16_t each : {port, static_cast<uint16_t>(port + 1)}) {
        local += std::string("\x7f\0\0\x01", 4);
        local += static_cast<char>(each >> 8);
        local += static_cast<char>(each);
    }
    session.channel = updated.replace(local_rtp_offset, local.size(), local);
}

// The failure code and its reason.
std::string refusal() { return {"\0refused\0", 9}; }

std::string answer(client& session, std::string_view request) {
    if (request.empty())
        return refusal();
    const auto code = static_cast<uint8_t>(request[0]);
    const std::string_view body = request.substr(1);
    std::string reply(1, static_cast<char>(code + 1));
    switch (code) {
    case MG_GET_INFO:
        puts("connected");
        fflush(stdout);
        return reply + description();
    case MG_OPEN_CHANNEL:
        if (body.size() < channel_size)
            break;
        configure(session, body);
        return reply + session.channel;
    case MG_SET_CHANNEL_INFO:
        if (body.size() < 4 + channel_size || session.channel.empty())
            break;
        configure(session, body.substr(4));
        return reply + std::string(body.substr(0, 4)) + session.channel;
    case MG_CLOSE_CHANNEL: session.channel.clear(); return reply;
    case MG_SET_CHANNEL_ENABLE:
    case MG_SEND_EVENT:
    case MG_SET_SESSION_ATTR: return reply;
    default: break;
    }
    return refusal();
}

// False once the client has gone.
bool serve(client& session) {
    std::array<char, 4096> block;
    const ssize_t count = read(session.fd.get(), block.data(), block.size());
    if (count <= 0)
        return false;
    session.input.append(block.data(), static_cast<size_t>(count));
    std::string replies;
    for (;;) {
        const auto& in = session.input;
        if (in.size() < 2)
            break;
        const size_t length = static_cast<uint8_t>(in[0]) | static_cast<uint8_t>(in[1]) << 8;
        if (in.size() < 2 + length)
            break;
        const std::string reply = answer(session, std::string_view(in).substr(2, length));
        put(replies, static_cast<uint32_t>(reply.size()), 2);
        replies += reply;
        session.input.erase(0, 2 + length);
    }
    return replies.empty() || send(session.fd.get(), replies.data(), replies.size(), MSG_NOSIGNAL) >= 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 || !platform::unix_address(argv[1])) {
        fputs("usage: bench_gateway PATH\n", stderr);
        return 2;
    }
    const platform::unique_fd listener = platform::unix_bind(argv[1], SOCK_STREAM);
    if (!listener || listen(listener.get(), SOMAXCONN) != 0) {
        perror(argv[1]);
        return 1;
    }
    puts("listening");
    fflush(stdout);
    std::list<client> clients;
    uint16_t next_port = first_rtp_port;
    for (std::vector<pollfd> entries;; entries.clear()) {
        entries.push_back({listener.get(), POLLIN, 0});
        for (const client& each : clients)
            entries.push_back({each.fd.get(), POLLIN, 0});
        if (poll(entries.data(), entries.size(), -1) < 0)
            continue;
        auto entry = entries.begin() + 1;
        for (auto each = clients.begin(); each != clients.end(); ++entry) {
            if (!(entry->revents & (POLLIN | POLLHUP | POLLERR)) || serve(*each)) {
                ++each;
                continue;
            }
            each = clients.erase(each);
        }
        platform::unique_fd accepted(
            entries.front().revents & POLLIN ? accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC) : -1);
        if (accepted) {
            clients.push_back({std::move(accepted), next_port});
            next_port = next_port >= last_rtp_port ? first_rtp_port : next_port + 2;
        }
    }
}
