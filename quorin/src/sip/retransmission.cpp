#include "sip/retransmission.h"

#include "model/app.h"
#include "model/call_search.h"
#include "sip/call_end.h"
#include "sip/call_senders.h"
#include "sip/reinvite.h"
#include "sip/send.h"
#include "sip/sipmsg.h"
#include "stack/answered.h"

namespace quorin {
namespace {

constexpr milliseconds answer_interval{500};
constexpr seconds ringing_interval{60};
constexpr seconds ringing_margin{10}; // no 180 this close to giving the call up

message_key key_of(const osip_message_t& message) {
    return {std::string(tag_of(message.to)), std::string(tag_of(message.from)),
            std::string(cseq_text(message))};
}

// Without both tags a key would fit other calls too.
bool matches(const kept_message& kept, const message_key& key) {
    return kept.key == key && !key.to_tag.empty() && !key.from_tag.empty();
}

bool is_stale(const kept_message& kept, instant now) { return now > kept.expiry; }

// A sweep runs for every datagram, over lists that may be full, so each of its passes reads the clock once.
auto stale_now() {
    return [now = platform::now()](const kept_message& kept) { return is_stale(kept, now); };
}

template <typename Entry>
Entry& keep(klist<Entry>& list, std::unique_ptr<Entry> entry) {
    if (list.size() >= max_kept_messages)
        klist_pop_back(list);
    return klist_push(list, std::move(entry));
}

// The dialog stands, but the call ends with our BYE (RFC 3261 §13.3.1.4), as it would with the peer's. The
// entry may be gone afterwards.
void end_unacknowledged(resend_msg& entry) {
    const obj_ref<call> unconfirmed = std::exchange(entry.answered_call, {});
    if (!unconfirmed)
        return;
    LOG("\t\tno ACK for the %d, the call ends\n", entry.status);
    send_bye(leg_of(*unconfirmed));
    phone_call_ended(*unconfirmed);
}

int transport_resend(resend_msg& entry) {
    if (is_stale(entry, platform::now())) {
        LOG("\t\t\x1b[1;31mtimeout!\n\x1b[m");
        end_unacknowledged(entry);
        return KTIMER_DONE;
    }
    msg_send(phone_of(entry), entry.bytes, entry.destination);
    return KTIMER_REPEAT;
}

void rerecv_send(phone& ph, const rerecv_msg& ack) { msg_send(ph, ack.bytes, ack.destination); }

// Gives the status of the response that the ACK is for, or 0 when none is being repeated.
int end_acknowledged(phone& ph, const osip_message_t& ack) {
    LOG("\t\tis ack!\n");
    const message_key key = key_of(ack);
    const auto entry =
        klist_remove_get(ph.resend_msgs, [&](const resend_msg& kept) { return matches(kept, key); });
    if (!entry)
        return 0;
    LOG("\t\ttag & cseq matched!\n");
    return entry->status;
}

seconds ringing_life() { return std::chrono::floor<seconds>(unanswer_exp) - ringing_margin; }

// Whatever the To tag: a CANCEL has none, and a refusal may have a new one.
auto is_ringing_for(message_key key) {
    return [key = std::move(key)](const resend_msg& kept) {
        return kept.status == 180 && kept.key.from_tag == key.from_tag && kept.key.cseq == key.cseq;
    };
}

void end_ringing(phone& ph, const message_key& key) { klist_delete_ex(ph.resend_msgs, is_ringing_for(key)); }

void end_cancelled(phone& ph, const osip_message_t& cancel) {
    LOG("\t\tis Cancel!\n");
    end_ringing(ph, key_of(cancel));
}

bool acknowledge_again(phone& ph, const osip_message_t& response) {
    LOG("\t\tis invite response\n");
    LOG("\n\trerecv_list size = %d\n", static_cast<int>(ph.rerecv_msgs.size()));
    const message_key key = key_of(response);
    const rerecv_msg* ack = klist_search_ex(
        ph.rerecv_msgs, [&](const rerecv_msg& kept) { return kept.is_ack && matches(kept, key); });
    if (ack)
        rerecv_send(ph, *ack);
    return ack != nullptr;
}

bool was_answered(const phone& ph, osip_message_t& invite) {
    LOG("\t\tis invite msg!\n");
    const message_key key = key_of(invite);
    return klist_search_ex(ph.rerecv_msgs, [&](const rerecv_msg& kept) {
        return !kept.is_ack && kept.key == key && kept.bytes == osip_message_to_str(invite);
    });
}

} // namespace

void resend_follow_response(phone& ph, transaction& invite, const osip_message_t& response,
                            std::string_view bytes, const host_port& destination) {
    const int status = response.status_code;
    const bool rings = status == 180;
    if (status < 200 && !rings)
        return;

    // The transaction sends the 180 again for every repeat of the INVITE.
    message_key key = key_of(response);
    const auto is_earlier = [&](const resend_msg& kept) { return kept.key == key; };
    if (rings && klist_search_ex(ph.resend_msgs, is_earlier))
        return;
    // Not by the refusal of another copy of the INVITE, which has the same From tag and CSeq.
    if (status >= 300) {
        klist_delete_ex(ph.resend_msgs,
                        [&](const resend_msg& kept) { return kept.status == 180 && kept.invite == &invite; });
        return;
    }
    klist_delete_ex(ph.resend_msgs, is_earlier);

    LOG("\t\tthe message is INVITE\n");
    const seconds life = rings ? ringing_life() : kept_for;
    kept_message kept{std::move(key), std::string(bytes), destination, platform::now() + life};
    resend_msg& entry = keep(ph.resend_msgs, std::make_unique<resend_msg>(ph, std::move(kept), status));
    if (!rings) // our 2xx names its dialog as the peer's requests in it do
        entry.answered_call = phone_search_call_by_dialog_uas(ph, response);
    entry.invite = &invite;
    ktimer_set(timers_of(ph), rings ? ringing_interval : answer_interval, transport_resend, entry);
}

bool resend_end_unacknowledged(call& c) {
    resend_msg* answer = klist_search_ex(phone_of(c).resend_msgs,
                                         [&](const resend_msg& kept) { return kept.answered_call == &c; });
    if (answer)
        end_unacknowledged(*answer);
    return answer != nullptr;
}

void resend_ringing_anew(phone& ph, const osip_message_t& invite) {
    if (resend_msg* ringing = klist_search_ex(ph.resend_msgs, is_ringing_for(key_of(invite))))
        ringing->expiry = platform::now() + ringing_life();
}

void rerecv_keep_invite(phone& ph, osip_message_t& invite) {
    kept_message kept{key_of(invite), osip_message_to_str(invite), {}, platform::now() + kept_for};
    if (!kept.bytes.empty())
        keep(ph.rerecv_msgs,
             std::make_unique<rerecv_msg>(rerecv_msg{std::move(kept), false, request_key(invite)}));
}

bool rerecv_holds_copy_of(const phone& ph, const osip_message_t& request) {
    if (method_of(request) != "INVITE")
        return false;
    const std::string key = request_key(request);
    return klist_search_ex(ph.rerecv_msgs, [&, now = platform::now()](const rerecv_msg& kept) {
        return !kept.is_ack && !is_stale(kept, now) && copy_key(kept.request_key) == copy_key(key) &&
               kept.request_key != key;
    });
}

bool rerecv_send_ack(phone& ph, osip_message_t& ack) {
    const auto destination = sipmsg_get_destination(ack);
    std::string bytes = cal_message_len(ack);
    if (!destination || bytes.empty())
        return false;
    kept_message kept{key_of(ack), std::move(bytes), *destination, platform::now() + kept_for};
    rerecv_send(ph,
                keep(ph.rerecv_msgs, std::make_unique<rerecv_msg>(rerecv_msg{std::move(kept), true, {}})));
    return true;
}

bool transport_resend_filter(phone& ph, osip_message_t& message) {
    while (const auto stale = klist_remove_get(ph.resend_msgs, stale_now())) {
        LOG("\t\t\x1b[1;31mtransport resend timeout!\x1b[m");
        LOG("\t\t\x1b[1;31mDelete 1 resend message!\n\x1b[m");
        end_unacknowledged(*stale); // its timer may not have come round yet
    }
    if (method_of(message) == "ACK") {
        if (end_acknowledged(ph, message) == 200) {
            transport_process_ack(ph, message);
            return true; // its INVITE's transaction has ended with the 200
        }
        transport_process_refusal_ack(ph, message); // and the stack still absorbs it
    }
    if (method_of(message) == "CANCEL")
        end_cancelled(ph, message);
    return false;
}

bool transport_rerecv_filter(phone& ph, osip_message_t& message) {
    while (klist_delete_ex(ph.rerecv_msgs, stale_now())) {
        LOG("\t\tfind rerecv timeout item!\n");
        LOG("\t\t\x1b[1;31mDelete 1 message!\n\x1b[m");
    }
    if (cseq_method(message) != "INVITE")
        return false;
    return is_request(message) ? was_answered(ph, message) : acknowledge_again(ph, message);
}

} // namespace quorin
