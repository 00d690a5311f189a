// A line linked to a scripted gateway, with one call whose media is open.
#pragma once

#include <gmock/gmock.h>

#include "media/call_media.h"
#include "media/gateway_link.h"
#include "model/app.h"
#include "platform/text.h"
#include "scripted_gateway/scripted_gateway.h"
#include "support/fake_clock.h"
#include "support/scratch.h"

namespace quorin {

struct media_fixture : testing::Test {
    media_fixture() {
        ln.mg_addr = gateway.path();
        application.phone.server_addr = *parse_sockaddr_in("10.0.0.5:5060");
    }

    // After the options are set.
    call& open_call() {
        if (!ln.mg_client) {
            group_connect_mg(grp);
            wait(1001ms);
        }
        ln.current_call = std::make_unique<call>(ln);
        EXPECT_TRUE(phone_open_media(*ln.current_call));
        return *ln.current_call;
    }

    void wait(milliseconds time) {
        ksock_run(application.sockets, 0);
        clock.advance(time);
        ktimer_run(application.timers);
    }

    // The peer is at 10.0.0.9.
    static sdp_message peer_sdp(const std::string& media) {
        sdp_message sdp =
            sdp_parse("v=0\no=peer 7 7 IN IP4 10.0.0.9\ns=-\nc=IN IP4 10.0.0.9\nt=0 0\n" + media);
        EXPECT_TRUE(sdp) << media;
        return sdp;
    }

    support::scratch_root root;
    support::fake_clock clock;
    scripted_gateway gateway{root.path("/tmp/mg0"),
                             {"ulaw", "G729", "g729a", "g729", "opus", "g7231", "alaw"}};
    app application;
    group& grp = klist_push_back(application.phone.groups, std::make_unique<group>(application.phone));
    alias& account = klist_push_back(grp.aliases, std::make_unique<alias>(grp));
    line& ln = klist_push_back(grp.lines, std::make_unique<line>(grp));
};

} // namespace quorin
