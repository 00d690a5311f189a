// The program itself, on the real clock, against real servers.
#include <gmock/gmock.h>
#include <sys/wait.h>

#include "support/fake_clock.h"
#include "support/network.h"
#include "support/peers.h"

namespace {

using namespace std::chrono_literals;
using support::kamailio;
using testing::HasSubstr;
using testing::Not;

struct real_registration : testing::Test {
    support::private_network network;
    support::scratch_root root;

    // The empty hosts file leaves DNS as the source of names. Both files are written here so that
    // they are in place before a test starts its agent.
    real_registration() {
        root.write("/etc/resolv.conf", std::string("nameserver ") + support::dnsmasq::host + "\n");
        root.write("/etc/hosts", "");
    }

    // With the console as its user interface.
    std::vector<std::string> command(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> words{support::program_path("quorin"), "--no-ui", "--mg",
                                       root.path("/tmp/mg0")};
        words.insert(words.end(),
                     {"-s", kamailio::address, "-u", "100", "-l", "100", "-p", kamailio::password});
        // Given last, so an option repeated here follows its default: {"-p", "wrong"} yields two
        // -p, and the tests count on the later one.
        words.insert(words.end(), more.begin(), more.end());
        return words;
    }

    static bool registers(support::child& agent) {
        return agent.prints("real_expires=") && agent.prints("\x1b[1;36mSVRD0\n\x1b[m");
    }
};

struct real_challenge : real_registration, testing::WithParamInterface<kamailio::challenge> {};

TEST_P(real_challenge, is_answered_and_the_registration_refreshed) {
    const kamailio server(GetParam());
    const platform::instant started = support::real_now();
    support::child agent(command({"-e", "2"}));
    ASSERT_TRUE(registers(agent));
    ASSERT_TRUE(registers(agent));
    EXPECT_GE(support::real_now() - started, 1s);

    const std::string log = agent.output();
    EXPECT_THAT(log, HasSubstr("register_expires=2 real_expires=2"));
    // Compares two truths, so it fails both when the answer lacks a demanded qop and when it has
    // one that was not asked for.
    EXPECT_EQ(log.find("qop=\"auth\"") != std::string::npos, GetParam() == kamailio::challenge::qop);
}

INSTANTIATE_TEST_SUITE_P(with_and_without_qop, real_challenge,
                         testing::Values(kamailio::challenge::plain, kamailio::challenge::qop));

TEST_F(real_registration, comes_back_after_a_restart_of_the_server) {
    kamailio server;
    root.write("/etc/syscfg", "NON_INVITE_TS_EXP=2\n");
    support::child agent(command({"-e", "2", "--rereg-inval", "1"}));
    ASSERT_TRUE(registers(agent));
    server.stop();
    // The server stays down until the agent has noticed; started again too soon, it could answer a
    // repeat, and the loss would go untested.
    ASSERT_TRUE(agent.prints("register timedout"));
    server.start();
    EXPECT_TRUE(registers(agent));
}

TEST_F(real_registration, backs_off_with_a_wrong_password) {
    const kamailio server;
    support::child agent(command({"-p", "wrong"}));
    EXPECT_TRUE(agent.prints("re-register expire is 4000"));
    EXPECT_THAT(agent.output(), Not(HasSubstr("SVRD")));
}

TEST_F(real_registration, finds_its_server_by_name_and_by_alias) {
    const support::dnsmasq names;
    const kamailio server;
    for (const char* name : {"sip1.example.test:5070", "alias.example.test:5070"}) {
        support::child agent(command({"-s", name}));
        EXPECT_TRUE(registers(agent)) << name;
    }
}

TEST_F(real_registration, the_console_takes_commands_and_its_end_does_not_make_the_loop_spin) {
    const kamailio server;
    support::child agent(command());
    ASSERT_TRUE(registers(agent));
    // The second command has no line break, so it must take effect at the end of input.
    agent.write_input("ssack\n:logout");
    agent.close_input();
    ASSERT_TRUE(agent.prints("\x1b[1;36mlogout\n"));

    // The agent tries the missing gateway once a second.
    ASSERT_TRUE(agent.prints("mg connect error!") && agent.prints("mg connect error!"));
    // By now the input has been closed for two tries of the gateway, time enough for a loop that
    // spins and logs to pass this size.
    EXPECT_LT(agent.output().size(), 200'000U);
}

TEST_F(real_registration, outlives_the_reader_of_its_log) {
    support::udp_peer server(kamailio::port);
    // The last sh is the script's $0, and the words after it become "$@". The colon exits at once
    // without reading, so the agent writes its log into a pipe without a reader.
    std::vector<std::string> words{"sh", "-c", "\"$@\" 2>&1 | :", "sh"};
    for (const std::string& word : command())
        words.push_back(word);
    const support::child agent(words);
    // The test sends no reply, so the agent has reason to send again; a second datagram shows that
    // it still runs.
    for (int sending = 0; sending < 2; ++sending)
        EXPECT_TRUE(server.receive(support::usual_patience));
}

TEST_F(real_registration, ends_when_it_finds_no_line) {
    support::child agent({support::program_path("quorin"), "-s", kamailio::address, "-u", "100"});
    // A wait without a result counts as status 0, which fails the check below. 255 is -1 cut to
    // the 8 bits of an exit status.
    const int status = agent.wait().value_or(0);
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_THAT(agent.output(), HasSubstr("line create error, no line created!"));
}

} // namespace
