// SIP transactions. The library runs each transaction's state machine; which transactions exist, which one is
// due and when each ends is kept here. The library would walk all of them several times in every turn,
// ignores our T1 and T2, and lets some of them live for ever.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <optional>

#include "core/address.h"
#include "core/ktimer.h"
#include "stack/answered.h"
#include "stack/osip.h"

namespace quorin {

inline milliseconds retransmit_t1{500};
inline milliseconds retransmit_t2{4000};
inline milliseconds invite_ts_exp{32'000};     // timer B
inline milliseconds non_invite_ts_exp{32'000}; // timer F

// Each value above 0 replaces its setting.
void set_osip_timer_value(int t1_ms, int t2_ms, int non_invite_ms, int invite_ms);

// How long a transaction without a final response lasts once nobody holds it.
constexpr seconds abandoned_transaction_life{32};

// A transaction takes some 15 KiB beside its request, and a stranger can open any number. Once it has sent
// its final response, or once nobody holds it unanswered, it goes and leaves behind only what answers a
// repeat of its request. Beyond either limit the oldest ones that nobody holds end early; at worst a repeat
// of such a request is then handled afresh.
constexpr size_t max_server_transactions = 1024;
constexpr size_t max_server_request_bytes = 4 * 1024 * 1024;

// Every obj_ref to a transaction is empty once it has ended.
struct transaction : obj_head {
    static constexpr const char* type = "transaction";
    explicit transaction(obj_head& stack) : obj_head(type, &stack) {}

    osip_message_t& request() const { return *opened_with; }
    osip_message_t* last_response() const { return machine->last_response; }
    bool is_client() const { return machine->ctx_type == ICT || machine->ctx_type == NICT; }

    host_port destination;        // of a client transaction's requests
    obj_head* sent_for = nullptr; // a lasting record that the sender wants to find again
    int final_status = 0;         // of the final response, from when it is received or queued; 0 until then
    bool has_bad_length = false;  // a server transaction whose request's Content-Length cannot be trusted

    // The rest is the stack's own.
    c_owner<osip_transaction_t, osip_transaction_free2> machine;
    osip_message_t* opened_with = nullptr;
    size_t request_bytes = 0; // of a server transaction
    std::string final_bytes;  // of a server transaction's final response, as they went out
    host_port final_destination;
    sip_message cancel; // of a client INVITE that has had no response yet
    uint64_t serial = 0;
    int holders = 0;
    bool handed_over = false;
    milliseconds repeat_interval{};
    std::optional<instant> repeat_at;  // timer A, E or G
    std::optional<instant> expires_at; // timer B, D, F, H, I, J or K
    std::optional<instant> give_up_at; // while abandoned
    std::optional<instant> wakes_at;   // the first of the three
};

// A reference that lets its transaction wait for a final response for as long as that takes, as a ringing
// call's INVITE must. Letting go abandons the transaction.
class transaction_hold {
public:
    transaction_hold() = default;
    transaction_hold(const transaction_hold&) = delete;
    ~transaction_hold() { reset(); }

    void reset(transaction* held = nullptr);

    transaction* get() const { return ref_.get(); }
    transaction* operator->() const { return get(); }
    transaction& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const transaction* other) const { return get() == other; }

private:
    obj_ref<transaction> ref_;
};

using sip_message_handler = void (*)(transaction&, osip_message_t&);

// Handlers run only inside osip_transaction_loop and osip_timers_execute, one after the other.
struct sip_stack : obj_head {
    static constexpr const char* type = "sip_stack";
    explicit sip_stack(obj_head* owned_by);

    // Puts a message on the wire and gives the bytes that went; none is a failure, which ends the
    // transaction.
    std::string (*on_send)(transaction&, osip_message_t&, const host_port& destination) = nullptr;
    // Sends those of a final response again, for a repeat of the request that its transaction has left
    // behind: to where they went the first time.
    void (*on_repeat)(sip_stack&, std::string_view bytes, const host_port& destination) = nullptr;
    // The end of a transaction that was not handed over. References to it still hold during the call.
    void (*on_kill)(transaction&) = nullptr;
    // By the library's event numbers: OSIP_IST_INVITE_RECEIVED and so on.
    std::array<sip_message_handler, OSIP_MESSAGE_CALLBACK_COUNT> on_message{};

    // The rest is the stack's own.
    struct event {
        obj_ref<transaction> target;
        type_t type;
        sip_message message;
    };
    c_owner<osip_t, osip_release> library;
    uint64_t last_serial = 0;
    size_t server_request_bytes = 0;
    std::multimap<std::string_view, std::unique_ptr<transaction>> by_call_id;
    std::map<uint64_t, transaction*> servers;                      // oldest first
    std::map<std::pair<instant, uint64_t>, transaction*> schedule; // by wakes_at
    std::deque<event> events;
    klist<transaction> dead_transactions;
    answered_requests answered;
};

// Opens a client transaction; the request goes out in the next osip_transaction_loop. Null on failure.
transaction* transaction_start(sip_stack& stack, sip_message request, host_port destination);

// Queues a response of a server transaction. One that comes after its final response is dropped.
void transaction_respond(transaction& server, sip_message response);

// Queues a received message for its transaction, opening one for a new request. `bytes` is the memory that
// the message takes. A new request that `has_bad_length` opens a transaction that says so.
void transaction_receive(sip_stack& stack, sip_message message, size_t bytes, bool has_bad_length = false);

// Whether another server transaction, running or left as its answer, has the method, Call-ID, CSeq number and
// From tag of this one's request, which is then another copy of that request.
bool transaction_has_copy(transaction& server);

// Cancels a client INVITE (RFC 3261 §9.1). The CANCEL goes at once when a provisional response has come, or
// else when one comes; none goes for an INVITE that has a final response, or that ends without any response.
void transaction_cancel(transaction& invite, sip_message cancel);

// For a handler that is done with its transaction: nothing more is sent or reported for it, not even a queued
// response or its end.
void transaction_hand_over(transaction& done);

// Runs the queued events, and those that they queue, until none is left.
void osip_transaction_loop(sip_stack& stack);

// Milliseconds until the stack has something to do, or -1 when it has nothing.
int osip_timers_gettimeout(const sip_stack& stack);

void osip_timers_execute(sip_stack& stack);

// Frees the oldest finished transaction.
void phone_trans_remove(sip_stack& stack);

} // namespace quorin
