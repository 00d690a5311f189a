// One datagram through the SIP library's parsers, copiers and writers, without an agent. The library tells
// the fuzzer nothing of its paths, so this target makes up for that by speed.
#include "harness/target.h"
#include "stack/message.h"
#include "stack/offer_answer.h"

namespace fuzz {
namespace {

using namespace quorin;

void answer(const sdp_message_t& offer) {
    static const codec_context codecs{{0, "PCMU/8000"}, {18, "G729/8000"}};
    sdp_clone(offer);
    if (const sdp_draft draft = draft_answer(codecs, offer); draft.sdp)
        sdp_to_text(*draft.sdp);
}

} // namespace

void run(std::string_view input) {
    const sip_message message = osip_message_parse2(input);
    if (!message)
        return;
    osip_message_to_str(*message);
    if (const sip_message copy = clone(*message))
        osip_message_to_str2_route(*copy, true);
    loggable(input);
    alert_info_of(*message);
    accepts_of(*message);
    find_header_items(*message, "Require");
    if (const sip_address target = parse_address(find_header(*message, "refer-to").value_or("")))
        to_text(*target);

    sipfrag_status(body_of(*message).value_or(""));
    if (const sdp_body offer = get_sdp(*message); offer.sdp)
        answer(*offer.sdp);
}

} // namespace fuzz
