// Transfers, from the REFER on. However one ends, each of its calls is either ended on the wire or back with
// the user, and two seconds later the session is gone.
#pragma once

#include "model/line.h"

namespace quorin {

// As the transferor. The session takes the calls from the line. A REFER that cannot be sent fails like one
// that is refused, once the present event has been handled.
void phone_transfer(call& party, std::string_view target);
void phone_transfer_attended(call& party, call& consultation);

// The REFER alone; null on failure. `replaces` is not escaped yet.
transaction* phone_refer(call& c, std::string_view target, std::string_view replaces = {},
                         std::string_view request_target = {});

// What comes of a REFER. One that got no final response has failed.
void refer_answered(transaction& trans, bool accepted);

// As the transferee, once the INVITE of the second call is on its way.
void ct_session_begin_as_transferee(call& first, std::unique_ptr<call> second);

// The user has hung up on a transferee's first call, which is left to the session to end.
void ct_session_abandon(ct_session& session);

// The call is ending or going elsewhere: a session whose first or second call it is carries on without it.
void ct_session_part_with(call& c);

void ct_session_post(ct_session& session, ct_event event);

} // namespace quorin
