#include "sip/understanding.h"

#include <algorithm>

#include "platform/text.h"
#include "sip/reinvite.h"
#include "sip/respond.h"
#include "sip/retransmission.h"

namespace quorin {
namespace {

constexpr std::string_view offer_type = "application/sdp";

std::string unsupported_tags(const osip_message_t& request) {
    std::string unknown;
    for (const std::string_view tag : find_header_items(request, "Require")) {
        const auto is_tag = [tag](std::string_view known) { return platform::equals_nocase(tag, known); };
        if (!std::ranges::any_of(supported_option_tags, is_tag))
            unknown.append(unknown.empty() ? "" : ", ").append(tag);
    }
    return unknown;
}

// Where an offer could be. A multipart body passes when one of its parts is SDP.
bool has_unreadable_offer(const osip_message_t& request) {
    return method_of(request) == "INVITE" && request.bodies.nb_elt > 0 && !body_of_type(request, offer_type);
}

// A forking proxy may send us the same request by two ways; only the first is taken (RFC 3261, section
// 8.2.2.2). A request that has our tag is within a dialog, where the CSeq tells repeats apart.
bool is_merged(transaction& trans, const osip_message_t& request) {
    return tag_of(request.to).empty() &&
           (transaction_has_copy(trans) || rerecv_holds_copy_of(phone_of(trans), request));
}

void refuse(transaction& trans, int status, std::string_view header = {}, std::string_view value = {}) {
    LOG("\t\trequest not understood, refused with %d!\n", status);
    sip_message response = tagged_response(trans, status);
    if (response && !header.empty())
        add_header(*response, header, value);
    respond(trans, std::move(response));
    // One in another version belongs to no dialog, whatever its tags, so none of ours waits for its ACK.
    if (method_of(trans.request()) == "INVITE" && is_sip_2_0(trans.request()))
        reinvite_refused(trans);
}

} // namespace

bool refuse_not_understood(transaction& trans, const osip_message_t& request) {
    if (!is_sip_2_0(request)) {
        refuse(trans, 505);
        return true;
    }
    if (trans.has_bad_length) {
        refuse(trans, 400);
        return true;
    }
    if (is_merged(trans, request)) {
        refuse(trans, 482);
        return true;
    }
    // A CANCEL may carry no Require (RFC 3261, section 9.1), and one that it carries still cancels.
    if (const std::string unknown = method_of(request) == "CANCEL" ? "" : unsupported_tags(request);
        !unknown.empty()) {
        refuse(trans, 420, "Unsupported", unknown);
        return true;
    }
    if (has_unreadable_offer(request)) {
        refuse(trans, 415, "Accept", offer_type);
        return true;
    }
    return false;
}

} // namespace quorin
