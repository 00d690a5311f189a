/*
 * Turns registration results into messages for the display, and passes a login or logout on to
 * each alias of the line's group. The handlers give 0 in every case, so none of them refuses its
 * event and the row's next state is taken.
 */
#include "line/registration.h"

#include "model/ui.h"
#include "sip/registration.h"

namespace quorin {
namespace {

int say(line& ln, const ui_texts& texts) {
    line_ui_say(ln, texts);
    return 0;
}

} // namespace

int on_idle_lne_connect(line& ln) {
    const alias* account = get_registered_alias(group_of(ln));
    // The id follows the text directly: an i_id of 3 gives "SVRD3", and a group without a
    // registered alias gives plain "SVRD".
    return say(ln,
               {.standard = {"SVRD" + (account ? std::to_string(account->i_id) : "")}, .old_ui = {"LOGIN"}});
}

int on_idle_lne_disconnect(line& ln) { return say(ln, {.standard = {"RSIP"}, .old_ui = {"FAIL"}}); }

int on_idle_lue_logout(line& ln) {
    for (alias& account : group_of(ln).aliases)
        alias_unregister(account);
    return 0;
}

int on_logout_lue_login(line& ln) {
    for (alias& account : group_of(ln).aliases)
        alias_register(account);
    line_ui_cmd(ln, "login");
    return 0;
}

int on_idle_error_lne_connect(line& ln) { return on_idle_lne_connect(ln); }
int on_idle_error_lne_auth(line& ln) { return say(ln, {.standard = {"AUTH"}}); }
int on_idle_error_lne_reauth(line& ln) { return say(ln, {.standard = {"REAUTH"}}); }
int on_idle_error_lne_errid(line& ln) { return say(ln, {.standard = {"ERRID"}}); }

int on_dial_lne_disconnect(line& ln) {
    return say(ln, {.standard = {"RSIP", "idle", "bz"}, .old_ui = {"FAIL"}, .body = "reason: NOT LOGIN\n"});
}

int on_dial_error_lne_connect(line& ln) {
    return say(ln, {.standard = {"SVRD", "dial", "dl"}, .old_ui = {"LOGIN"}});
}

// Giving 0 is enough to let the row lead on, as to LS_REGISTRY_FAILED in mode 2.
int on_registry_fail(line&) { return 0; }
int on_hw_fail(line&) { return 0; }

} // namespace quorin
