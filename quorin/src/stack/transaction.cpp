/*
 * Drives the library's SIP state machines, each paired with a transaction that the stack owns and
 * finds by Call-ID. Requests, responses and received messages become events in a queue;
 * osip_transaction_loop feeds them to the machines, which call back to send a message or report
 * one. osip_timers_execute runs that loop and then the deadlines that have passed, and
 * osip_timers_gettimeout tells how long to wait for the next. An ended transaction moves to a list
 * of dead ones until phone_trans_remove drops it. A server transaction that only has to answer
 * repeats shrinks to a record in `answered`, which later requests are checked against.
 */
#include "stack/transaction.h"

#include <malloc.h>

#include <algorithm>

#include "platform/text.h"
#include "stack/allocator.h"
#include "stack/message.h"
#include "stack/transaction_timers.h"

namespace quorin {
namespace {

using platform::or_empty;

sip_stack& stack_of(transaction& trans) { return obj_parent<sip_stack>(trans); }

// Relies on the back pointer that adopt sets, so a machine must be adopted before it gets its
// first event.
transaction& transaction_of(osip_transaction_t* machine) {
    return *static_cast<transaction*>(osip_transaction_get_your_instance(machine));
}

// What the library calls.

// A response goes where our own rule says, not where the library would send it.
int library_sends(osip_transaction_t* machine, osip_message_t* message, char* /*host*/, int /*port*/,
                  int /*socket*/) {
    transaction& trans = transaction_of(machine);
    const auto destination =
        is_request(*message) ? std::optional(trans.destination) : response_destination(*message);
    if (!destination)
        return -1;
    std::string sent = stack_of(trans).on_send(trans, *message, *destination);
    if (sent.empty())
        return -1;
    // A final response is kept as the bytes that went out, so that leave_answer can pass them on
    // and a repeat can be answered without the machine. A 180 is not kept, a 486 is.
    if (!trans.is_client() && message->status_code >= 200) {
        trans.final_bytes = std::move(sent);
        trans.final_destination = *destination;
    }
    return 0;
}

void library_reports(int event, osip_transaction_t* machine, osip_message_t* message) {
    transaction& trans = transaction_of(machine);
    // The kind of event is the index of the handler. A transaction that has been handed over
    // reports nothing more, even for events its machine is still working on.
    const sip_message_handler handler = stack_of(trans).on_message[static_cast<size_t>(event)];
    if (handler && message && !trans.handed_over)
        handler(trans, *message);
}

// The library's events for a message.

type_t response_event(const osip_message_t& response, type_t provisional, type_t success, type_t failure) {
    return response.status_code < 200 ? provisional : response.status_code < 300 ? success : failure;
}

type_t received_event(const osip_message_t& message) {
    if (!is_request(message))
        return response_event(message, RCV_STATUS_1XX, RCV_STATUS_2XX, RCV_STATUS_3456XX);
    const std::string_view method = or_empty(message.sip_method);
    return method == "INVITE" ? RCV_REQINVITE : method == "ACK" ? RCV_REQACK : RCV_REQUEST;
}

// A response carries no method of its own, so its CSeq tells what it answers. An ACK goes to the
// INVITE's kind of machine, since the ACK of a refusal belongs to the INVITE's transaction.
osip_fsm_type_t kind_that_takes(const osip_message_t& received) {
    if (is_request(received))
        return received_event(received) == RCV_REQUEST ? NIST : IST;
    return or_empty(received.cseq->method) == "INVITE" ? ICT : NICT;
}

// Keeping and ending transactions.

std::string_view call_id_of(const transaction& trans) { return or_empty(trans.machine->callid->number); }

transaction& adopt(sip_stack& stack, osip_transaction_t* machine, osip_message_t& request) {
    // The library lists each machine it makes; taking it off leaves the stack as its one owner,
    // with its own look-up and timers.
    osip_remove_transaction(stack.library.get(), machine);
    auto owner = std::make_unique<transaction>(stack);
    transaction& trans = *owner;
    trans.machine.reset(machine);
    trans.opened_with = &request;
    trans.serial = ++stack.last_serial;
    osip_transaction_set_your_instance(machine, &trans);

    // The machine must be in place by now, as the key is read from it.
    stack.by_call_id.emplace(call_id_of(trans), std::move(owner));
    if (!trans.is_client())
        stack.servers[trans.serial] = &trans;
    return trans;
}

// Must run once for a transaction: the search below has no end check and relies on finding it
// under its Call-ID. on_kill comes first, while the transaction can still be found. The object
// itself outlives this call on the list of dead transactions, so callers further up may still hold
// a reference to it.
void end_transaction(transaction& trans) {
    sip_stack& stack = stack_of(trans);
    if (!trans.handed_over && stack.on_kill)
        stack.on_kill(trans);
    trans.handed_over = true;
    transaction_schedule(trans);
    obj_forget(trans);

    stack.servers.erase(trans.serial);
    stack.server_request_bytes -= trans.request_bytes;
    // An INVITE, its CANCEL and a later BYE share one Call-ID, so the entry is picked by address.
    auto entry = stack.by_call_id.lower_bound(call_id_of(trans));
    while (entry->second.get() != &trans)
        ++entry;
    klist_push_back(stack.dead_transactions, std::move(stack.by_call_id.extract(entry).mapped()));
}

// Once it has answered, or once nobody is going to, a server transaction that nobody holds needs to keep only
// what answers a repeat of its request.
bool has_only_its_answer_left(const transaction& trans) {
    if (trans.is_client() || trans.holders > 0)
        return false;
    const state_t state = trans.machine->state;
    const bool is_left_unanswered = trans.final_status == 0 && trans.give_up_at.has_value();
    return state == NIST_COMPLETED || state == IST_COMPLETED ||
           ((state == NIST_TRYING || state == NIST_PROCEEDING) && is_left_unanswered);
}

// The record is filled before the transaction ends and is kept after. An empty response stands for
// a request that nobody answered: its repeats then match the record and get no reply, instead of
// opening a new transaction. Only a refused INVITE is marked as awaiting an ACK and takes over the
// time of its next repeat.
void leave_answer(transaction& trans) {
    const bool is_refusal = trans.machine->state == IST_COMPLETED;
    const bool has_answered = trans.final_status != 0;
    answered_request answer{.key = request_key(trans.request()),
                            .response = has_answered ? std::move(trans.final_bytes) : std::string(),
                            .destination = std::move(trans.final_destination),
                            .awaits_ack = is_refusal,
                            .repeat_interval = trans.repeat_interval,
                            .repeat_at = is_refusal ? trans.repeat_at : std::nullopt,
                            .expires_at =
                                trans.expires_at.value_or(trans.give_up_at.value_or(platform::now()))};
    sip_stack& stack = stack_of(trans);
    end_transaction(trans);
    stack.answered.keep(std::move(answer));
}

// The C library keeps the pages of freed blocks for the process, and after a burst of calls or a stranger's
// flood they come to tens of MiB: the last transaction or answer to go hands them back, with the blocks that
// wait on the library's lists.
void hand_back_memory_when_idle(const sip_stack& stack) {
    if (stack.dead_transactions.empty() && stack.by_call_id.empty() && stack.answered.empty()) {
        osip_allocator_release();
        malloc_trim(0);
    }
}

void answer_again(sip_stack& stack, const answered_request& answer) {
    if (!answer.response.empty() && stack.on_repeat)
        stack.on_repeat(stack, answer.response, answer.destination);
}

bool is_terminated(state_t state) {
    return state == ICT_TERMINATED || state == IST_TERMINATED || state == NICT_TERMINATED ||
           state == NIST_TERMINATED;
}

// A heard INVITE is not repeated, so no repeat follows its CANCEL. One that nobody holds waits for its final
// response as long from the CANCEL as it would from being let go (RFC 3261 §9.1).
void send_cancel(transaction& invite) {
    if (invite.give_up_at) {
        invite.give_up_at = platform::now() + abandoned_transaction_life;
        transaction_schedule(invite);
    }
    // The CANCEL runs as a transaction of its own and goes where the INVITE went. Moving it out of
    // `invite.cancel` keeps execute from sending it again at the next event.
    transaction_start(stack_of(invite), std::move(invite.cancel), invite.destination);
}

// Runs one event and then settles what becomes of the transaction: ended, reduced to its answer,
// or scheduled anew. The order of the checks matters, since a transaction that has ended must not
// be scheduled or send its CANCEL.
void execute(transaction& trans, type_t type, sip_message message) {
    if (trans.handed_over || type == KILL_TRANSACTION)
        return end_transaction(trans);
    // Only the first final response received sets the status; for a server, transaction_respond
    // has set it already.
    if ((type == RCV_STATUS_2XX || type == RCV_STATUS_3456XX) && trans.final_status == 0)
        trans.final_status = message->status_code;

    // The library frees the event, and keeps or frees its message.
    auto* event = static_cast<osip_event_t*>(osip_malloc(sizeof(osip_event_t)));
    *event = {.type = type, .transactionid = trans.machine->transactionid, .sip = message.release()};
    // Compared afterwards, so that transaction_enter_state runs on a change of state and not for
    // every event.
    const state_t before = trans.machine->state;
    osip_transaction_execute(trans.machine.get(), event);

    // NOLINTNEXTLINE(clang-analyzer-unix.Malloc): takes the event for leaked
    if (trans.handed_over || is_terminated(trans.machine->state))
        return end_transaction(trans);
    if (trans.machine->state != before)
        transaction_enter_state(trans);
    // Sends a CANCEL that transaction_cancel had to hold back until a provisional response came.
    // If a 486 comes first, the machine never enters ICT_PROCEEDING and the CANCEL is not sent.
    if (trans.cancel && trans.machine->state == ICT_PROCEEDING)
        send_cancel(trans);
    if (has_only_its_answer_left(trans))
        return leave_answer(trans);
    transaction_schedule(trans);
}

// Ends the oldest server transactions that nobody holds until both limits are met. The kills are
// only queued and `servers` shrinks when they run, so local totals track what will be left. With
// two too many and the oldest held, the second and third are chosen; if too many are held, the
// limits stay exceeded.
void make_room_for_server(sip_stack& stack) {
    size_t count = stack.servers.size();
    size_t bytes = stack.server_request_bytes;
    for (const auto& [serial, oldest] : stack.servers) {
        if (count <= max_server_transactions && bytes <= max_server_request_bytes)
            return;
        if (oldest->holders > 0)
            continue;
        stack.events.push_back({oldest, KILL_TRANSACTION, nullptr});
        --count;
        bytes -= oldest->request_bytes;
    }
}

transaction* find_transaction(sip_stack& stack, osip_event_t& event) {
    const osip_fsm_type_t kind = kind_that_takes(*event.sip);
    const auto [first, last] = stack.by_call_id.equal_range(or_empty(event.sip->call_id->number));
    for (auto entry = first; entry != last; ++entry) {
        transaction& candidate = *entry->second;
        // The library's matching rules work on a list, so each candidate is offered in a list of
        // one, built on the stack. This leaves the decision to the library but limits the search
        // to transactions with the same Call-ID and kind. The message must have a Call-ID, and a
        // response a CSeq too.
        __node_t node{.next = nullptr, .element = candidate.machine.get()};
        osip_list_t only{.nb_elt = 1, .node = &node};
        if (candidate.machine->ctx_type == kind && osip_transaction_find(&only, &event))
            return &candidate;
    }
    return nullptr;
}

} // namespace

sip_stack::sip_stack(obj_head* owned_by) : obj_head(type, owned_by) {
    osip_trace_initialize(TRACE_LEVEL0, nullptr); // or it writes its complaints to standard output
    osip_allocator_start();
    osip_t* made = nullptr;
    osip_init(&made);
    library.reset(made);
    osip_set_cb_send_message(made, library_sends);
    // One function serves every kind and looks the handler up at each call, so handlers may be set
    // after the stack is made.
    for (int kind = 0; kind < OSIP_MESSAGE_CALLBACK_COUNT; ++kind)
        osip_set_message_callback(made, kind, library_reports);
}

// Nothing is sent yet: the request waits in the queue for osip_transaction_loop, so the caller can
// still set up the returned transaction. On failure the result is null and the request is freed.
transaction* transaction_start(sip_stack& stack, sip_message request, host_port destination) {
    const bool is_invite = or_empty(request->sip_method) == "INVITE";
    osip_transaction_t* machine = nullptr;
    if (osip_transaction_init(&machine, is_invite ? ICT : NICT, stack.library.get(), request.get()) != 0) {
        LOG("\t\ttransaction init error!\n");
        return nullptr;
    }
    transaction& trans = adopt(stack, machine, *request);
    trans.destination = std::move(destination);
    // Only ownership moves here. The message keeps its address, so the pointer that adopt stored
    // in `opened_with` stays good.
    stack.events.push_back({&trans, is_invite ? SND_REQINVITE : SND_REQUEST, std::move(request)});
    return &trans;
}

// The status is set at once, not when the event runs, so a second answer is dropped even while the
// first is queued: after a 200, both a 486 and a late 180 are ignored. Provisional responses may
// come in any number before that.
void transaction_respond(transaction& server, sip_message response) {
    if (server.final_status != 0)
        return;
    const type_t type = response_event(*response, SND_STATUS_1XX, SND_STATUS_2XX, SND_STATUS_3456XX);
    if (type != SND_STATUS_1XX)
        server.final_status = response->status_code;
    stack_of(server).events.push_back({&server, type, std::move(response)});
}

// Tries the live transactions first, then the records of answered ones, and only then opens a new
// server transaction. A response that matches no transaction is dropped.
void transaction_receive(sip_stack& stack, sip_message message, size_t bytes, bool has_bad_length) {
    // This event only borrows the message for the look-ups; the queued one takes it over.
    osip_event_t event{.type = received_event(*message), .transactionid = 0, .sip = message.get()};
    if (transaction* known = find_transaction(stack, event))
        return stack.events.push_back({known, event.type, std::move(message)});

    if (is_request(*message)) {
        if (const answered_request* answer = stack.answered.take(*message))
            return answer_again(stack, *answer);
    }
    LOG("\n\tno transaction found! type = %d\n", event.type);
    if (!is_request(*message))
        return;
    LOG("\t\tnew transaction!\n");
    // The library refuses an ACK, and a request whose CSeq names another method.
    if (osip_transaction_t* machine = osip_create_transaction(stack.library.get(), &event)) {
        transaction& trans = adopt(stack, machine, *message);
        trans.request_bytes = bytes;
        trans.has_bad_length = has_bad_length;
        stack.server_request_bytes += bytes;
        stack.events.push_back({&trans, event.type, std::move(message)});
        make_room_for_server(stack);
    }
}

// Looks for the same request among the other live server transactions and among the answered ones,
// since the other copy may already have been reduced to its record.
bool transaction_has_copy(transaction& server) {
    const sip_stack& stack = stack_of(server);
    const std::string key = request_key(server.request());
    const auto is_copy = [&](const auto& entry) {
        const transaction& other = *entry.second;
        return &other != &server && !other.is_client() &&
               copy_key(request_key(other.request())) == copy_key(key);
    };
    const auto [first, last] = stack.by_call_id.equal_range(call_id_of(server));
    return std::any_of(first, last, is_copy) || stack.answered.holds_copy_of(server.request());
}

// Before any response the CANCEL is stored, and execute sends it once the INVITE is proceeding; in
// ICT_PROCEEDING it goes at once. After a final response there is nothing left to cancel, and the
// message is dropped.
void transaction_cancel(transaction& invite, sip_message cancel) {
    // One that is still queued goes all the same, and may be heard.
    const state_t state = invite.machine->state;
    const bool awaits_response = state == ICT_PRE_CALLING || state == ICT_CALLING || state == ICT_PROCEEDING;
    if (!cancel || invite.handed_over || !awaits_response)
        return;
    invite.cancel = std::move(cancel);
    if (state == ICT_PROCEEDING)
        send_cancel(invite);
}

// The flag silences the callbacks at once, but the end itself is queued, so this can be called
// from within a handler of the same transaction.
void transaction_hand_over(transaction& done) {
    done.handed_over = true;
    stack_of(done).events.push_back({&done, KILL_TRANSACTION, nullptr});
}

void osip_transaction_loop(sip_stack& stack) {
    while (!stack.events.empty()) {
        // Taken off the queue before it runs, because running it may queue more events; those are
        // handled in this same call. The target may be gone by its turn, and then the event is
        // dropped with its message.
        sip_stack::event next = std::move(stack.events.front());
        stack.events.pop_front();
        if (next.target)
            execute(*next.target, next.type, std::move(next.message));
    }
}

// Gives 0 while events or dead transactions wait, -1 when there is no deadline at all, and
// otherwise the time to the earlier of two: if an answer is due in 500 ms and a transaction in 200
// ms, the transaction's counts.
int osip_timers_gettimeout(const sip_stack& stack) {
    if (!stack.events.empty() || !stack.dead_transactions.empty())
        return 0;
    std::optional<instant> next = stack.answered.wakes_at();
    if (!stack.schedule.empty() && (!next || stack.schedule.begin()->first.first < *next))
        next = stack.schedule.begin()->first.first;
    return next ? platform::timeout_until(*next) : -1;
}

void osip_timers_execute(sip_stack& stack) {
    osip_transaction_loop(stack); // a response that has arrived counts before a time-out
    const instant now = platform::now();
    const auto has_passed = [now](const std::optional<instant>& time) { return time && *time < now; };

    while (!stack.schedule.empty() && stack.schedule.begin()->first.first < now) {
        transaction& due = *stack.schedule.begin()->second;
        // Expiry outranks giving up, and both outrank a repeat, so a transaction whose time is
        // over sends nothing more.
        if (has_passed(due.expires_at))
            execute(due, transaction_expiry_event(due), nullptr);
        else if (has_passed(due.give_up_at))
            end_transaction(due);
        else
            execute(due, transaction_repeat(due), nullptr);
        osip_transaction_loop(stack);
    }

    // Read before the loop, which may let the last answer go. Without this check, an idle stack
    // would trim its memory at every call.
    const bool had_answers = !stack.answered.empty();
    while (const answered_request* due = stack.answered.next_repeat(now))
        answer_again(stack, *due);
    if (had_answers)
        hand_back_memory_when_idle(stack);
}

// Drops one transaction at a call. While others remain, osip_timers_gettimeout gives 0, so they
// need not wait for a deadline.
void phone_trans_remove(sip_stack& stack) {
    if (klist_pop(stack.dead_transactions))
        hand_back_memory_when_idle(stack);
}

} // namespace quorin
