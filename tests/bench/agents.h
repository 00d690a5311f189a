// The programs under measurement. Each starts with its output at /dev/null and has registered when its
// constructor returns.
#pragma once

#include "desk/phone.h"
#include "figures.h"
#include "heap_counter/heap_count.h"
#include "switchboard.h"

namespace bench {

class agent {
public:
    virtual ~agent();

    // What its user has to do in a call from bob.
    virtual void take_ringing_call() = 0;
    virtual void clear_ended_call() = 0;

    pid_t pid() const { return process_->pid(); }

    switchboard& board;
    const std::string number;
    fractional_ms time_to_register{};

protected:
    agent(switchboard& at, std::string own_number) : board(at), number(std::move(own_number)) {}

    // Under the command of `tool` ("valgrind", ...), when it is not empty.
    void start(const std::vector<std::string>& tool, const std::vector<std::string>& command,
               std::vector<std::string> environment);

private:
    std::optional<support::child> process_;
};

// With G.711 only, and answering by itself.
class baresip_agent final : public agent {
public:
    baresip_agent(switchboard& at, const std::string& own_number, const std::vector<std::string>& tool = {});

    void take_ringing_call() override {}
    void clear_ended_call() override {}

private:
    support::scratch_folder folder_;
};

enum class heap { left_alone, counted };

// The simulator's, or bench_gateway, which answers at once and so leaves the agent's own time.
enum class gateway { phonesim, bench };

struct quorin_options {
    heap watch = heap::left_alone;
    gateway media = gateway::phonesim;
    std::vector<std::string> tool = {};
};

// The driver stands in for oskel.
class quorin_agent final : public agent {
public:
    quorin_agent(switchboard& at, const std::string& own_number, const quorin_options& how = {});
    ~quorin_agent() override;

    void take_ringing_call() override;
    void clear_ended_call() override;

    void command(const std::string& text) const;

    // Waits for a text to the user interface with one of these beginnings, and gives that. The texts before
    // it are dropped.
    std::string_view says(std::initializer_list<std::string_view> beginnings);
    void says(std::string_view beginning) { says({beginning}); }

    heap_count live_heap() const;
    // With phonesim's gateway.
    std::string gateway_channels() { return simulator_.state("channels"); }

private:
    void read_text();

    desk::phone simulator_;
    std::optional<support::child> bench_gateway_;
    platform::unique_fd ui_;
    std::deque<std::string> texts_;
};

struct call_times {
    fractional_ms to_180;
    fractional_ms to_ring; // until the user knows of it too
};

// Bob calls, is answered and hangs up.
call_times call_from_bob(agent& called);

// Outside any call, and with a Call-ID of its own.
quorin::far_request new_request(std::string method, const std::string& number);

// Of G.711 and telephone events.
void add_offer(quorin::far_request& invite);

} // namespace bench
