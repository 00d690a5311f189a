// Whole telephones, each both programs and a simulator, on one real Kamailio. Tests touch only hooks and
// keys.
#pragma once

#include "desk/phone.h"
#include "support/network.h"
#include "support/peers.h"

namespace office {

struct person {
    std::string number;
    std::string name; // known to the phonebooks only
    int voice;        // Hz
};

inline const person alice{"101", "Alice", 440};
inline const person bob{"102", "Bob", 700};
inline const person carol{"103", "Carol", 1100};

// The settings of account `index` with this number.
std::string account(int index, const std::string& number);

// An ARM telephone runs under qemu, and needs "scripts/build arm" first.
enum class processor { host, arm };

struct telephone : desk::phone {
    explicit telephone(const person& user) : telephone(user, account(0, user.number)) {}
    // `files` go beside the settings and the phonebook, by built-in path.
    telephone(const person& user, const std::string& settings, processor kind = processor::host,
              const std::map<std::string, std::string>& files = {});

    // Waits until quorin, newly started, has registered and reached its gateway.
    void wait_until_ready();

    // Waits for the idle screen with the owner's title, and for the gateway to have no channel left.
    void expect_idle();

    // Waits for the dial tone first.
    void dial_number(const std::string& number);

    // Lifts the handset once it rings and shows the name.
    void answer(const std::string& caller);

    // Through the menu.
    void switch_on_do_not_disturb();

    person owner;
};

void expect_conversation(telephone& one, telephone& other);

// From both handsets down to a conversation.
void call(telephone& caller, telephone& callee);

struct fixture : testing::Test {
    fixture();

    support::private_network network;
    support::kamailio server;
};

} // namespace office
