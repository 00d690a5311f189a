// A media gateway inside the test. The client blocks on every request, so a thread answers; but each method
// first catches up with whatever the client has done, so the test never has to wait for that thread.
#pragma once

#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "gateway/mgproto.h"
#include "gateway/wire.h"
#include "platform/owners.h"

namespace quorin {

// What the gateway holds for one open session.
struct gateway_session {
    int number = 0; // from 1, in the order of their opening; never used twice
    std::optional<channel_info> channel;
    mg_channel_mode mode = MG_CHANNEL_OFF;
    int dtmf_pt = -1;   // from the "rfc2833" format
    std::string digits; // of its DTMF events
    std::map<std::string, std::string> attributes;

    std::string codec() const;  // the name of its format, or empty
    std::string remote() const; // where its RTP goes, as "10.0.0.9:5004", or empty
    std::string local() const;  // where it receives RTP, as "127.0.0.1:4000", or empty
};

class scripted_gateway {
public:
    // Session 1 receives RTP on this port of 127.0.0.1, session 2 two ports higher, and so on, whatever the
    // opening asks for.
    static constexpr uint16_t first_rtp_port = 4000;

    // Listens on a Unix socket and has one audio device with these codecs.
    explicit scripted_gateway(std::string path, std::vector<std::string> codecs = {"ulaw", "alaw"});
    ~scripted_gateway();

    const std::string& path() const { return path_; }

    // The open ones, oldest first, and their modes.
    std::vector<gateway_session> sessions();
    std::vector<mg_channel_mode> modes();
    size_t open_sessions() { return sessions().size(); }

    // What has happened since the last call, each behind its session's number: "1 open", "1 set ulaw",
    // "1 on", "1 off", "1 conference", "1 dtmf 5", "1 attr crypt=VOS2000", "1 close channel", "1 end".
    std::vector<std::string> take_requests();

    // The payloads received since the last call.
    std::vector<std::string> take_payloads();

    // Each spoils the next request with that code, which then has no effect.
    void refuse(mg_code request);
    void answer_with(mg_code request, std::string_view payload);
    void die_on(mg_code request, std::string last_bytes = {});
    void forget_spoilers();

    // Closes every connection and stops listening.
    void die();
    void come_back();

    // Dies, and drops the spoilers and all that it has recorded.
    void die_and_forget();

    // For the clients that connect from now on.
    void set_codecs(std::vector<std::string> codecs);

    // From now on a session receives on the lowest of those ports that no other open session has, such as
    // that of a session that has just ended.
    void reuse_ports();

private:
    struct connection {
        platform::unique_fd fd;
        bool is_session = true;
        std::string received;
        gateway_session session;
    };

    struct spoiler {
        std::string bytes;
        bool fatal;
    };

    std::unique_lock<std::mutex> caught_up();
    void watch(int fd) const;
    void accept_connection();
    void read_from(std::list<connection>::iterator client);
    void serve(connection& client, std::string_view payload);
    void describe(wire_writer& reply) const;
    void shut_down();

    const std::string path_;
    std::vector<std::string> codecs_;
    platform::unique_fd poller_;
    platform::unique_fd stop_;
    platform::unique_fd listener_;
    std::list<connection> connections_;
    std::multimap<uint8_t, spoiler> spoilers_;
    std::vector<std::string> requests_;
    std::vector<std::string> payloads_;
    int session_count_ = 0;
    bool reuses_ports_ = false;
    std::mutex mutex_;
    std::jthread thread_;
};

} // namespace quorin
