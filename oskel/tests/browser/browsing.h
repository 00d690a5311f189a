// A browser as the phone creates it, between a scripted web server and a scripted UI server.
#pragma once

#include <gmock/gmock.h>

#include "browser/browser.h"
#include "fixture/ui_server.h"
#include "fixture/web_server.h"
#include "support/network.h"

namespace oskel {

using fixture::texts;

constexpr const char* esc_key = "B";
constexpr const char* enter_key = "S";
constexpr const char* menu_key = "M";

struct browsing : testing::Test, fixture::world {
    browsing() { browser_filter_exit(b); }

    // Pages live in /p.
    void page(const std::string& name, const std::string& elements) {
        web.page("/p/" + name + ".xml", elements);
    }

    // A page that displays its own name.
    void landing(const std::string& name) { page(name, "<display>" + name + "</display>"); }

    // Opens /p/main.xml with these elements, and returns what is sent to the screen.
    texts show(const std::string& elements) {
        page("main", elements);
        EXPECT_TRUE(browser_show(b, "127.0.0.1:80/p/main"));
        return ui.take();
    }

    // The same, for a page that is only the starting point.
    void start_at(const std::string& elements) {
        show(elements);
        web.take();
    }

    texts press(std::string_view keys) {
        ui.press(keys);
        return ui.take();
    }

    texts enter(std::string_view input) {
        ui.send('I', input);
        return ui.take();
    }

    texts wait(int count) {
        run_for(seconds(count));
        return ui.take();
    }

    bool is_closed() { return ui.connections().empty() && !b.visible; }

    support::private_network network;
    fixture::web_server web;
    fixture::ui_server ui;
    std::unique_ptr<browser> owner = browser_create("127.0.0.1", 80);
    browser& b = *owner;
};

inline std::string repeated(const std::string& text, int count) {
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

// What the code writes on standard error.
inline std::string log_of(const std::function<void()>& code) {
    testing::internal::CaptureStderr();
    code();
    return testing::internal::GetCapturedStderr();
}

} // namespace oskel
