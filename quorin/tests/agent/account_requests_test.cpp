/*
 * Checks the requests and responses that the agent makes for an account: digest credentials,
 * routing, mirrored headers, and the messages and receipts that the user asks for. Most tests
 * start the agent of the rig, trigger a request and compare the headers of what arrives; a few
 * call a builder directly and read its text. Options given at the start choose the account's
 * setup, and some tests then switch a global to see the next request change.
 */
#include "fixture/agent_rig.h"
#include "sip/account_requests.h"
#include "sip/digest.h"
#include "sip/send.h"

namespace quorin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

struct account_requests : agent_test {
    // Takes the account's OPTIONS request and swaps in the target as its request URI, freeing the
    // old one. The agent must have been started, since the first account supplies the rest. Routes
    // are added in the order given, which the routing tests depend on.
    sip_message request_with(const char* target, const texts& routes) {
        sip_message request = build_options_msg(first_account());
        osip_uri_free(std::exchange(request->req_uri, parse_uri(target).release()));
        for (const std::string& route : routes)
            set_field(*request, osip_message_set_route, route);
        return request;
    }
};

// Both steps read the same input: the first hashes user, realm and password, and the second joins
// that hash with the nonce, the count, the client nonce, the qop and a hash of method and URI.
TEST(digest, gives_the_example_of_rfc_2617) {
    const digest_input input{"",
                             "Mufasa",
                             "testrealm@host.com",
                             "Circle Of Life",
                             "dcd98b7102dd2f0e8b11d0f600bfb0c093",
                             "0a4f113b",
                             "00000001",
                             "auth",
                             "GET",
                             "/dir/index.html",
                             ""};
    EXPECT_EQ(DigestCalcResponse(DigestCalcHA1(input), input), "6629fae49393a05397450978507c4ef1");
}

// Cases that share a response show what must not matter. Quotes round realm and nonce change
// nothing, and the unknown qop "token" counts as none. An opaque value is returned but not hashed,
// and the comma within "o, p=q" does not end it. Of several known qop values the first one offered
// wins, whatever its case, so "AUTH-INT,auth" gives auth-int.
TEST_F(account_requests, credentials_follow_the_challenge) {
    struct {
        const char *challenge, *response, *qop, *algorithm, *opaque;
    } const cases[] = {
        {R"(realm=home, nonce=n1, opaque=o)", "d1a959b0609ce0f8add231bfe2c17f08", "", "", "o"},
        {R"(realm="home", nonce="n1", qop="token")", "d1a959b0609ce0f8add231bfe2c17f08", "", "", ""},
        {R"(nonce="n1", algorithm=MD5)", "13b6b13dc9293c1c24a63e0edff24e91", "", "MD5", ""},
        {R"(realm="home",nonce="n1",qop="auth,auth-int",opaque="o, p=q")", "21e8606badc28baa29fe3974f308ea4b",
         "auth", "", "o, p=q"},
        {R"(realm="home", nonce="n1", qop=auth)", "21e8606badc28baa29fe3974f308ea4b", "auth", "", ""},
        {R"(realm="home", nonce="n1", qop="AUTH-INT,auth")", "ec0d504d88376a0501b021956d847f3e", "auth-int",
         "", ""},
        {R"(realm="home", nonce="n1", qop="auth", algorithm="MD5-sess")", "5b776425bee4192d2e0fb07f0a5751f0",
         "auth", "MD5-sess", ""},
    };
    // The short expiry makes the agent register again soon after each 200, so one run serves all
    // the cases.
    start({"-e", "2"});
    for (const auto& given : cases) {
        SCOPED_TRACE(given.challenge);
        const sip_text first = await("REGISTER");
        // Waiting for the REGISTER moves the time on. Putting the wall clock back to its start
        // keeps the cnonce the same in every round, and with it the expected response.
        clock.step_wall_clock(seconds(support::fake_clock::start_wall_time - platform::wall_time()));
        answer(first, 401, {std::string("WWW-Authenticate: Digest ") + given.challenge});
        const sip_text second = expect("REGISTER");
        EXPECT_EQ(second.parameter("Authorization", "response"), given.response);
        EXPECT_EQ(second.parameter("Authorization", "qop"), given.qop);
        // Without a qop neither cnonce nor nc may appear. The count is 1 in every round that has
        // one, although each challenge brings the same nonce.
        EXPECT_EQ(second.parameter("Authorization", "cnonce"), *given.qop ? "6553f100" : "");
        EXPECT_EQ(second.parameter("Authorization", "nc"), *given.qop ? "00000001" : "");
        EXPECT_EQ(second.parameter("Authorization", "algorithm"), given.algorithm);
        EXPECT_EQ(second.parameter("Authorization", "opaque"), given.opaque);
        answer(second, 200);
    }
}

TEST_F(account_requests, go_to_the_first_loose_route_or_else_to_the_target) {
    start_registered({"--p2p"});
    // The first route decides even without an lr parameter, and the target's port does not carry
    // over to it: "<sip:strict>" gives port 5060 although the target says 5062. Stars in a numeric
    // host are read as dots. A port above 65535 or a tel URI yields no destination.
    struct {
        const char* target;
        texts routes;
        const char* destination;
    } const cases[] = {
        {"sip:bob@host", {}, "host:5060"},
        {"sip:bob@host:5062", {"<sip:a;lr>", "<sip:b:7;lr>"}, "a:5060"},
        {"sip:bob@host:5062", {"<sip:strict>"}, "strict:5060"},
        {"sip:192*168*1*5@host:5062", {}, "192.168.1.5:5062"},
        {"sip:bob@host:70000", {}, "none"},
        {"tel:555", {}, "none"},
    };
    for (const auto& [target, routes, destination] : cases) {
        const auto found = sipmsg_get_destination(*request_with(target, routes));
        EXPECT_EQ(found ? found->host + ":" + std::to_string(found->port) : "none", destination);
    }
}

TEST_F(account_requests, a_strict_route_is_followed_once_however_often_the_request_is_repeated) {
    start_registered();
    send_request(agent.phone, request_with("sip:bob@10.0.0.1", {"<sip:127.0.0.1:5070>", "<sip:10.0.0.2>"}));
    // The first route has no lr, so it becomes the request URI. The remaining route moves up, and
    // the original target goes to the end of the list, from where the last hop can restore it.
    const sip_text first = expect("OPTIONS sip:127.0.0.1:5070 ");
    EXPECT_THAT(first.headers("Route"), ElementsAre("<sip:10.0.0.2>", "<sip:bob@10.0.0.1>"));
    // The unanswered request is sent again and must be identical. If the routes were rewritten at
    // each sending, this copy would already be addressed to 10.0.0.2.
    EXPECT_EQ(await("OPTIONS").text, first.text);
}

TEST_F(account_requests, go_through_the_outbound_proxy_with_or_without_naming_it) {
    // The proxy's port has to be open before the start, because the agent registers at once.
    listen(5080);
    start({"--obdproxy", "127.0.0.1:5080", "--agent", "desk 1", "--portfwd", "203.0.113.9:6000"});
    // The request URI still names the registrar on port 5070, while the message itself arrives at
    // the proxy on 5080.
    const sip_text named = expect("REGISTER sip:127.0.0.1:5070");
    EXPECT_EQ(named.port, 5080);
    EXPECT_EQ(named.header("Route"), "<sip:127.0.0.1:5080;lr>");
    EXPECT_EQ(named.header("User-Agent"), "DESK 1");
    EXPECT_THAT(named.header("Via"), StartsWith("SIP/2.0/UDP 203.0.113.9:6000;"));

    // This drops only the header: the next REGISTER must still reach the proxy.
    gi_disable_route_field = true;
    const sip_text unnamed = await("REGISTER");
    EXPECT_EQ(unnamed.port, 5080);
    EXPECT_FALSE(unnamed.has("Route"));
}

TEST_F(account_requests, a_response_mirrors_its_request) {
    start_registered({"--obdproxy", "127.0.0.1:5070", "-f", "555"});
    // The request brings a Via of its own, and the compact "v" adds a second. Both must come back
    // in the same order, since a response finds its way by them. The Record-Route line with two
    // entries comes back as two headers.
    const sip_message invite = osip_message_parse(far_request{
        .method = "INVITE",
        .more = {
            "v: SIP/2.0/UDP 10.0.0.9;branch=z9hG4bKb;received=10.0.0.8",
            "Record-Route: <sip:a;lr>, <sip:b;lr>"}}.text());
    const sip_text refusal{osip_message_to_str(*build_response_msg(*invite, agent.phone, 488))};
    EXPECT_EQ(refusal.start_line(), "SIP/2.0 488 Unknown");
    EXPECT_THAT(refusal.headers("Via"),
                ElementsAre("SIP/2.0/UDP 127.0.0.1:5070;branch=z9hG4bKcall-1-1",
                            "SIP/2.0/UDP 10.0.0.9;branch=z9hG4bKb;received=10.0.0.8"));
    EXPECT_THAT(refusal.headers("Record-Route"), ElementsAre("<sip:a;lr>", "<sip:b;lr>"));
    EXPECT_EQ(refusal.header("Route"), "<sip:127.0.0.1:5070;lr>");

    const sip_text redirect{osip_message_to_str(*build_3xx_msg(*invite, first_account(), 302))};
    EXPECT_EQ(redirect.start_line(), "SIP/2.0 302 Moved Temporarily");
    EXPECT_EQ(redirect.header("Contact"), "<sip:555@127.0.0.1:5070>");
}

TEST_F(account_requests, a_redirected_register_takes_its_host_from_the_contact) {
    start_registered({"-n", "A \"B\""});
    // Only the host of the contact is used. Its user x and port 9 are dropped, and the To header
    // keeps the account's number and its escaped display name.
    contact& binding = *first_account().current_binding;
    const sip_text request{osip_message_to_str(*build_register_msg(binding, "<sip:x@other.test:9>"))};
    EXPECT_EQ(request.uri(), "sip:other.test");
    EXPECT_EQ(request.header("To"), R"("A \"B\"" <sip:100@other.test>)");
    // A bare number is not an address with a URI, so no request is built.
    EXPECT_FALSE(build_register_msg(binding, "555"));
}

TEST_F(account_requests, the_user_sends_messages_and_receipts) {
    start_registered({"--domain", "home.test"});
    user("MSG bob\ntwo\nlines");
    // The request URI holds the server's address, while the To header holds the configured domain.
    const sip_text message = expect("MESSAGE sip:bob@127.0.0.1:5070 ");
    EXPECT_EQ(message.header("To"), "<sip:bob@home.test>");
    EXPECT_EQ(message.header("CSeq"), "3 MESSAGE");
    EXPECT_EQ(message.header("Content-Type"), "text/plain");
    EXPECT_EQ(message.body(), "two\nlines\n");

    // An overlong text is cut to 1023 bytes and sent, not refused.
    user("MSG bob\n" + std::string(2000, 'x'));
    EXPECT_EQ(expect("MESSAGE").header("Content-Length"), "1023");

    user_datagram("NTF bob 17");
    const sip_text receipt = expect("NOTIFY sip:bob@127.0.0.1:5070 ");
    EXPECT_EQ(receipt.header("To"), "<sip:100@home.test>");
    // The receipt shares its Call-ID with the first message, although another one was sent in
    // between.
    EXPECT_EQ(receipt.header("Call-ID"), message.header("Call-ID"));
    EXPECT_EQ(receipt.header("Event"), "message-status");
    EXPECT_EQ(receipt.header("Content-Type"), "application/simple-message-status");
    EXPECT_EQ(receipt.body(), "Messages-Read: yes\r\nMessage-ID: 17");

    for (const char* incomplete : {"MSG", "MSG bob", "NTF", "NTF bob"})
        user_datagram(incomplete);
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(account_requests, a_line_number_chooses_the_sender_of_a_message) {
    start_registered({"--mul-num", "--u2", "200"});
    // "#2" picks the sender, here the number given by --u2, and what follows it is the recipient.
    user("MSG #2bob\nhello");
    EXPECT_THAT(expect("MESSAGE sip:bob@").header("From"), StartsWith("<sip:200@"));

    gi_mul_svr = true; // and there is no account 3
    user("MSG #2bob\nhello");
    EXPECT_THAT(sent(), IsEmpty());
}

TEST_F(account_requests, text_from_the_user_adds_no_line) {
    start_registered();
    // The carriage return would begin a new header line if it went out as it is. In the URI it is
    // escaped as "%0D", along with '@', '>', ':' and the blank. In the receipt's body below it
    // turns into a blank instead.
    user("MSG bob@evil>\rX-Evil: 1\nhello");
    EXPECT_EQ(expect("MESSAGE").uri(), "sip:bob%40evil%3E%0DX-Evil%3A%201@127.0.0.1:5070");
    user_datagram("NTF bob 1\rX-Evil: 1");
    EXPECT_EQ(expect("NOTIFY").body(), "Messages-Read: yes\r\nMessage-ID: 1 X-Evil: 1");
}

} // namespace
} // namespace quorin
