#include "sip/callbacks.h"

#include "sip/call_events.h"
#include "sip/call_senders.h"
#include "sip/ct_session.h"
#include "sip/incoming_invite.h"
#include "sip/invite_responses.h"
#include "sip/other_requests.h"
#include "sip/register_responses.h"
#include "sip/send.h"
#include "sip/subscription.h"
#include "sip/understanding.h"
#include "stack/message.h"

namespace quorin {
namespace {

void nict_status_2xx_received(transaction& trans, osip_message_t& response) {
    const std::string_view method = cseq_method(response);
    if (method == "REGISTER")
        register_2xx_received(trans, response);
    else if (method == "SUBSCRIBE")
        subscribe_2xx_received(trans, response);
    else if (method == "REFER")
        refer_answered(trans, true);
}

void nict_status_4xx_received(transaction& trans, osip_message_t& response) {
    const std::string_view method = cseq_method(response);
    if (method == "REGISTER")
        register_4xx_received(trans, response);
    else if (method == "SUBSCRIBE")
        subscribe_4xx_received(trans, response);
    else if (method == "REFER")
        refer_answered(trans, false);
    else if (method == "BYE")
        bye_4xx_received(trans, response);
}

void nict_status_err_received(transaction& trans, osip_message_t& response) {
    if (cseq_method(response) == "REFER")
        refer_answered(trans, false);
}

void kill_transaction(transaction& trans) {
    LOG("\n\ttransaction killed!state = %d,type = %d,transaction = %p\n", trans.machine->state,
        trans.machine->ctx_type, static_cast<void*>(&trans));
    const std::string_view method = method_of(trans.request());
    if (method == "REGISTER")
        register_ended(trans);
    else if (method == "SUBSCRIBE")
        subscribe_ended(trans);
    else if (method == "INVITE")
        invite_ended(trans);
    else if (method == "REFER" && trans.is_client())
        refer_answered(trans, false);
}

bool is_always_answered(const osip_message_t& /*request*/) { return true; }

// A request that its handler would answer is refused first when it cannot be understood.
template <sip_message_handler handler, bool (*is_answered)(const osip_message_t&) = is_always_answered>
void when_understood(transaction& trans, osip_message_t& request) {
    if (!is_answered(request) || !refuse_not_understood(trans, request))
        handler(trans, request);
}

// The stack's other events go unheard: a REGISTER or a SUBSCRIBE sent to us is never answered.
constexpr std::pair<osip_message_callback_type_t, sip_message_handler> message_handlers[] = {
    {OSIP_NICT_STATUS_2XX_RECEIVED, nict_status_2xx_received},
    {OSIP_NICT_STATUS_4XX_RECEIVED, nict_status_4xx_received},
    {OSIP_NICT_STATUS_5XX_RECEIVED, nict_status_err_received},
    {OSIP_NICT_STATUS_6XX_RECEIVED, nict_status_err_received},
    {OSIP_ICT_STATUS_1XX_RECEIVED, ict_status_1xx_received},
    {OSIP_ICT_STATUS_2XX_RECEIVED, ict_status_2xx_received},
    {OSIP_ICT_STATUS_3XX_RECEIVED, ict_status_3xx_received},
    {OSIP_ICT_STATUS_4XX_RECEIVED, ict_status_4xx_received},
    {OSIP_ICT_STATUS_5XX_RECEIVED, ict_status_err_received},
    {OSIP_ICT_STATUS_6XX_RECEIVED, ict_status_err_received},
    {OSIP_IST_INVITE_RECEIVED, when_understood<ist_invite_received>},
    {OSIP_NIST_CANCEL_RECEIVED, when_understood<nist_cancel_received>},
    {OSIP_NIST_BYE_RECEIVED, when_understood<nist_bye_received>},
    {OSIP_NIST_INFO_RECEIVED, when_understood<nist_info_received>},
    {OSIP_NIST_OPTIONS_RECEIVED, when_understood<nist_options_received>},
    {OSIP_NIST_NOTIFY_RECEIVED, when_understood<nist_notify_received, nist_notify_is_answered>},
    {OSIP_NIST_UNKNOWN_REQUEST_RECEIVED,
     when_understood<nist_unknown_request_received, nist_unknown_is_answered>},
};

} // namespace

void phone_set_callback(phone& ph) {
    ph.osip.on_send = send_msg;
    ph.osip.on_repeat = send_again;
    ph.osip.on_kill = kill_transaction;
    for (const auto& [event, handler] : message_handlers)
        ph.osip.on_message[event] = handler;
}

} // namespace quorin
