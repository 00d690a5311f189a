/*
 * Starts server programs as children and holds the test back until each one answers a request in
 * its own protocol. A started process alone is not enough, as its port may not be open yet. The
 * probes are repeated until an answer comes, the program ends or patience runs out; the last two
 * throw with the program's output.
 */
#include "support/peers.h"

#include <stdexcept>

#include "platform/files.h"
#include "platform/text.h"
#include "support/network.h"

namespace support {
namespace {

using namespace std::literals;

// Time given to one probe before the next. A datagram sent before the server has bound its port is
// lost, so one probe would not do.
constexpr platform::milliseconds probe_interval{50};

void wait_until_ready(child& server, const std::function<bool()>& answers) {
    // A server that ends stops the waiting at once instead of using up the full patience. The
    // second wait({}), a single look, tells that case from an answer; an exit status of 0 counts
    // too, since the optional is then filled.
    if (!eventually([&] { return answers() || server.wait({}); }) || server.wait({}))
        throw std::runtime_error("a peer did not start:\n" + server.output());
}

void wait_for_answer(child& server, const sockaddr_in& address, std::string_view probe) {
    // One socket serves all tries, so a late answer to an earlier probe still counts.
    udp_peer client;
    wait_until_ready(server, [&] {
        client.send(address, probe);
        return client.receive(probe_interval).has_value();
    });
}

} // namespace

void kamailio::start() {
    std::vector<std::string> command = {"kamailio", "-f", source_path("tests/peers/kamailio.cfg"), "-DD",
                                        "-E"};
    command.insert(command.end(), {"-Y", folder_.path(), "-w", folder_.path()});
    if (kind_ == challenge::qop)
        command.insert(command.end(), {"-A", "QOP"});
    if (clients_ == reach::through_nat)
        command.insert(command.end(), {"-A", "NAT"});
    // The rport in the Via asks for the answer at the port the probe came from, which the kernel
    // chose and the text cannot name.
    wait_for_answer(process_.emplace(command), ipv4("127.0.0.1", port),
                    "OPTIONS sip:127.0.0.1 SIP/2.0\r\n"
                    "Via: SIP/2.0/UDP 127.0.0.1;rport;branch=z9hG4bKprobe\r\n"
                    "From: <sip:probe@127.0.0.1>;tag=1\r\n"
                    "To: <sip:probe@127.0.0.1>\r\n"
                    "Call-ID: probe\r\n"
                    "CSeq: 1 OPTIONS\r\n"
                    "Content-Length: 0\r\n\r\n");
}

void kamailio::stop() {
    process_.reset();
    // Without this wait, a start() right after could find the port still taken.
    eventually([] { return !udp_port_is_open(port); }); // its workers die a moment after it
}

dnsmasq::dnsmasq() : process({"dnsmasq", "-d", "-C", source_path("tests/peers/dnsmasq.conf")}) {
    // The sv suffix keeps the zero bytes; as a plain C string the query would end at its first
    // one.
    wait_for_answer(process, ipv4(host, 53), "\0\1\1\0\0\1\0\0\0\0\0\0\4test\0\0\1\0\1"sv);
}

// turn.pid and turn.db are relative names and land in the scratch folder, which is the working
// directory. The folder is declared before the process, so it exists first and outlives it.
coturn::coturn()
    : process({"turnserver", "-n",       "-S",        "-z",       "--no-tls", "--no-dtls",
               "--no-tcp",   "--no-cli", "-m",        "1",        "-p",       std::to_string(port),
               "-l",         "stdout",   "--pidfile", "turn.pid", "-b",       "turn.db",
               "-L",         "127.0.0.1"},
              {.folder = folder.path()}) {
    // The words are exactly 16 bytes, which completes the 20-byte header of a STUN request without
    // attributes.
    wait_for_answer(process, ipv4("127.0.0.1", port), "\0\1\0\0"s + "a transaction id");
}

dante::dante()
    : process({"danted", "-f", source_path("tests/peers/danted.conf"), "-p", folder.path("/danted.pid")},
              {.environment = {"TMPDIR=" + folder.path()}}) {
    // Each try makes a new connection. While nothing listens, the empty descriptor ends the chain
    // early; once connected, the server must also reply to the SOCKS5 greeting.
    wait_until_ready(process, [] {
        const platform::unique_fd client = tcp_connect(port);
        char choice[2];
        return client && platform::write_all(client.get(), "\5\1\0"sv) &&
               wait_readable(client.get(), usual_patience) && read(client.get(), choice, sizeof choice) > 0;
    });
}

} // namespace support
