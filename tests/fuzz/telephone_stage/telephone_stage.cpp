/*
 * Plays scripts against one lasting telephone. Each step is tried as a shared one first and goes
 * to the target's own function only when that fails, and the output is drained in between. After
 * the last step the telephone is brought back to rest, with the settings saved at construction, so
 * that one input does not colour the next.
 */
#include "telephone_stage/telephone_stage.h"

#include <filesystem>

#include "app/start_up.h"
#include "phone/oskel_app.h"
#include "platform/syscfg.h"
#include "platform/text.h"

namespace fuzz {
namespace {

using namespace std::chrono_literals;

constexpr int max_waiting_ms = 60'000; // of one script
constexpr size_t max_keys_in_a_step = 48;

} // namespace

// The settings are read before `start()`, so they are the state that each rest returns to.
telephone_stage::telephone_stage() : stored_settings_(root.read("/etc/syscfg")) {
    web.page("/pages/oskel/main.xml", "<menu id='n' timeout='20'><item href='form.xml'>Form</item>"
                                      "<item href='text.xml'>Text</item><item>Post</item></menu>");
    web.page("/pages/oskel/form.xml",
             "<edit action='text.xml'><input id='number' charset='DTMF'>1</input><passwd id='pin'/></edit>");
    web.page("/pages/oskel/text.xml",
             "<display OnKeyPress='dial.xml' OnEnterKeyPress='%back'>Text</display>");
    web.page("/pages/oskel/dial.xml",
             "<send path='UDP:/tmp/.oskel'>D@(key)</send><exit timeout='1'>Bye</exit>");
    start();
}

// The settings file must be back in place before the SIGHUP handler runs, or the handler would
// make the script's settings known again.
void telephone_stage::come_to_rest() {
    std::filesystem::remove(root.path("/tmp/syscfg.unsaved"));
    root.write("/etc/syscfg", stored_settings_);
    oskel::browser_close_if_it_opened(*oskel::oskel->menu_browser);
    oskel::sighup_handler();
    write_fifo("\n");
    put_down();
    agent_greets();
    agent_reports({"idle", "NETUP", "dnd 0", "SVRD"});
    run_for(2s);
    if (screen() == "UNLOCKING STATE")
        press("99");

    // Drained last, because the steps above make the telephone send too, and leftovers would be
    // taken for the next input's.
    sent();
    ui.take();
    dsp.take();
    gpio.take();
    mpd.take();
    mdb.take();
    mdb.will_reply({});
    web.take_whole();
}

bool telephone_stage::perform_common(const step& next) {
    if (next.verb == "set") {
        platform::setsyscfg(platform::before(next.argument, '='), platform::after(next.argument, '='));
        oskel::sighup_handler();
    } else if (next.verb == "agent") {
        agent(next.argument);
    } else if (next.verb == "keys") {
        press(next.argument.substr(0, max_keys_in_a_step));
    } else if (next.verb == "hook") {
        move_hook(next.argument.substr(0, max_keys_in_a_step));
    } else if (next.verb == "played") {
        dsp.report_digit_played();
    } else if (next.verb == "wait") {
        // The clamp to what is left bounds the waits of a whole script: two steps of 50000 wait
        // 50000 ms and then 10000, and a third waits 0.
        run_for(platform::milliseconds(next.number(time_left_)));
        time_left_ -= next.number(time_left_);
    } else {
        return false;
    }
    return true;
}

void telephone_stage::play(std::string_view script, own_steps perform) {
    time_left_ = max_waiting_ms;
    for (const step& next : steps_of(script)) {
        if (!perform_common(next))
            perform(*this, next);
        sent();
    }
    come_to_rest();
}

} // namespace fuzz
