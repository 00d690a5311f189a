// HTTP responses and menu pages, through a fresh browser. Both the local web server and a foreign one,
// 127.0.0.2, serve /p/0.xml to /p/3.xml. The browser opens the first, and then the user's steps follow.
//
//     @page 0       the body is that page, after a "200 OK" and the XML declaration
//     @response 1   the body is the whole response for that page
//     @keys dS      key presses, in the UI server's codes
//     @frame C1     the UI server's frame of type C with the payload "1"
//     @wait 5       seconds pass
#include <fcntl.h>
#include <sys/un.h>

#include "browser/browser.h"
#include "fixture/ui_server.h"
#include "fixture/web_server.h"
#include "harness/target.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "support/network.h"

namespace fuzz {
namespace {

constexpr int last_page = 3;
constexpr int max_waiting_seconds = 60; // of one step
constexpr size_t max_keys_in_a_step = 16;

struct site : fixture::world {
    site() { root.write("/etc/ipin", ""); }

    fixture::web_server local;
    fixture::web_server foreign{"127.0.0.2"};
    fixture::ui_server ui;
};

std::string page_path(int number) { return platform::format("/p/%d.xml", number); }

void publish(fixture::web_server& server, const std::vector<step>& steps) {
    server.take_whole();
    for (int number = 0; number <= last_page; ++number)
        server.page(page_path(number), "<display>empty</display>");
    for (const step& next : steps) {
        if (next.verb == "page")
            server.page(page_path(next.number(last_page)), std::string(next.body));
        else if (next.verb == "response")
            server.answer(page_path(next.number(last_page)), std::string(next.body));
    }
}

void perform(site& web, const step& next) {
    const auto send = [&](char type, std::string_view payload) {
        if (!web.ui.connections().empty())
            web.ui.send(type, payload);
    };
    if (next.verb == "keys") {
        for (const char key : next.argument.substr(0, max_keys_in_a_step))
            send('K', {&key, 1});
    } else if (next.verb == "frame" && !next.argument.empty()) {
        send(next.argument.front(), next.argument.substr(1));
    } else if (next.verb == "wait") {
        web.run_for(platform::seconds(next.number(max_waiting_seconds)));
    }
}

// A local page is trusted to name any file or socket, and the fuzzer's are not to reach the machine's.
bool refuse_outside_root(std::string_view path) {
    if (path.starts_with(platform::phone_path("/")) && path.find("..") == std::string_view::npos)
        return false;
    errno = EACCES;
    return true;
}

} // namespace

extern "C" int __real_open(const char* path, int flags, mode_t mode);
extern "C" int __wrap_open(const char* path, int flags, mode_t mode) {
    return (flags & O_ACCMODE) != O_RDONLY && refuse_outside_root(path) ? -1 : __real_open(path, flags, mode);
}

extern "C" int __real_connect(int fd, const sockaddr_un* address, socklen_t length);
extern "C" int __wrap_connect(int fd, const sockaddr_un* address, socklen_t length) {
    return address->sun_family == AF_UNIX && refuse_outside_root(address->sun_path)
               ? -1
               : __real_connect(fd, address, length);
}

void run(std::string_view input) {
    site& web = lasting<site>();
    const std::vector<step> steps = steps_of(input);
    publish(web.local, steps);
    publish(web.foreign, steps);

    auto browser = oskel::browser_create("127.0.0.1", 80);
    oskel::browser_filter_exit(*browser);
    oskel::browser_show(*browser, "127.0.0.1:80/p/0");
    for (const step& next : steps)
        perform(web, next);
    browser.reset();
    web.ui.take();
}

} // namespace fuzz
