#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>

#include "office.h"
#include "platform/text.h"

namespace office {
namespace {

namespace fs = std::filesystem;
using testing::IsEmpty;
using testing::IsSupersetOf;

// What each process started meanwhile makes is open to everybody, unless its maker says otherwise.
struct umask_000 {
    umask_000() = default;
    ~umask_000() { umask(before); }
    umask_000(const umask_000&) = delete;

    mode_t before = umask(0);
};

// The sockets and FIFOs under the telephone's root, by path inside it, with their modes.
std::map<std::string, mode_t> sockets_and_fifos(const telephone& phone) {
    const std::string root = phone.root().path();
    std::map<std::string, mode_t> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        if (lstat(entry.path().c_str(), &status) == 0 &&
            (S_ISSOCK(status.st_mode) || S_ISFIFO(status.st_mode)))
            found[entry.path().string().substr(root.size())] = status.st_mode & 0777;
    }
    return found;
}

using local_users = fixture;

// Another user who could send the agent "hd", or the telephone a caller, would answer and fake calls.
TEST_F(local_users, can_reach_no_socket_or_fifo_of_a_telephone_started_under_umask_000) {
    std::optional<telephone> a;
    {
        const umask_000 open_to_all;
        a.emplace(alice);
    }
    a->wait_until_ready();

    const auto found = sockets_and_fifos(*a);
    std::vector<std::string> names, open_to_others;
    for (const auto& [path, mode] : found) {
        names.push_back(path);
        if (mode & (S_IRWXG | S_IRWXO))
            open_to_others.push_back(platform::format("%s %03o", path.c_str(), mode));
    }
    EXPECT_THAT(names, IsSupersetOf({"/tmp/.oskel", "/tmp/.oskel0", "/tmp/.oskel_cli0", "/tmp/.mg_cli0",
                                     "/etc/ipin", "/tmp/mpdctl"}));
    EXPECT_THAT(open_to_others, IsEmpty());
}

} // namespace
} // namespace office
