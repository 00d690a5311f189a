// The messages of an INVITE's exchange that the transport remembers beyond their transaction.
#pragma once

#include "core/address.h"
#include "core/ktimer.h"
#include "stack/transaction.h"

namespace quorin {

struct call;

// What ties an INVITE, its responses and its ACK together.
struct message_key {
    std::string to_tag;
    std::string from_tag;
    std::string cseq;
    bool operator==(const message_key&) const = default;
};

struct kept_message {
    message_key key;
    std::string bytes;
    host_port destination;
    instant expiry;
};

// A 2xx or a 180 that is sent again until the caller shows that it has arrived.
struct resend_msg : obj_head, kept_message {
    static constexpr const char* type = "resend_msg";
    resend_msg(obj_head& owning_phone, kept_message message, int response_status)
        : obj_head(type, &owning_phone), kept_message(std::move(message)), status(response_status) {}

    int status;
    obj_ref<call> answered_call; // by a 2xx; it ends if nobody acknowledges the 2xx
    obj_ref<transaction> invite; // whose final response ends the repeats of its 180
};

// An INVITE that was answered, whose repeats are dropped, or an ACK, which answers the repeats of its 2xx.
struct rerecv_msg : kept_message {
    bool is_ack;
    std::string request_key; // of the INVITE, which a copy of it by another way shares only in part
};

} // namespace quorin
