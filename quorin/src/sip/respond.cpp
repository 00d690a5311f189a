#include "sip/respond.h"

#include "platform/text.h"
#include "stack/sdp.h"

namespace quorin {
namespace {

sip_message response_with_tag(transaction& trans, int status, std::string_view tag) {
    sip_message response = build_response_msg(trans.request(), phone_of(trans), status);
    if (response && tag_of(response->to).empty())
        set_tag(*response->to, tag);
    return response;
}

} // namespace

sip_message tagged_response(transaction& trans, int status) {
    return response_with_tag(trans, status, osip_call_id_new_random());
}

sip_message call_response(call& c, transaction& trans, int status) {
    sip_message response = c.dialog
                               ? response_with_tag(trans, status, platform::or_empty(c.dialog->local_tag))
                               : tagged_response(trans, status);
    if (response)
        set_contact_by_user(*response, phone_of(c), c.binding->user_id);
    return response;
}

bool set_sdp_body(osip_message_t& message, const sdp_message& sdp) {
    const std::string text = sdp ? sdp_to_text(*sdp) : "";
    if (!text.empty())
        set_body(message, "application/sdp", text);
    return !text.empty();
}

void respond(transaction& trans, sip_message response) {
    if (response)
        transaction_respond(trans, std::move(response));
    else
        LOG("\t\tbuild response error!\n");
}

void respond_plain(transaction& trans, int status) {
    respond(trans, build_response_msg(trans.request(), phone_of(trans), status));
}

} // namespace quorin
