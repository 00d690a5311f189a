#include "fixture/agent_rig.h"
#include "platform/syscfg.h"
#include "sip/account_requests.h"

namespace quorin {
namespace {

using testing::IsEmpty;

struct subscription : agent_test {
    subscription() { accepts_registers = true; }
};

TEST_F(subscription, waits_for_the_registration_and_refreshes_within_its_dialog) {
    accepts_registers = false;
    set_keys({"TZ=GMT+8"});
    start({"--mwi", "1"});
    const sip_text registration = expect("REGISTER");
    pass(3s);
    inbox.clear();
    answer(registration, 200);

    const sip_text first = await("SUBSCRIBE sip:100@127.0.0.1:5070 ");
    EXPECT_EQ(first.at, 7000);
    EXPECT_EQ(first.header("Call-ID"), registration.header("Call-ID"));
    EXPECT_EQ(first.header("To"), "<sip:100@127.0.0.1>");
    EXPECT_EQ(first.header("Event"), "message-summary");
    EXPECT_EQ(first.header("Expires"), "3600");
    EXPECT_EQ(first.header("Accept"), "application/simple-message-summary");
    EXPECT_EQ(first.header("Date"), "Wed,  15  Nov  2023  06:13:27 GMT");

    answer(first, 200, {"Expires: 100"});
    const sip_text refresh = await("SUBSCRIBE");
    EXPECT_EQ(refresh.at, 57'000);
    EXPECT_EQ(refresh.header("Expires"), "100");
    EXPECT_EQ(refresh.header("From"), first.header("From"));
    EXPECT_EQ(refresh.parameter("To", "tag"), far_tag);
}

TEST_F(subscription, backs_off_with_each_failure_and_stops_when_forbidden) {
    constexpr int64_t transaction_end = 5000;
    start({"--mwi", "1"});
    sip_text request = await("SUBSCRIBE");
    for (int failures = 1; failures <= 31; ++failures) {
        answer(request, failures % 2 ? 489 : 500);
        const int64_t failed_at = now() + transaction_end;
        request = await("SUBSCRIBE");
        ASSERT_EQ(request.at - failed_at, failures < 30 ? failures * 10'000 : 3'600'000) << failures;
    }
    answer(request, 405);
    pass(2h);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(subscription, no_answer_starts_a_storm) {
    start({"--mwi", "1", "--subscribe-expiry", "200"});
    answer(await("SUBSCRIBE"), 200, {"Expires: 0"});
    const sip_text second = await("SUBSCRIBE");
    EXPECT_EQ(second.at, 7000);
    EXPECT_EQ(second.header("Expires"), "200");

    answer(second, 423, {"Min-Expires: 900"});
    const sip_text third = await("SUBSCRIBE");
    EXPECT_EQ(third.at, 22'000);
    EXPECT_EQ(third.header("Expires"), "900");

    answer(third, 200, {"Expires: 4294967295"});
    pass(1h);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(subscription, the_zone_of_its_date_comes_from_the_store) {
    const std::pair<const char*, int> cases[] = {
        {"-5", -5}, {"+24", 24}, {"GMT-3", -3}, {"GMT+30", 0}, {"8", 0}, {"CET-1", 0}, {"", 0},
    };
    for (const auto& [zone, hours] : cases) {
        platform::setsyscfg("TZ", zone);
        EXPECT_EQ(get_timezone(), hours) << zone;
    }
}

} // namespace
} // namespace quorin
