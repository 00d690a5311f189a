#include "sip/send.h"

#include "model/app.h"
#include "sip/retransmission.h"
#include "sip/sipmsg.h"

namespace quorin {
namespace {

// Requests may arrive faster than the network takes the answers. SIP repeats what is lost.
constexpr size_t max_queued_datagrams = 128;

} // namespace

transaction* send_request(phone& ph, sip_message request) {
    auto destination = sipmsg_get_destination(*request);
    if (!destination) {
        LOG("\t\tget destination error!\n");
        return nullptr;
    }
    return transaction_start(ph.osip, std::move(request), std::move(*destination));
}

std::string send_msg(transaction& trans, osip_message_t& message, const host_port& destination) {
    std::string bytes = cal_message_len(message);
    if (bytes.empty() || destination.host.empty())
        return {};
    phone& ph = phone_of(trans);
    msg_send(ph, bytes, destination);
    if (!is_request(message) && method_of(trans.request()) == "INVITE")
        resend_follow_response(ph, trans, message, bytes, destination);
    return bytes;
}

void send_again(sip_stack& stack, std::string_view bytes, const host_port& destination) {
    msg_send(phone_of(stack), bytes, destination);
}

std::string cal_message_len(osip_message_t& message) {
    if (has_content_type(message, "audio/telephone-event"))
        return osip_message_to_str2_route(message, gi_disable_route_field);
    return osip_message_to_str_route(message, gi_disable_route_field);
}

void msg_send(phone& ph, std::string_view bytes, const host_port& destination) {
    LOG("\n\tSending Message to %s:%d:\n%s\n", destination.host.c_str(), destination.port,
        loggable(bytes).c_str());
    app& application = app_of(ph);
    const ksock* sock = ksock_find(application.sockets, ph.sip_fd);
    if (sock && sock->send_queue.size() >= max_queued_datagrams)
        LOG("\t\tsip queue is full, message dropped!\n");
    else
        ksock_dns_sendto(application.resolver, ph.sip_fd, bytes, destination);
}

} // namespace quorin
