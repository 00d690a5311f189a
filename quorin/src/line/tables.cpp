#include "line/tables.h"

#include "line/registration.h"
#include "model/ui.h"

namespace quorin {
namespace {

// clang-format off
constexpr state_op<line> idle_state_op_array[] = {
    {LNE_DISCONNECT,    on_idle_lne_disconnect, LS_IDLE_ERROR},
    {LNE_CONNECT,       on_idle_lne_connect,    LS_IDLE},
    {LUE_LOGOUT,        on_idle_lue_logout,     LS_LOGOUT},
    {LNE_REGISTRY_FAIL, on_registry_fail,       LS_REGISTRY_FAILED},
    {LUE_HW_FAIL,       on_hw_fail,             LS_HW_FAIL},
};

constexpr state_op<line> idle_error_state_op_array[] = {
    {LNE_CONNECT,       on_idle_error_lne_connect, LS_IDLE},
    {LNE_AUTH,          on_idle_error_lne_auth,    LS_IDLE_ERROR},
    {LNE_REAUTH,        on_idle_error_lne_reauth,  LS_IDLE_ERROR},
    {LNE_ERRID,         on_idle_error_lne_errid,   LS_IDLE_ERROR},
    {LNE_REGISTRY_FAIL, on_registry_fail,          LS_REGISTRY_FAILED},
    {LUE_HW_FAIL,       on_hw_fail,                LS_HW_FAIL},
};

constexpr state_op<line> dial_state_op_array[] = {
    {LNE_DISCONNECT, on_dial_lne_disconnect, LS_DIAL_ERROR},
};

constexpr state_op<line> dial_error_state_op_array[] = {
    {LNE_CONNECT, on_dial_error_lne_connect, LS_DIAL},
};

constexpr state_op<line> logout_state_op_array[] = {
    {LUE_LOGIN, on_logout_lue_login, LS_IDLE_ERROR},
};

constexpr state_op<line> hw_fail_state_op_array[] = {
    {LUE_HW_OK, on_hw_fail, LS_IDLE},
};

constexpr state_entry<line> default_line_state_entry[] = {
    {LS_IDLE,       idle_state_op_array},
    {LS_IDLE_ERROR, idle_error_state_op_array},
    {LS_DIAL,       dial_state_op_array},
    {LS_DIAL_ERROR, dial_error_state_op_array},
    {LS_LOGOUT,     logout_state_op_array},
    {LS_HW_FAIL,    hw_fail_state_op_array},
};
// clang-format on

constexpr state_handle<line> default_line_state_handle{default_line_state_entry, line_send_state};

} // namespace

const state_handle<line>& line_state_handle_for(int /*mode*/) { return default_line_state_handle; }

} // namespace quorin
