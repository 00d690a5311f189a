#include "sip/transport.h"

#include <regex.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"
#include "sip/call_details.h"
#include "sip/disguise.h"
#include "sip/nat.h"
#include "sip/retransmission.h"
#include "stack/message.h"

namespace quorin {
namespace {

using platform::as_sockaddr;

constexpr std::string_view gs_spam_pattern =
    "486 *[Dd][Oo] *[Nn][Oo][Tt] "
    "*[Dd][Ii][Ss][Tt][Uu][Rr][Bb].*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt].*RTC/1.2"
    ".*[Ss][Ee][Rr][Vv][Ee][Rr].*SJLabs-SJPhone/1.0|"
    "[Cc][Aa][Nn][Cc][Ee][Ll].*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt].*RTC/1.2"
    ".*[Ss][Ee][Rr][Vv][Ee][Rr].*SJLabs-SJPhone/1.0|"
    "[Bb][Yy][Ee].*[Uu][Ss][Ee][Rr]-[Aa][Gg][Ee][Nn][Tt].*RTC/1.2";

regex_t gt_regex;
bool gt_regex_compiled = false;

bool transport_spam_filter(std::string_view text) {
    if (!gi_spam_filter) {
        LOG("\t\tno need to check spam!\n");
        return false;
    }
    if (regexec(&gt_regex, std::string(text).c_str(), 0, nullptr, 0) != 0)
        return false;
    LOG("\t\tmsg match spam pattern!\n");
    return true;
}

// The relay's outcome as a socket call would give it.
ssize_t socket_result(const relay& tunnel, std::optional<size_t> size) {
    errno = relay_get_last_error(tunnel);
    return size ? static_cast<ssize_t>(*size) : -1;
}

ssize_t send_datagram(ksock& sock, send_buf& queued) {
    phone& ph = phone_of(sock);
    const auto& destination = reinterpret_cast<const sockaddr_in&>(queued.address);
    if (ph.relay)
        return socket_result(*ph.relay, relay_sendto(*ph.relay, queued.data, MSG_DONTWAIT, destination));
    transport_encipher(ph, queued.data);
    return TEMP_FAILURE_RETRY(sendto(sock.fd.get(), queued.data.data(), queued.data.size(), 0,
                                     as_sockaddr(destination), sizeof destination));
}

// Into gs_buffer.
ssize_t receive_datagram(ksock& sock, sockaddr_in& source) {
    if (auto& tunnel = phone_of(sock).relay)
        return socket_result(*tunnel, relay_recvfrom(*tunnel, gs_buffer, MSG_DONTWAIT, &source));
    socklen_t length = sizeof source;
    return TEMP_FAILURE_RETRY(recvfrom(sock.fd.get(), gs_buffer.data(), gs_buffer.size(), MSG_DONTWAIT,
                                       as_sockaddr(source), &length));
}

// Telephones of earlier builds send the four bytes of an RFC 2833 event in an INFO only up to their first
// NUL, under a Content-Length of 4. Such an INFO is still taken, without its body; no other request is.
bool has_untrusted_length(const osip_message_t& message, content_length_fit fit) {
    const bool is_short_event =
        method_of(message) == "INFO" && has_content_type(message, telephone_event_type);
    return fit == content_length_fit::malformed ||
           (fit == content_length_fit::beyond_datagram && !is_short_event);
}

} // namespace

void transport_send(ksock& sock) {
    const ssize_t sent = send_datagram(sock, *klist_pop(sock.send_queue));
    if (sent < 0) {
        if (errno != EAGAIN)
            LOG("\n\tsend error:%s\n", strerror(errno));
        return;
    }
    LOG("\n\tsend %d bytes\n", static_cast<int>(sent));
    if (!gi_is_stun)
        phone_keepalive(phone_of(sock));
}

void transport_recv(ksock& sock) {
    sockaddr_in source{};
    const ssize_t size = receive_datagram(sock, source);
    if (size < 0) {
        if (errno != EAGAIN)
            LOG("\n\trecv error:%s\n", strerror(errno));
        return;
    }
    LOG("\n\trecv %d bytes from:%s:%d\n", static_cast<int>(size), dotted(source.sin_addr).c_str(),
        ntohs(source.sin_port));
    phone& ph = phone_of(sock);
    if (const auto datagram = transport_decipher(ph, std::span(gs_buffer).first(static_cast<size_t>(size))))
        transport_handle(ph, *datagram, source);
}

void transport_error(ksock&) {}

void transport_handle(phone& ph, std::string_view datagram, const sockaddr_in& source) {
    const std::string_view text = platform::before(datagram, '\0');
    if (transport_spam_filter(text)) {
        LOG("\t\tmessage filtered by spam filter!\n");
        return;
    }
    phone_keepalive(ph);
    if (transport_stun_filter(ph, datagram)) {
        LOG("\t\trecv stun msg filtered!\n");
        return;
    }

    LOG("\n\tRAW packet=\n%s\n", loggable(text).c_str());
    auto [message, length_fit] = osip_datagram_parse(datagram);
    if (!message)
        return;
    const bool has_bad_length = has_untrusted_length(*message, length_fit);
    if (has_bad_length && (!is_request(*message) || method_of(*message) == "ACK")) {
        // A response must be discarded (RFC 3261, section 18.3), and nothing answers an ACK.
        LOG("\t\tbad content length, message dropped!\n");
        return;
    }
    if (is_request(*message))
        via_set_received(*message, source);
    // One in another version is refused and must change nothing on its way; its ACK only ends the repeats of
    // that refusal.
    if (has_bad_length || (is_request(*message) && !is_sip_2_0(*message)))
        transaction_receive(ph.osip, std::move(message), parsed_size(text), has_bad_length);
    else if (transport_resend_filter(ph, *message))
        LOG("\t\tresend message filtered!\n");
    else if (transport_rerecv_filter(ph, *message))
        LOG("\t\trerecv message filtered!\n");
    else
        transaction_receive(ph.osip, std::move(message), parsed_size(text));
}

void transport_start_spam_filter() {
    // Anchored, it takes one pass over a datagram instead of one from each place where a match might begin.
    const std::string pattern = "^.*(" + std::string(gs_spam_pattern) + ")";
    if (std::exchange(gt_regex_compiled, false))
        regfree(&gt_regex); // of an agent that started before in the same process
    if (!gi_spam_filter)
        return;
    gt_regex_compiled = regcomp(&gt_regex, pattern.c_str(), REG_EXTENDED | REG_NOSUB) == 0;
    if (!gt_regex_compiled) {
        LOG("\t\tcompile spam pattern error");
        gi_spam_filter = false;
    }
}

} // namespace quorin
