/*
 * Implements the fixture that stands around the telephone as its user and its call agent. Input
 * goes out as datagrams or as text in a FIFO, and each of these calls settle() before it returns,
 * so a test can check the result on its next line. Output is collected when asked for: commands
 * from the agent's socket, display messages through read_display(), and player and lamp records
 * from the device nodes.
 */
#include "telephone.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "app/start_up.h"
#include "phone/oskel_app.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/unix_socket.h"

namespace fixture {

using platform::after;
using platform::unique_fd;

telephone::telephone() : agent_socket_(platform::unix_bind(root.path("/tmp/.oskel_cli0"), SOCK_DGRAM)) {
    for (const char* fifo : {"/etc/ipin", "/dev/hookflash"})
        EXPECT_EQ(mkfifo(root.path(fifo).c_str(), 0600), 0);
    // These numbers have to agree with the lamp constants in the header, because blink_interval()
    // looks for them in the GPIO record.
    root.write("/etc/syscfg", "HOLD_LED=1\nMSG_LED=2\nSPK_LED=3\nMUTE_LED=4\n");
}

void telephone::start(const settings& given) {
    // The settings go in before the program starts, so that it finds them when it comes up.
    for (const auto& [name, value] : given)
        set(name, value);
    ASSERT_TRUE(oskel::start_telephone());
    put_down();
    agent_greets();
    agent_reports(oskel::mul_svr ? texts{"SVRD2", "SVRD3"} : texts{"SVRD"});
}

void telephone::start_with_two_lines(settings given) {
    given["TELLINE"] = "2";
    start(given);
}

// A report ends with a null byte, whereas the greeting of agent_greets() goes out without one.
void telephone::agent(std::string_view report) { send_datagram(std::string(report) + '\0'); }

void telephone::agent_greets() { send_datagram("RSIP"); }

void telephone::send_datagram(std::string_view datagram) {
    const sockaddr_un address = *platform::unix_address(root.path("/tmp/.oskel0"));
    EXPECT_GT(sendto(agent_socket_.get(), datagram.data(), datagram.size(), 0, platform::as_sockaddr(address),
                     sizeof address),
              0);
    settle();
}

void telephone::agent_reports(const texts& reports) {
    for (const auto& report : reports)
        agent(report);
}

texts telephone::sent() {
    texts commands;
    char datagram[1024];
    // Reading stops at the first call that finds nothing waiting, so an idle agent yields an empty
    // list. Each command loses its closing newline.
    for (ssize_t size = 0; (size = recv(agent_socket_.get(), datagram, sizeof datagram, MSG_DONTWAIT)) > 0;) {
        EXPECT_EQ(datagram[size - 1], '\n');
        commands.emplace_back(datagram, size - 1);
    }
    return commands;
}

void telephone::write_to(std::string_view fifo, std::string_view text) {
    // On Linux, opening a FIFO for reading and writing does not wait for a partner.
    EXPECT_TRUE(platform::write_all(unique_fd(open(root.path(fifo).c_str(), O_RDWR)).get(), text));
    settle();
}

void telephone::write_fifo(std::string_view text) { write_to("/etc/ipin", text); }

void telephone::move_hook(std::string_view reports) { write_to("/dev/hookflash", reports); }

void telephone::press_speaker() {
    press("R");
    run_for(250ms);
}

void telephone::open_dialling() {
    lift();
    agent_reports({"dial", "dl"});
    sent();
}

void telephone::connect_call(std::string_view caller) {
    agent_reports({"ci(" + std::string(caller) + ",Bob)", "rg1"});
    lift();
    agent_reports({"ss", "CONNECTED", "callstate 555,Bob,0"});
    sent();
}

void telephone::hang_up() {
    put_down();
    agent("idle");
    sent();
}

void telephone::read_display() {
    // take() empties the server's record, so each message is kept in shown_ and the latest text
    // and number are remembered. "P:ALPHABET:PASSWD:" sets the text to "PASSWD:".
    for (const std::string& message : ui.take()) {
        const std::string_view payload = after(message, ':');
        if (payload.starts_with("ALPHABET:"))
            text_ = after(payload, ':');
        if (payload.starts_with("DTMF:"))
            number_ = platform::trim(after(payload, ':'));
        shown_.push_back(message);
    }
}

std::string telephone::text() {
    read_display();
    return text_;
}

std::string telephone::number() {
    read_display();
    return number_;
}

texts telephone::shown() {
    read_display();
    return std::exchange(shown_, {});
}

std::string telephone::screen() const { return oskel::oskel->state_name; }

std::string telephone::melody() {
    constexpr std::string_view define = "define music -loop 1 -A ";
    std::string file;
    // The last definition wins, and the other commands are dropped with it, so a "stop" has to be
    // looked for before this call.
    for (const std::string& command : mpd.take()) {
        if (command.starts_with(define))
            file = command.substr(define.size());
    }
    return file;
}

int telephone::blink_interval(int lamp) {
    gpio.take();
    run_for(4s);
    const size_t changes = gpio.take(platform::format("%d=", lamp)).size();
    // 40 changes in the 4000 ms give 100.
    return changes == 0 ? 0 : static_cast<int>(4000 / changes);
}

std::string telephone::saved(const std::string& name) const {
    const std::string file = root.read("/etc/syscfg");
    for (const auto line : platform::split(file, '\n')) {
        if (platform::before(line, '=') == name)
            return std::string(after(line, '='));
    }
    // A missing setting and an empty one look the same to the caller.
    return "";
}

} // namespace fixture
