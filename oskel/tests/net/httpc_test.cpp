/*
 * Checks the HTTP client from URL parsing and form encoding up to whole exchanges with servers
 * that the tests script. The exchanges run in a private network, so refusals, redirects between
 * addresses and slow servers can be played out on fixed ports. An exchange is init, send and
 * get-response in that order, then body reads until an empty piece or a count of 0. Variables
 * pushed beforehand travel in the request, and part of what is collected from a response goes out
 * with the next one.
 */
#include "net/httpc.h"

#include <sys/socket.h>

#include <array>

#include <gmock/gmock.h>

#include "fixture/slow_server.h"
#include "fixture/web_server.h"
#include "net/http_response.h"
#include "net/http_socket.h"
#include "support/network.h"

namespace oskel {
namespace {

using fixture::texts;
using testing::EndsWith;
using testing::SizeIs;

TEST(http_url, takes_every_form_that_pages_use) {
    const std::pair<std::string, std::optional<http_url>> cases[] = {
        {"127.0.0.1:80/pages/a.xml", http_url{"127.0.0.1", 80, "/pages/a.xml"}},
        {"/pages/a:b.xml", http_url{"127.0.0.1", 80, "/pages/a:b.xml"}},
        {"http://10.0.0.1/x/y:z", http_url{"10.0.0.1", 80, "/x/y:z"}},
        {"a.xml", http_url{"127.0.0.1", 80, "a.xml"}},
        {"a.xml?at=12:30&to=a/b", http_url{"127.0.0.1", 80, "a.xml?at=12:30&to=a/b"}},
        {"host:8080", http_url{"host", 8080, ""}},
        {"/" + std::string(126, 'x'), http_url{"127.0.0.1", 80, "/" + std::string(126, 'x')}},
        {"/" + std::string(127, 'x'), std::nullopt},
        {"host:65616/x", std::nullopt},
        {"https://host/x", std::nullopt},
    };
    for (const auto& [text, url] : cases)
        EXPECT_EQ(httpcParseURL(text), url) << text;
}

TEST(http_form, encodes_pairs_while_they_fit_and_decodes_them) {
    std::string body;
    ASSERT_TRUE(_encode_contents("a b", "x&y*\xe9", body, 26));
    // A limit of 26 leaves room for 25 characters. The first pair takes 15 and "&Z=._-9999" takes
    // 10; a fifth 9 would make 26. The refused pair must leave the body as it was, or the exact
    // comparison below would fail.
    EXPECT_FALSE(_encode_contents("Z", "._-99999", body, 26));
    ASSERT_TRUE(_encode_contents("Z", "._-9999", body, 26));
    EXPECT_EQ(body, "a+b=x%26y%2A%E9&Z=._-9999");

    EXPECT_EQ(_httpc_parse_content(body), (std::vector<httpc_var>{{"a b", "x&y*\xe9"}, {"Z", "._-9999"}}));
    // Escapes without two hex digits stay as they are, including %-1, which a number parser that
    // takes signs would accept.
    EXPECT_EQ(url_decode("a+b%2fc%zz%-1%4"), "a b/c%zz%-1%4");
}

// The members are built in this order: the network must exist before the server binds in it.
struct http_client : testing::Test {
    support::private_network network;
    support::fake_clock clock;
    fixture::web_server server{"127.0.0.1", 6900};
    httpc client = *httpcOpenClient("127.0.0.1", 6900);

    std::optional<int> request(http_method method, std::string_view url, bool collect = true) {
        // Pushed variables must be in place before this call, since both steps run at once. A
        // failure in either yields nullopt, just as a failed response does.
        if (!httpcInitRequest(client, method, url) || !httpcSendRequest(client))
            return std::nullopt;
        return httpcGetResponse(client, collect);
    }
    std::optional<int> get(std::string_view url) { return request(http_method::get, url); }

    std::string body() {
        std::string text;
        // The piece is only a view, so it is copied before the next receive. A failed receive
        // makes value() throw, which ends the test instead of passing for the end of the body.
        for (std::string_view piece; !(piece = httpcRecvResponse(client, 700).value()).empty();)
            text += piece;
        return text;
    }
};

TEST_F(http_client, writes_requests_byte_for_byte_and_returns_the_headers_it_collected) {
    // The status line has no reason text. The cookie gives sid and lang, and "stop", which has no
    // value, ends it, so x=1 is missing from the next request.
    server.answer("/p", "HTTP/1.0 200\r\nCookie: sid=42;\t lang=en;stop;x=1\r\ncontent-type: text/xml\r\n"
                        "Content-Length:2\r\nServer:tight\r\nno colon\r\n\r\nok");
    httpcPushVar(client, "key", "1");
    httpcPushVar(client, "name", "a b");
    // The first value of a repeated name wins: the request carries key=1, not key=2.
    httpcPushVar(client, "key", "2");
    EXPECT_EQ(get("/p"), 200);
    // Asking again after the response has been read gives 0 and leaves the collected headers
    // readable.
    EXPECT_EQ(httpcGetResponse(client, true), 0);
    EXPECT_EQ(client.response.status_text, "");
    EXPECT_EQ(httpcGetContentType(client), "text/xml");
    EXPECT_EQ(httpcGetContentLength(client), 2);
    EXPECT_EQ(httpcGetVar(client, "key"), std::nullopt);

    httpcPushVar(client, "number", "100");
    httpcSetContentType(client, form_content_type);
    // This response is read without collecting, and the request after it carries no sid, lang or
    // Server line any more.
    EXPECT_EQ(request(http_method::post, "/p", false), 200);

    httpcPushVar(client, "key", "1");
    httpcSetContentType(client, "");
    // The line break in the URL must come out as %0D%0A, or "Evil: 1" would become a header of its
    // own. As the URL already has a query, the variable is joined with & instead of a question
    // mark.
    EXPECT_EQ(get("/p?x=a b\r\nEvil: 1"), 200);

    const std::string accept = "Accept: */*\r\nAccept-Language: zh-cn\r\n";
    EXPECT_EQ(
        server.take_whole(),
        (texts{"GET /p?key=1&name=a+b HTTP/1.0\r\n" + accept + "Content-Length: 0\r\nHost: 127.0.0.1\r\n\r\n",
               "POST /p HTTP/1.0\r\n" + accept +
                   "Content-type: application/x-www-form-urlencoded\r\nContent-Length: 10\r\n"
                   "Host: 127.0.0.1\r\nsid: 42\r\nlang: en\r\nServer: tight\r\n\r\nnumber=100",
               "GET /p?x=a%20b%0D%0AEvil:%201&key=1 HTTP/1.0\r\n" + accept +
                   "Content-Length: 0\r\nHost: 127.0.0.1\r\n\r\n"}));
}

TEST_F(http_client, reads_the_body_to_the_end_of_the_connection) {
    std::string content;
    // Each number appended is the length so far, so a lost, repeated or swapped piece changes the
    // text.
    while (content.size() < 5000)
        content += std::to_string(content.size());
    // The Content-Length of 3 must not cut the body short. The overlong header is cut to 509
    // characters, yet its whole line has to be consumed for the body to start in the right place.
    server.answer("/big",
                  "HTTP/1.0 200 OK\nX: " + std::string(1500, 'x') + "\nContent-Length: 3\n\n" + content);

    ASSERT_EQ(get("/big"), 200);
    EXPECT_EQ(httpcGetHeader(client, "X"), std::string(509, 'x'));
    EXPECT_EQ(body(), content);
    EXPECT_FALSE(client.fd);

    ASSERT_EQ(get("/big"), 200);
    std::string copied;
    std::array<char, 300> piece{};
    // The same body through the copying call, where a count of 0 marks the end and the socket is
    // closed as before.
    while (const size_t count = httpcReadResponse(client, piece).value())
        copied.append(piece.data(), count);
    EXPECT_EQ(copied, content);
    EXPECT_FALSE(client.fd);
}

TEST_F(http_client, follows_redirects_with_the_same_form) {
    fixture::web_server other("127.0.0.2", 81);
    server.redirect("/a", "/b");
    // The second hop names another host and port in full, so the client has to leave its own
    // server. Method and form go along on both hops.
    server.answer("/b", "HTTP/1.0 301 Moved\r\nLocation: http://127.0.0.2:81/c\r\n\r\n");
    other.answer("/c", "HTTP/1.0 201 Made it\r\n\r\ndone");
    httpcPushVar(client, "n", "1");

    EXPECT_EQ(request(http_method::post, "/a"), 201);
    EXPECT_EQ(client.response.status_text, "Made it");
    EXPECT_EQ(body(), "done");
    EXPECT_EQ(server.take(), (texts{"POST /a n=1", "POST /b n=1"}));
    EXPECT_EQ(other.take(), texts{"POST /c n=1"});

    EXPECT_EQ(request(http_method::get, "/a", false), 302) << "no Location without collection";
}

TEST_F(http_client, follows_8_redirects_and_no_more) {
    // Page 0 leads to 1 and so on up to 9. From /1 that is 8 redirects, which is allowed; from /0
    // it is 9.
    for (int step = 0; step < 9; ++step)
        server.redirect("/" + std::to_string(step), "/" + std::to_string(step + 1));
    server.page("/9", "");
    EXPECT_EQ(get("/1"), 200);
    // Empties the server's record, so that the 9 counted below are the request for /0 and the 8
    // followed redirects. Page /9 is not asked for.
    server.take();
    EXPECT_EQ(get("/0"), std::nullopt);
    EXPECT_THAT(server.take(), SizeIs(9));
}

TEST_F(http_client, fails_on_what_is_no_response) {
    // In turn: nothing at all, a status line that is none, a header line that does not end within
    // 100,000 characters, and a Location of 128 characters, one more than a URL may have. Each
    // must fail after a single request and leave the socket closed.
    for (const std::string& response :
         {std::string(), std::string("<html>\r\n\r\n"), "HTTP/1.0 200 OK\r\n" + std::string(100'000, 'x'),
          "HTTP/1.0 302 Found\r\nLocation: /" + std::string(127, 'x') + "\r\n\r\n"}) {
        server.answer("/p", response);
        EXPECT_EQ(get("/p"), std::nullopt) << response.substr(0, 20);
        EXPECT_FALSE(client.fd);
        EXPECT_THAT(server.take(), SizeIs(1));
    }
    server.answer("/p", "http/1.1 200 OK\r\nA: 1");
    EXPECT_EQ(get("/p"), 200) << "the end of the connection ends the headers";
    EXPECT_EQ(httpcGetHeader(client, "A"), "1");
}

TEST_F(http_client, pauses_after_a_refused_connection) {
    EXPECT_EQ(get("127.0.0.2:81/p"), std::nullopt);
    EXPECT_EQ(client.error_text, "Connection refused");
    // The second passes on the fake clock, so the test itself does not wait.
    EXPECT_EQ(clock.elapsed(), platform::seconds(1));
}

TEST_F(http_client, sends_a_form_whole_or_not_at_all) {
    httpcPushVar(client, "a", std::string(250, 'x'));
    // "a=" with 250 x is 252 characters and "&b=" makes 255, which still goes out. With the value
    // 1 the form has 256, and then not even a part of it may reach the server. The 404 only says
    // that no page was set up.
    httpcPushVar(client, "b", "");
    EXPECT_EQ(request(http_method::post, "/p"), 404);
    EXPECT_THAT(server.take(), testing::ElementsAre(EndsWith("x&b=")));

    httpcPushVar(client, "a", std::string(250, 'x'));
    httpcPushVar(client, "b", "1");
    EXPECT_EQ(request(http_method::post, "/p"), std::nullopt);
    EXPECT_EQ(server.take(), texts{});
}

TEST_F(http_client, a_stranger_has_10_seconds_from_the_request_for_the_whole_response) {
    // The 21 bytes come one every 2 seconds. No single wait reaches 10 seconds, so only a limit on
    // the whole exchange stops this after 5 bytes.
    const fixture::slow_server stranger(clock, "127.0.0.2", 80, "HTTP/1.0 200 OK\r\n\r\nok");
    EXPECT_EQ(get("127.0.0.2/p"), std::nullopt);
    EXPECT_EQ(client.error_text, "Connection timed out");
    EXPECT_EQ(clock.elapsed(), platform::seconds(10));
    EXPECT_EQ(stranger.sent(), 5);
}

TEST(http_local_server, is_waited_for_while_it_sends) {
    const support::private_network network;
    support::fake_clock clock;
    const fixture::slow_server local(clock, "127.0.0.1", 80, "HTTP/1.0 200 OK\r\n\r\nok");
    httpc client = *httpcOpenClient("127.0.0.1", 80);
    ASSERT_TRUE(httpcInitRequest(client, http_method::get, "/p") && httpcSendRequest(client));
    EXPECT_EQ(httpcGetResponse(client, false), 200);
    EXPECT_EQ(httpcRecvResponse(client, 8), "ok");
    EXPECT_EQ(clock.elapsed(), platform::seconds(42));
}

// A client on one end of a socket pair, with the test holding the other, so no server or
// connection is needed.
struct http_socket : testing::Test {
    http_socket() {
        int ends[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        client.fd.reset(ends[0]);
        peer.reset(ends[1]);
    }
    httpc client;
    platform::unique_fd peer;
};

// The one test that waits: the kernel measures the 2 seconds.
TEST_F(http_socket, a_write_that_is_short_times_out_or_finds_no_peer_fails) {
    // Nobody reads from the peer, so 8 MiB cannot fit in the buffers. What was accepted does not
    // count: a short write is a failure.
    EXPECT_FALSE(_http_net_write(client.fd.get(), std::string(8 << 20, 'x')));
    // The buffer is still full from the write above, so even one byte times out. This has to come
    // before the peer is closed.
    EXPECT_FALSE(_http_net_write(client.fd.get(), "x"));
    EXPECT_EQ(errno, ETIMEDOUT);
    peer.reset();
    // Writing to a closed peer normally raises SIGPIPE; the call must return false instead of
    // ending the process.
    EXPECT_FALSE(_http_net_write(client.fd.get(), "x"));
}

TEST_F(http_socket, a_client_that_closes_in_mid_response_says_0) {
    _httpc_parse_headers(client, "A: 1\r\nB: 2\r\n");
    EXPECT_EQ(client.headers, (std::vector<httpc_var>{{"A", "1"}, {"B", "2"}}));

    httpcCloseClient(client);
    std::array<char, 8> received{};
    // One byte and then the end of the stream: closing sends a single 0 character and nothing
    // more.
    EXPECT_EQ(_http_net_read(peer.get(), received), 1);
    EXPECT_EQ(received[0], '0');
    EXPECT_EQ(_http_net_read(peer.get(), received), 0);
}

} // namespace
} // namespace oskel
