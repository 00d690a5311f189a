#include "agents.h"

#include <cstring>

#include "platform/text.h"
#include "platform/unix_socket.h"

namespace bench {
namespace {

using platform::format;

constexpr const char* ui_socket = "/tmp/.oskel0";
constexpr const char* agent_socket = "/tmp/.oskel_cli0";
constexpr const char* heap_file = "/heap";
constexpr const char* bench_gateway_socket = "/tmp/bench_mg0";

} // namespace

agent::~agent() { board.registered_at.erase(number); }

void agent::start(const std::vector<std::string>& tool, const std::vector<std::string>& command,
                  std::vector<std::string> environment) {
    const support::child::options how{.environment = std::move(environment), .keeps_output = false};
    std::vector<std::string> whole = tool;
    whole.insert(whole.end(), command.begin(), command.end());
    const instant started = platform::now();
    process_.emplace(whole, how);
    board.await("the REGISTER of " + command[0], [this] { return board.registered_at.contains(number); });
    time_to_register = board.registered_at[number] - started;
}

baresip_agent::baresip_agent(switchboard& at, const std::string& own_number,
                             const std::vector<std::string>& tool)
    : agent(at, own_number) {
    folder_.write("/config", format("sip_listen 127.0.0.1:%d\n"
                                    "net_interface 127.0.0.1\n"
                                    "module_path /usr/lib/baresip/modules\n"
                                    "module g711.so\n"
                                    "module_app account.so\n"
                                    "module_app menu.so\n",
                                    switchboard::port_of(number)));
    folder_.write("/accounts", format("<sip:%s@%s>;auth_pass=secret;regint=3600;answermode=auto\n",
                                      number.c_str(), switchboard::address));
    start(tool, {"/usr/bin/baresip", "-4", "-f", folder_.path()}, {});
}

// --portfwd has it name the switchboard as its own address, so that no datagram takes a short cut.
quorin_agent::quorin_agent(switchboard& at, const std::string& own_number, const quorin_options& how)
    : agent(at, own_number), simulator_({.programs = false,
                                         .files = {{"/etc/resolv.conf", "nameserver 127.0.0.1\n"},
                                                   {"/etc/hosts", ""},
                                                   {heap_file, std::string(sizeof(heap_count), '\0')}}}),
      ui_(platform::unix_bind(simulator_.root().path(ui_socket), SOCK_DGRAM)) {
    const support::scratch_folder& root = simulator_.root();
    board.readers[ui_.get()] = [this] { read_text(); };
    std::vector<std::string> environment = simulator_.environment();
    if (how.watch == heap::counted)
        environment.insert(environment.end(),
                           {"LD_PRELOAD=" HEAP_COUNTER, heap_count_variable + ('=' + root.path(heap_file))});
    std::string gateway_path = root.path("/tmp/mg0");
    if (how.media == gateway::bench) {
        gateway_path = root.path(bench_gateway_socket);
        bench_gateway_.emplace(
            std::vector<std::string>{support::program_path("bench_gateway"), gateway_path});
        if (!bench_gateway_->prints("listening"))
            throw std::runtime_error("bench_gateway does not start");
    }
    start(how.tool,
          {support::program_path("quorin"), "-s", switchboard::address, "-u", number, "-l", number, "-p",
           "secret", "-e", "3600", "--lport", std::to_string(switchboard::port_of(number)), "--portfwd",
           switchboard::address, "--mg", gateway_path, "--ui", root.path(ui_socket)},
          environment);
    says("SVRD");
    const bool has_gateway = bench_gateway_ ? bench_gateway_->prints("connected", 40s)
                                            : simulator_.reports("gateway", "connected");
    if (!has_gateway)
        throw std::runtime_error("quorin does not reach its gateway");
}

quorin_agent::~quorin_agent() { board.readers.erase(ui_.get()); }

void quorin_agent::read_text() {
    char text[1024];
    for (ssize_t size = 0; (size = recv(ui_.get(), text, sizeof text, MSG_DONTWAIT)) > 0;)
        texts_.emplace_back(text, strnlen(text, static_cast<size_t>(size)));
}

void quorin_agent::command(const std::string& text) const {
    const sockaddr_un address = platform::unix_address(simulator_.root().path(agent_socket)).value();
    const std::string line = text + '\n';
    if (sendto(ui_.get(), line.data(), line.size(), 0, platform::as_sockaddr(address), sizeof address) < 0)
        throw std::runtime_error("quorin " + number + " has gone");
}

std::string_view quorin_agent::says(std::initializer_list<std::string_view> beginnings) {
    std::string_view found;
    board.await(number + " to say " + std::string(*beginnings.begin()), [&] {
        for (; !texts_.empty() && found.empty(); texts_.pop_front()) {
            for (const std::string_view beginning : beginnings)
                found = texts_.front().starts_with(beginning) ? beginning : found;
        }
        return !found.empty();
    });
    return found;
}

void quorin_agent::take_ringing_call() {
    says("rg");
    command("hd");
}

void quorin_agent::clear_ended_call() {
    says("bz");
    command("hu");
    says("idle");
}

heap_count quorin_agent::live_heap() const {
    heap_count count;
    memcpy(&count, simulator_.root().read(heap_file).data(), sizeof count);
    return count;
}

quorin::far_request new_request(std::string method, const std::string& number) {
    static int count = 0;
    return {.method = std::move(method),
            .uri = "sip:" + number + "@127.0.0.1",
            .from = format("\"Bob\" <sip:bob@127.0.0.1>;tag=%d", ++count),
            .to = "<sip:" + number + "@127.0.0.1>",
            .call_id = format("bench-%d", count),
            .more = {"Max-Forwards: 70"}};
}

void add_offer(quorin::far_request& invite) {
    invite.more.emplace_back("Content-Type: application/sdp");
    invite.body = "v=0\r\no=bob 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                  "m=audio 4000 RTP/AVP 0 8 101\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\n"
                  "a=rtpmap:101 telephone-event/8000\r\n";
}

call_times call_from_bob(agent& called) {
    switchboard& board = called.board;
    quorin::far_request request = new_request("INVITE", called.number);
    quorin::far_request invite = request;
    add_offer(invite);
    const std::string datagram = invite.text();

    call_times times{};
    const instant sent = platform::now();
    board.send(called.number, datagram);
    board.await_response(180, "INVITE");
    times.to_180 = platform::now() - sent;
    called.take_ringing_call();
    times.to_ring = platform::now() - sent;

    request.to = board.await_response(200, "INVITE").header("To");
    for (const char* method : {"ACK", "BYE"}) {
        request.method = method;
        request.branch = request.call_id + method;
        board.send(called.number, request.text());
        ++request.cseq;
    }
    board.await_response(200, "BYE");
    called.clear_ended_call();
    return times;
}

} // namespace bench
