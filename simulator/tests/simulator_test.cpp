// The simulator's side of the UI server's protocol, the web server and the device nodes, against literal
// bytes.
#include <gmock/gmock.h>

#include "desk/phone.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/unix_socket.h"
#include "support/network.h"

namespace {

using namespace std::literals;
using platform::unique_fd;
using platform::write_all;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

struct simulator : testing::Test {
    support::private_network network;
    desk::phone phone{{.programs = false, .files = {{"/etc/phonebook", "7 Eve\n102 Bob B\n"}}}};

    unique_fd connect(std::string_view path) {
        return platform::unix_connect(phone.root().path(path), SOCK_STREAM);
    }

    static std::string receive(const unique_fd& fd) {
        char block[4096];
        const bool has_come = support::wait_readable(fd.get(), support::usual_patience);
        return {block, has_come
                           ? static_cast<size_t>(std::max<ssize_t>(read(fd.get(), block, sizeof block), 0))
                           : 0};
    }

    static std::string exchange(const unique_fd& fd, std::string_view request) {
        write_all(fd.get(), request);
        std::string reply;
        for (std::string piece; !(piece = receive(fd)).empty();)
            reply += piece;
        return reply;
    }

    std::string http(const std::string& request) {
        return exchange(support::tcp_connect(std::stoi(phone.state("http-port"))), request);
    }
};

TEST_F(simulator, the_top_connection_gets_the_keys_and_covers_the_lines_that_it_writes) {
    const unique_fd call = connect("/tmp/pomex.0");
    write_all(call.get(), "T0012ALPHABET:BobT0008DTMF:102");
    unique_fd overlay = connect("/tmp/pomex.0");
    write_all(overlay.get(), "T0012ALPHABET:VOL");
    EXPECT_EQ(phone.screen(), "VOL\n102");
    phone.press("hold");
    phone.press("f2");
    phone.lift();
    EXPECT_EQ(receive(overlay), "K0001hK0001\2$0001U");

    overlay.reset();
    EXPECT_EQ(phone.screen(), "Bob\n102");
}

TEST_F(simulator, menus_and_inputs_are_worked_by_the_server) {
    const unique_fd browser = connect("/tmp/pomex.0");
    write_all(browser.get(), "M0005a\nb\nc");
    phone.press("up");
    phone.press("enter");
    EXPECT_EQ(receive(browser), "K0001uC00013");

    write_all(browser.get(), "I0009Name:\nBobS0008ALPHABETL00013");
    phone.press("cancel");
    phone.type("t");
    phone.press("enter");
    EXPECT_EQ(receive(browser), "K0001CK00018I0003Bot");

    write_all(browser.get(), "P0005PIN:\nS0004DTMF");
    phone.press("enter");
    phone.type("4x2");
    EXPECT_EQ(phone.screen(), "PIN:\n**");
    phone.press("enter");
    EXPECT_EQ(receive(browser), "K0001SK00014K00012I000242");
}

TEST_F(simulator, the_web_server_serves_its_folder_only_and_reports_forms_as_sent) {
    phone.root().write("/www/a.xml", "<page/>");
    EXPECT_THAT(http("POST /a.xml?x=%41 HTTP/1.0\r\nContent-Length: 7\r\n\r\nn=a+%26"),
                EndsWith("\r\n\r\n<page/>"));
    EXPECT_TRUE(phone.reports("http", "POST /a.xml?x=%41 n=a+%26"));
    EXPECT_THAT(http("GET /%2e%2e/etc/phonebook HTTP/1.0\r\n\r\n"), StartsWith("HTTP/1.1 404 Not Found"));
}

TEST_F(simulator, a_caller_cannot_write_commands_into_the_call_list) {
    const std::string record = "number=1%5CnD900&name=%3Cclose/%3E&time=0&duration=0&type=missed_call";
    http("POST /oskel/calllist_add.xml HTTP/1.0\r\nContent-length: " + std::to_string(record.size()) +
         "\r\n\r\n" + record + "\r\n\r\n");
    EXPECT_THAT(http("GET /pages/oskel/unanswered-calls.xml HTTP/1.0\r\n\r\n"),
                HasSubstr("1 nD900 &#60;close/></item>"));
    EXPECT_THAT(http("GET /pages/oskel/dial.xml?number=1%5CnD900 HTTP/1.0\r\n\r\n"),
                Not(HasSubstr("<write")));
}

TEST_F(simulator, the_database_finds_and_gives_phonebook_records) {
    EXPECT_EQ(exchange(connect("/tmp/mdb.str"), "phonebook s number 102\n"), "1");
    EXPECT_EQ(exchange(connect("/tmp/mdb.str"), "phonebook s number 10\n"), "-1");
    EXPECT_EQ(exchange(connect("/tmp/mdb.str"), "phonebook r 1\n"), "\5\0Bob B\3\000102\n"sv);
}

TEST_F(simulator, the_device_nodes_answer_requests_and_the_dsp_reports_played_digits) {
    phone.export_environment();
    const auto dsp = platform::device_open("/dev/vpdspctl");
    uint32_t in_band_star = 0x830a;
    ASSERT_TRUE(dsp && device_request(*dsp, 0x40045603, in_band_star));
    EXPECT_TRUE(phone.reports("dtmf-played", "* in-band"));
    EXPECT_EQ(receive(dsp->fd) + receive(dsp->fd), "\xe6\xe6");

    const auto gpio = platform::device_open("/dev/gpio");
    uint32_t headset[] = {10, 0xff};
    phone.act("gpio 10 1");
    ASSERT_TRUE(gpio && device_request(*gpio, 0, headset));
    EXPECT_EQ(headset[1], 1u);

    const auto flash = platform::device_open("/dev/fla");
    char security_id[16] = {};
    ASSERT_TRUE(flash && device_request(*flash, 0x8900, security_id));
    EXPECT_NE(security_id[15], 0);
    EXPECT_FALSE(device_request(*flash, 0x8901, security_id));
}

} // namespace
