#include "devices/state_machine.h"

#include <gtest/gtest.h>

#include "fixture/loop.h"

namespace oskel {
namespace {

using namespace std::chrono_literals;

struct machine : state_machine {
    std::string seen;
};

template <int Result>
int note(machine& m, std::string_view event, std::string_view argument) {
    m.seen.append(event).append(argument).append(";");
    return Result;
}

constexpr event_entry<machine> first_state[] = {
    {"HookUp", note<1>}, {"HOOKUP", note<2>}, {"OnTimedOut", note<0>}, {"Late", note<0>}};

struct engine : testing::Test, fixture::world {
    machine m;
};

TEST_F(engine, matches_the_first_row_without_regard_to_case) {
    EXPECT_EQ(emit_event(m, "HookUp"), -1);
    _load_state(m, "FIRST", first_state, no_timeout);
    EXPECT_EQ(emit_event(m, "HOOKUP", "!"), 1);
    EXPECT_EQ(emit_event(m, "Hook"), -1);
    EXPECT_EQ(m.seen, "HOOKUP!;");
}

TEST_F(engine, arms_its_timer_only_for_a_time_out_above_0) {
    _load_state(m, "FIRST", first_state, 1);
    _load_state(m, "FIRST", first_state, 0);
    EXPECT_EQ(timer_check_timeout(), -1);

    _load_state(m, "FIRST", first_state, 2);
    EXPECT_EQ(timer_check_timeout(), 2000);
    run_for(1h);
    _load_state(m, "FIRST", first_state, timeout_ms(400), state_data_use::keep, "Late");
    run_for(400ms);
    EXPECT_EQ(m.seen, "OnTimedOut;Late;");
}

TEST_F(engine, a_table_is_changed_within_its_room) {
    event_entry<machine> rows[5] = {};
    const editable_table<machine> table = rows;
    constexpr event_entry<machine> changes[] = {{"late", note<3>}, {"New", note<4>}, {"OneTooMany", note<5>}};
    _load_state(m, "EDITED", rows, no_timeout);

    EXPECT_FALSE(reload_state(table.first(3), first_state));
    EXPECT_TRUE(reload_state(table, first_state));
    EXPECT_FALSE(replace_state(table, changes));
    EXPECT_EQ(emit_event(m, "HookUp") * 100 + emit_event(m, "Late") * 10 + emit_event(m, "New"), 134);

    EXPECT_TRUE(reload_state(table, changes));
    EXPECT_EQ(emit_event(m, "New"), 4);
    EXPECT_EQ(emit_event(m, "HookUp"), -1);
    EXPECT_EQ(emit_event(m, ""), -1);
}

} // namespace
} // namespace oskel
