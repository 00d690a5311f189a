/*
 * Turns the state of a transaction into up to three deadlines, for its next repeat, its expiry and
 * its being given up, and files it in the stack's schedule under the earliest.
 * transaction_enter_state and transaction_repeat change only the transaction's own fields, so the
 * schedule does not show the change until transaction_schedule has run. transaction_hold::reset
 * counts holders and makes that call itself.
 */
#include "stack/transaction_timers.h"

namespace quorin {
namespace {

// Both deadlines are overwritten, so entering a state without a life, such as IST_PROCEEDING, also
// clears the expiry that an earlier state left.
void arm(transaction& trans, bool repeats, std::optional<milliseconds> life) {
    const instant now = platform::now();
    trans.repeat_interval = retransmit_t1;
    trans.repeat_at = repeats ? std::optional(now + retransmit_t1) : std::nullopt;
    trans.expires_at = life ? std::optional(now + *life) : std::nullopt;
}

// A deadline that is already running stays, so a second call does not prolong the 32 seconds.
void abandon(transaction& trans) {
    if (trans.holders == 0 && trans.final_status == 0 && !trans.give_up_at)
        trans.give_up_at = platform::now() + abandoned_transaction_life;
}

void replace_if_positive(milliseconds& setting, int value_ms) {
    if (value_ms > 0)
        setting = milliseconds(value_ms);
}

} // namespace

void set_osip_timer_value(int t1_ms, int t2_ms, int non_invite_ms, int invite_ms) {
    replace_if_positive(retransmit_t1, t1_ms);
    replace_if_positive(retransmit_t2, t2_ms);
    replace_if_positive(non_invite_ts_exp, non_invite_ms);
    replace_if_positive(invite_ts_exp, invite_ms);
    trace("t1=%d t2=%d iv_ts=%d non_iv_ts=%d\n", static_cast<int>(retransmit_t1.count()),
          static_cast<int>(retransmit_t2.count()), static_cast<int>(invite_ts_exp.count()),
          static_cast<int>(non_invite_ts_exp.count()));
}

void transaction_enter_state(transaction& trans) {
    switch (trans.machine->state) {
    case ICT_CALLING: return arm(trans, true, invite_ts_exp);
    case NICT_TRYING: return arm(trans, true, non_invite_ts_exp);
    case IST_COMPLETED: return arm(trans, true, peer_patience);
    case ICT_COMPLETED:
    case NIST_COMPLETED: return arm(trans, false, peer_patience);
    case NICT_COMPLETED:
    case IST_CONFIRMED: return arm(trans, false, network_delay);
    case ICT_PROCEEDING:
    case IST_PROCEEDING:
    case NIST_TRYING: arm(trans, false, std::nullopt); return abandon(trans);
    default: return; // the running timers go on
    }
}

type_t transaction_repeat(transaction& trans) {
    const state_t state = trans.machine->state;
    milliseconds& interval = trans.repeat_interval;
    // With T1 at 500 ms, ICT_CALLING waits 500, 1000, 2000, 4000, 8000 ms and on without a cap,
    // until timer B ends it. The last branch doubles too, but stops at T2 or at 4 s.
    if (state == ICT_CALLING)
        interval *= 2;
    else if (state == NICT_PROCEEDING)
        interval = slowest_repeat;
    else
        interval = std::min(interval * 2, state == NICT_TRYING ? retransmit_t2 : slowest_repeat);

    trans.repeat_at = platform::now() + interval;
    return state == ICT_CALLING ? TIMEOUT_A : state == IST_COMPLETED ? TIMEOUT_G : TIMEOUT_E;
}

type_t transaction_expiry_event(const transaction& trans) {
    switch (trans.machine->state) {
    case ICT_CALLING: return TIMEOUT_B;
    case ICT_COMPLETED: return TIMEOUT_D;
    case IST_COMPLETED: return TIMEOUT_H;
    case IST_CONFIRMED: return TIMEOUT_I;
    case NIST_COMPLETED: return TIMEOUT_J;
    case NICT_COMPLETED: return TIMEOUT_K;
    default: return TIMEOUT_F;
    }
}

void transaction_schedule(transaction& trans) {
    auto& schedule = obj_parent<sip_stack>(trans).schedule;
    // The old entry must go before wakes_at changes, because its key is made from that value. The
    // serial keeps apart transactions that wake at the same instant.
    if (trans.wakes_at)
        schedule.erase({*trans.wakes_at, trans.serial});
    trans.wakes_at.reset();
    if (trans.handed_over)
        return;

    if (trans.holders > 0 || trans.final_status != 0)
        trans.give_up_at.reset();
    for (const auto& timer : {trans.repeat_at, trans.expires_at, trans.give_up_at}) {
        if (timer && (!trans.wakes_at || timer < trans.wakes_at))
            trans.wakes_at = timer;
    }
    if (trans.wakes_at)
        schedule[{*trans.wakes_at, trans.serial}] = &trans;
}

void transaction_hold::reset(transaction* held) {
    transaction* const released = get();
    // The new transaction is counted before the old one is let go. Resetting to the one already
    // held thus takes its count from 1 to 2 and back, and never abandons it.
    ref_ = held;
    if (held) {
        ++held->holders;
        transaction_schedule(*held);
    }
    if (released) {
        --released->holders;
        abandon(*released);
        transaction_schedule(*released);
    }
}

} // namespace quorin
