// Hosts and routers for a test to wire together, each a network namespace.
#pragma once

#include <fcntl.h>
#include <sched.h>

#include <gtest/gtest.h>

#include "support/child.h"
#include "support/network.h"

namespace fixture {

// The process is on the node that was made or entered last.
class network_node : support::private_network {
public:
    void enter() const { ASSERT_EQ(setns(handle_.get(), CLONE_NEWNET), 0); }

    // Enters the node and runs shell commands there.
    void run(const std::string& commands) const {
        enter();
        ASSERT_EQ(support::child({"sh", "-ec", commands}).wait(), 0) << commands;
    }

    // A cable between this node's interface `name` and the other's interface "uplink". Addresses end in
    // /prefix.
    void serve(const network_node& other, const std::string& name, const std::string& own_address,
               const std::string& other_address) const {
        const std::string handle =
            "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(other.handle_.get());
        run("ip link add name " + name + " type veth peer name uplink netns " + handle);
        bring_up(name, own_address);
        other.bring_up("uplink", other_address);
    }

    void bring_up(const std::string& name, const std::string& address) const {
        run("ip address add " + address + " broadcast + dev " + name + "; ip link set dev " + name + " up");
    }

private:
    platform::unique_fd handle_{open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC)};
};

} // namespace fixture
