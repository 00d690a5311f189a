#include "sip/callbacks.h"

#include "sip/register_responses.h"
#include "sip/send.h"
#include "sip/subscription.h"
#include "stack/message.h"

namespace quorin {
namespace {

void nict_status_2xx_received(transaction& trans, osip_message_t& response) {
    const std::string_view method = cseq_method(response);
    if (method == "REGISTER")
        register_2xx_received(trans, response);
    else if (method == "SUBSCRIBE")
        subscribe_2xx_received(trans, response);
}

void nict_status_4xx_received(transaction& trans, osip_message_t& response) {
    const std::string_view method = cseq_method(response);
    if (method == "REGISTER")
        register_4xx_received(trans, response);
    else if (method == "SUBSCRIBE")
        subscribe_4xx_received(trans, response);
}

void kill_transaction(transaction& trans) {
    LOG("\n\ttransaction killed!state = %d,type = %d,transaction = %p\n", trans.machine->state,
        trans.machine->ctx_type, static_cast<void*>(&trans));
    const std::string_view method = method_of(trans.request());
    if (method == "REGISTER")
        register_ended(trans);
    else if (method == "SUBSCRIBE")
        subscribe_ended(trans);
}

// The stack's other events go unheard: a REGISTER or a SUBSCRIBE sent to us is never answered.
constexpr std::pair<osip_message_callback_type_t, sip_message_handler> message_handlers[] = {
    {OSIP_NICT_STATUS_2XX_RECEIVED, nict_status_2xx_received},
    {OSIP_NICT_STATUS_4XX_RECEIVED, nict_status_4xx_received},
};

} // namespace

void phone_set_callback(phone& ph) {
    ph.osip.on_send = send_msg;
    ph.osip.on_kill = kill_transaction;
    for (const auto& [event, handler] : message_handlers)
        ph.osip.on_message[event] = handler;
}

} // namespace quorin
