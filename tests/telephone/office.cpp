/*
 * Builds the settings files for a person's telephone and the shared steps from which the tests
 * make their scenarios. Constructing a telephone starts from options_for(), wait_until_ready()
 * must follow before it is used, and call() chains lifting, dialling, answering and the check of
 * both voices. The steps report failures with ASSERT macros, which leave only the function they
 * stand in, so the fixture adds a listener that turns a fatal failure into an exception.
 */
#include "office.h"

#include "platform/text.h"

namespace office {
namespace {

std::string title_of(const person& user) { return "DESK " + user.number; }

desk::phone::options options_for(const person& user, const std::string& settings, processor kind,
                                 std::map<std::string, std::string> files) {
    std::string phonebook;
    for (const person& colleague : {alice, bob, carol})
        phonebook += colleague.number + ' ' + colleague.name + '\n';
    // The SIP port is the digit 5 followed by the number: 101 listens on 5101. Telephones on one
    // host need different ports, so their numbers must differ.
    const std::string common = "SIP_GROUP_NUM=1\nSIP_OUTBAND_DTMF_TYPE=1\nSIP_LOCAL_PORT=5" + user.number +
                               "\nTITLE_ON_LCD=" + title_of(user) + '\n';
    // insert() keeps entries that are already there, so a test that passes its own /etc/phonebook
    // or /etc/syscfg overrides these.
    files.insert({{"/etc/syscfg", common + settings}, {"/etc/phonebook", phonebook}});
    return {.voice = user.voice,
            .files = std::move(files),
            .program_folder = kind == processor::arm ? support::source_path("build/arm/emulated")
                                                     : support::program_path("")};
}

// Each step of a scenario builds on the last, so the first failure ends the test, inside a shared step too.
struct stop_at_first_failure : testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override {
        // Google Test lets this exception type end the test without recording a second failure. A
        // failed EXPECT is not fatal and lets the test go on.
        if (result.fatally_failed())
            throw testing::AssertionException(result);
    }
};

} // namespace

std::string account(int index, const std::string& number) {
    // The @ stands for the prefix of the account, so index 2 gives SIP_CONTACT2_SERVER and so on.
    // Each @ is replaced, so no value may contain one.
    const std::string lines = platform::format(
        "@GROUP=0\n@SERVER=%s\n@PASSWD=%s\n@DIAL_DIGITS=%s\n@LOGIN=%s\n", support::kamailio::address,
        support::kamailio::password, number.c_str(), number.c_str());
    return platform::replace_all(lines, "@", platform::format("SIP_CONTACT%d_", index));
}

telephone::telephone(const person& user, const std::string& settings, processor kind,
                     const std::map<std::string, std::string>& files)
    : phone(options_for(user, settings, kind, files)), owner(user) {}

void telephone::wait_until_ready() {
    ASSERT_TRUE(reports("gateway", "connected"));
    expect_idle();
}

void telephone::expect_idle() {
    ASSERT_TRUE(shows(title_of(owner)));
    // The title alone does not prove that the gateway has let go of the call.
    ASSERT_TRUE(has("channels", ""));
}

void telephone::dial_number(const std::string& number) {
    ASSERT_TRUE(has("tone", "dial"));
    // The # ends the number.
    dial(number + '#');
}

void telephone::answer(const std::string& caller) {
    // Wants both the caller on the screen and the ringing before it lifts, or lifting would only
    // open a new call.
    ASSERT_TRUE(shows(caller));
    ASSERT_TRUE(has("melody", "/usr/au/alarm.au"));
    lift();
}

void telephone::switch_on_do_not_disturb() {
    press("menu");
    ASSERT_TRUE(shows("Do not disturb"));
    press("6");
    ASSERT_TRUE(shows("DND on"));
    press("enter");
    ASSERT_TRUE(shows("     DND"));
}

void expect_conversation(telephone& one, telephone& other) {
    ASSERT_TRUE(one.hears({other.owner.voice}));
    ASSERT_TRUE(other.hears({one.owner.voice}));
}

void call(telephone& caller, telephone& callee) {
    caller.lift();
    caller.dial_number(callee.owner.number);
    callee.answer(caller.owner.name);
    expect_conversation(caller, callee);
}

// Google Test owns the listener from here on and deletes it.
fixture::fixture() { testing::UnitTest::GetInstance()->listeners().Append(new stop_at_first_failure); }

} // namespace office
