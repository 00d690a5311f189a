// A transfer session: it ties the calls of a transfer together until the outcome is known, and then ends
// those that are left over.
#pragma once

#include "model/call.h"

namespace quorin {

enum ct_role {
    CT_TRANSFEROR = 0, // this side sent the REFER
    CT_TRANSFEREE = 1, // this side received it, and calls the target
};

enum ct_state {
    CTS_RELEASED = 1,
    CTS_WAITING_REFER_RESPONSE = 2,
    CTS_WAITING_NOTIFY = 3,
    CTS_REMOTE_RINGING = 5,
    CTS_CONNECTING = 6,
};

enum ct_event {
    CTE_REFER_SUCCESS = 0,
    CTE_REFER_FAILED = 1,
    CTE_REMOTE_RINGING = 2,
    CTE_REMOTE_BUSY = 3,
    CTE_REMOTE_ANSWER = 4,
    CTE_FIRST_CALL_END = 5,
    CTE_SECOND_CALL_END = 6,
    CTE_NOTIFY_SUCCESS = 7,
    CTE_NOTIFY_FAILED = 8,
};

// Owned by its line.
struct ct_session : obj_head {
    static constexpr const char* type = "ct_session";
    using state_id = ct_state;
    using event_id = ct_event;
    ct_session(obj_head& ln, ct_role as)
        : obj_head(type, &ln), role(as),
          state(as == CT_TRANSFEROR ? CTS_WAITING_REFER_RESPONSE : CTS_CONNECTING) {}

    ct_role role;
    ct_state state;
    obj_ref<call> first_call;  // the REFER travelled in its dialog
    obj_ref<call> second_call; // to the target; a blind transferor has none
    obj_ref<transaction> refer_trans;

    // Owns both, except that a transferee's first call stays with the line until the target has answered.
    klist<call> calls;
};

} // namespace quorin
