/*
 * Plays the media gateway's end of a Unix stream socket for tests: it accepts clients, answers
 * their framed requests and records what they asked. The work runs through caught_up(), which
 * takes the mutex and serves whatever is ready; the background thread calls it after each wake-up,
 * and the public methods that touch shared state go through it first. From there a request passes
 * through read_from(), which gathers a whole packet, to serve(), which plays a queued spoiler or
 * has carry_out() or describe() write the reply. The private functions that change state rely on
 * their caller holding the lock.
 */
#include "scripted_gateway/scripted_gateway.h"

#include <gtest/gtest.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>

#include "core/address.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace quorin {
namespace {

using platform::bytes_of;
using platform::text_of;

constexpr size_t length_size = 2;
constexpr int rtp_port_pairs = 10'000;
constexpr std::array mode_names = {"off", "on", "conference"};

// Puts the length before a packet in two bytes, low byte first: a payload of 300 bytes begins with
// 0x2c 0x01. The length counts the payload alone, so read_from() adds length_size when it compares
// sizes.
std::string framed(std::string_view payload) {
    return std::string{static_cast<char>(payload.size()), static_cast<char>(payload.size() >> 8)}.append(
        payload);
}

std::string get_text(wire_reader& request) {
    return std::string(text_of(request.take(request.get<uint8_t>())));
}

channel_info get_channel(wire_reader& request) {
    channel_info channel;
    request.advance(decode_channel_info(request.rest(), channel));
    return channel;
}

// Gives 0 without a channel. No result of rtp_port_of() is 0, so such a session keeps no port from
// the others.
uint16_t local_port(const gateway_session& session) {
    return session.channel && session.channel->local_rtp ? ntohs(session.channel->local_rtp->sin_port) : 0;
}

// Where a session may receive: at the port of its number, or at the lowest that the others leave free.
struct port_choice {
    bool reuses_ports = false;
    std::vector<const gateway_session*> others = {};
};

// Ports go up in twos because RTCP takes the odd one after each: pair 0 is 4000, pair 9,999 is
// 23998, and pair 10,000 wraps round to 4000.
int rtp_port_of(int pair) { return scripted_gateway::first_rtp_port + 2 * (pair % rtp_port_pairs); }

int port_for(const gateway_session& session, const port_choice& choice) {
    // Numbers start at 1, so session 3 gets pair 2, which is port 4004.
    if (!choice.reuses_ports)
        return rtp_port_of(session.number - 1);
    const auto is_taken = [&](int port) {
        return std::ranges::any_of(choice.others,
                                   [&](const gateway_session* other) { return local_port(*other) == port; });
    };
    // If the others hold 4000 and 4004, the search stops at pair 1 and gives 4002.
    int pair = 0;
    while (is_taken(rtp_port_of(pair)))
        ++pair;
    return rtp_port_of(pair);
}

// Overwrites the local addresses in its own copy of the request, so the reply shows the ports
// assigned here. A second opening replaces the first channel whole.
void open_channel(gateway_session& session, channel_info channel, const port_choice& choice) {
    const int port = port_for(session, choice);
    channel.local_rtp = make_sockaddr_in({htonl(INADDR_LOOPBACK)}, port);
    channel.local_rtcp = make_sockaddr_in({htonl(INADDR_LOOPBACK)}, port + 1);
    session.channel = channel;
}

void configure(gateway_session& session, const channel_info& wanted) {
    if (!session.channel) // a made-up reply has told the client that one is open
        open_channel(session, wanted, {});
    // This format comes beside the audio codec. Its payload type is kept, and the return leaves
    // the channel's format and remote addresses as they were, so codec() goes on naming the codec
    // set before.
    if (wanted.format && wanted.format->name == "rfc2833") {
        session.dtmf_pt = wanted.format->payload_type;
        return;
    }
    // Copied one by one, since assigning the whole of wanted would also replace the local
    // addresses that open_channel() chose.
    session.channel->channel_flags = wanted.channel_flags;
    session.channel->remote_rtp = wanted.remote_rtp;
    session.channel->remote_rtcp = wanted.remote_rtcp;
    session.channel->format = wanted.format;
}

// Gives the request in words.
std::string carry_out(gateway_session& session, mg_code code, wire_reader& request, wire_writer& reply,
                      const port_choice& choice) {
    switch (code) {
    case MG_OPEN_CHANNEL:
        open_channel(session, get_channel(request), choice);
        reply.advance(encode_channel_info(*session.channel, reply.rest()));
        return "open";
    case MG_SET_CHANNEL_INFO: {
        // The number in front of the channel goes back unchanged, and reading it moves the request
        // on to the channel.
        reply.put(request.get<uint32_t>());
        const channel_info wanted = get_channel(request);
        configure(session, wanted);
        reply.advance(encode_channel_info(*session.channel, reply.rest()));
        return "set " + wanted.format.value_or(media_fmt{}).name;
    }
    case MG_SET_CHANNEL_ENABLE:
        request.get<uint32_t>();
        session.mode = static_cast<mg_channel_mode>(request.get<uint8_t>());
        // The mode is the index, so mode_names has to follow the order of the enum's values. at()
        // throws std::out_of_range for a mode above 2.
        return mode_names.at(session.mode);
    case MG_CLOSE_CHANNEL:
        request.get<uint32_t>();
        // The session outlives its channel: number, digits and attributes stay, and it may open
        // another.
        session.channel.reset();
        session.mode = MG_CHANNEL_OFF;
        return "close channel";
    case MG_SEND_EVENT: {
        // Five bytes are passed over to reach the text, whose length takes two bytes here, where
        // get_text() reads one.
        request.take(sizeof(uint8_t) + sizeof(uint32_t));
        const std::string digit(platform::tail(text_of(request.take(request.get<uint16_t>())), 1));
        session.digits += digit;
        return "dtmf " + digit;
    }
    case MG_SET_SESSION_ATTR: {
        // The name has to be read before the value, as both move the same reader. A name that
        // comes again replaces its value.
        const std::string name = get_text(request);
        session.attributes[name] = get_text(request);
        return "attr " + name + "=" + session.attributes[name];
    }
    // ADD_FAILURE() fails the test but lets it run on, so the client still gets a reply to wake
    // it.
    default: ADD_FAILURE() << "a request with the unknown code " << int{code}; return "unknown";
    }
}

} // namespace

std::string gateway_session::codec() const { return channel && channel->format ? channel->format->name : ""; }

namespace {

std::string text_of_endpoint(const mg_endpoint& endpoint) {
    return endpoint ? dotted(endpoint->sin_addr) + ":" + std::to_string(ntohs(endpoint->sin_port)) : "";
}

} // namespace

std::string gateway_session::remote() const { return channel ? text_of_endpoint(channel->remote_rtp) : ""; }

std::string gateway_session::local() const { return channel ? text_of_endpoint(channel->local_rtp) : ""; }

// The socket listens before the constructor returns, so a client may connect at once. The thread
// starts last, when all that it uses is in place.
scripted_gateway::scripted_gateway(std::string path, std::vector<std::string> codecs)
    : path_(std::move(path)), codecs_(std::move(codecs)), poller_(epoll_create1(EPOLL_CLOEXEC)),
      stop_(eventfd(0, EFD_CLOEXEC)) {
    watch(stop_.get());
    come_back();
    thread_ = std::jthread([this](const std::stop_token& stop) {
        // The lock that caught_up() returns is a temporary, gone before epoll_wait() blocks; held
        // there, it would shut out the test. The event is ignored, as caught_up() polls for it
        // again.
        for (epoll_event event{}; !stop.stop_requested(); epoll_wait(poller_.get(), &event, 1, -1))
            caught_up();
    });
}

scripted_gateway::~scripted_gateway() {
    // The stop is requested before the wake-up, so that the woken thread finds it. Nothing reads
    // the eventfd, so it stays ready even if the thread was busy when it was written. As the last
    // member, thread_ is destroyed first, which joins the thread while the mutex and the poller
    // still exist.
    thread_.request_stop();
    eventfd_write(stop_.get(), 1);
}

std::vector<gateway_session> scripted_gateway::sessions() {
    const auto lock = caught_up();
    std::vector<gateway_session> open;
    for (const connection& client : connections_) {
        // An unnamed client that has connected but sent nothing yet is listed too, with the number
        // 0.
        if (client.is_session)
            open.push_back(client.session);
    }
    return open;
}

// Takes no lock itself: sessions() does, and one thread must not lock a std::mutex twice.
std::vector<mg_channel_mode> scripted_gateway::modes() {
    std::vector<mg_channel_mode> result;
    for (const gateway_session& session : sessions())
        result.push_back(session.mode);
    return result;
}

std::vector<std::string> scripted_gateway::take_requests() {
    const auto lock = caught_up();
    return std::exchange(requests_, {});
}

std::vector<std::string> scripted_gateway::take_payloads() {
    const auto lock = caught_up();
    return std::exchange(payloads_, {});
}

// The size is given because the text begins with a null, where a plain conversion to string_view
// would stop. It counts the closing null too, which makes 9 bytes. The first is 0, where a served
// reply has the request's code plus one.
void scripted_gateway::refuse(mg_code request) { answer_with(request, {"\0refused", sizeof "\0refused"}); }

void scripted_gateway::answer_with(mg_code request, std::string_view payload) {
    const auto lock = caught_up();
    // Spoilers for the same code queue up, since a multimap keeps equal keys in the order of
    // insertion.
    spoilers_.emplace(request, spoiler{framed(payload), false});
}

// The bytes go out without the length that answer_with() adds, so a test can break off inside a
// packet. With none, the connection just closes.
void scripted_gateway::die_on(mg_code request, std::string last_bytes) {
    const auto lock = caught_up();
    spoilers_.emplace(request, spoiler{std::move(last_bytes), true});
}

void scripted_gateway::forget_spoilers() {
    const auto lock = caught_up();
    spoilers_.clear();
}

void scripted_gateway::die() {
    const auto lock = caught_up();
    shut_down();
}

void scripted_gateway::die_and_forget() {
    const auto lock = caught_up();
    shut_down();
    spoilers_.clear();
    requests_.clear();
    payloads_.clear();
    // The next session is number 1 again and receives on port 4000.
    session_count_ = 0;
}

void scripted_gateway::come_back() {
    const auto lock = caught_up();
    listener_ = platform::unix_bind(path_, SOCK_STREAM);
    EXPECT_EQ(listen(listener_.get(), SOMAXCONN), 0) << path_;
    watch(listener_.get());
}

void scripted_gateway::reuse_ports() {
    const auto lock = caught_up();
    reuses_ports_ = true;
}

void scripted_gateway::set_codecs(std::vector<std::string> codecs) {
    const auto lock = caught_up();
    codecs_ = std::move(codecs);
}

// Oldest connection first, so that the end of one session is recorded before the opening of the next.
std::unique_lock<std::mutex> scripted_gateway::caught_up() {
    std::unique_lock lock(mutex_);
    // Each round handles one connection and then polls afresh: serving may erase a connection or
    // close them all, which would make the other events stale.
    for (;;) {
        std::array<epoll_event, 64> events{};
        // The timeout of 0 makes this a mere look. An error, such as a signal's interruption,
        // gives -1 and counts as nothing ready.
        const auto ready =
            std::span(events).first(std::max(epoll_wait(poller_.get(), events.data(), 64, 0), 0));
        const auto is_ready = [&](const platform::unique_fd& fd) {
            return std::ranges::any_of(ready,
                                       [&](const epoll_event& event) { return event.data.fd == fd.get(); });
        };
        const auto client = std::ranges::find_if(connections_, is_ready, &connection::fd);
        if (client != connections_.end())
            read_from(client);
        else if (is_ready(listener_))
            accept_connection();
        else
            return lock;
    }
}

// Without EPOLLET, unread data is reported again, so the thread's wait takes nothing away from
// caught_up(). Closing a descriptor also takes it out of the poller.
void scripted_gateway::watch(int fd) const {
    epoll_event event{.events = EPOLLIN, .data = {.fd = fd}};
    epoll_ctl(poller_.get(), EPOLL_CTL_ADD, fd, &event);
}

void scripted_gateway::accept_connection() {
    // Zeroed because accept4() writes no path for a client without a name, and the first byte is
    // tested below.
    sockaddr_un peer{};
    socklen_t length = sizeof peer;
    connection& client = connections_.emplace_back();
    client.fd.reset(accept4(listener_.get(), platform::as_sockaddr(peer), &length, SOCK_CLOEXEC));
    client.is_session = peer.sun_path[0] == '\0'; // only a line's watcher has a name
    watch(client.fd.get());
}

void scripted_gateway::read_from(std::list<connection>::iterator client) {
    std::array<char, 1024> buffer{};
    const ssize_t count = read(client->fd.get(), buffer.data(), buffer.size());
    // End of stream and a failed read both end the connection. A client that made no session
    // request still has the number 0 and leaves no entry.
    if (count <= 0) {
        if (client->session.number != 0)
            requests_.push_back(std::to_string(client->session.number) + " end");
        connections_.erase(client);
        return;
    }
    client->received.append(buffer.data(), count);
    wire_reader packet(bytes_of(client->received));
    const std::string payload(text_of(packet.take(packet.get<uint16_t>())));
    // Without a position the packet is incomplete; its bytes stay in received, and the next read
    // adds to them.
    if (!packet.position())
        return;
    EXPECT_EQ(client->received.size(), length_size + payload.size())
        << "a request before the last one's reply";
    client->received.clear();
    // Has to come last, since a fatal spoiler destroys the client in here.
    serve(*client, payload);
}

void scripted_gateway::serve(connection& client, std::string_view payload) {
    payloads_.emplace_back(payload);
    wire_reader request(bytes_of(payload));
    const auto code = static_cast<mg_code>(request.get<uint8_t>());
    client.is_session = code != MG_GET_INFO;
    // Numbers are given before the spoilers are looked at, so a refused first opening uses one up:
    // the next connection is then session 2, on port 4002.
    if (client.is_session && client.session.number == 0)
        client.session.number = ++session_count_;

    // lower_bound() finds the oldest spoiler for the code, which find() does not promise.
    // Extracting it lets it spoil one request only. The payload is recorded by now, but the early
    // return keeps the request out of requests_.
    if (const auto found = spoilers_.lower_bound(code); found != spoilers_.end() && found->first == code) {
        const spoiler spoiled = spoilers_.extract(found).mapped();
        send(client.fd.get(), spoiled.bytes.data(), spoiled.bytes.size(), MSG_NOSIGNAL);
        if (spoiled.fatal)
            shut_down();
        return;
    }

    std::array<uint8_t, 1024> buffer{};
    wire_writer reply(buffer);
    reply.put(static_cast<uint8_t>(code + 1));
    port_choice choice{.reuses_ports = reuses_ports_};
    for (const connection& other : connections_) {
        if (&other != &client && other.is_session)
            choice.others.push_back(&other.session);
    }
    if (client.is_session)
        requests_.push_back(std::to_string(client.session.number) + " " +
                            carry_out(client.session, code, request, reply, choice));
    else
        describe(reply);
    // The position must equal the size, so a request with bytes left over fails as well as one cut
    // short. describe() reads nothing, so MG_GET_INFO must be a single byte.
    EXPECT_EQ(request.position(), payload.size()) << "a malformed request with the code " << int{code};
    const std::string packet = framed(text_of(std::span(buffer).first(reply.position().value())));
    send(client.fd.get(), packet.data(), packet.size(), MSG_NOSIGNAL);
}

void scripted_gateway::describe(wire_writer& reply) const {
    device_info device{MG_DEV_AUDIO, "dsp", {}};
    for (const std::string& name : codecs_)
        device.formats.push_back({.name = name});
    reply.advance(encode_media_gateway_info({"scripted", 0, {device}}, reply.rest()));
}

// The sessions last: a client that waits for a reply runs on when its connection closes, and must then find
// everything else gone.
void scripted_gateway::shut_down() {
    // Closed first, so that a client which reconnects as soon as its connection drops finds nobody
    // listening.
    listener_.reset();
    // False sorts before true, which puts the sessions last, and the sort is stable. Connections
    // closed here leave no "end" entry; only read_from() records one.
    connections_.sort([](const connection& a, const connection& b) { return a.is_session < b.is_session; });
    while (!connections_.empty())
        connections_.pop_front();
}

} // namespace quorin
