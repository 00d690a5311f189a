// What a telephone meets in years, in a few minutes of real time.
#include <algorithm>
#include <functional>

#include "call_kinds.h"

namespace bench {
namespace {

// The allocator may give a block a few bytes more than was asked for, and a number's text may have grown.
constexpr int64_t heap_slack_bytes = 1024;

// Code that has run for the first time, and the pages that the few live blocks lie on. The C library's cache
// of freed blocks also keeps up to 7 blocks of each of its 64 small sizes, and it cannot hand back the pages
// that they lie on: up to 448 pages more. With that cache turned off
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=0) the memory of a flood comes back to within 0.1 MiB.
constexpr double resident_slack_mib = 1 + 448 * 4 / 1024.0;

struct holdings {
    explicit holdings(const quorin_agent& of)
        : heap(of.live_heap()), descriptors(open_descriptors(of.pid())), resident(resident_mib(of.pid())),
          anonymous(anonymous_mib(of.pid())) {}

    void print(const std::string& title) const {
        printf("%-32s %6lld blocks, %8lld bytes live; %d descriptors; %5.2f MiB resident, %5.2f MiB of it "
               "anonymous\n",
               title.c_str(), static_cast<long long>(heap.blocks), static_cast<long long>(heap.bytes),
               descriptors, resident, anonymous);
    }

    heap_count heap;
    int descriptors;
    double resident;
    double anonymous;
};

void expect_back_at(const holdings& before, quorin_agent& subject) {
    const holdings now(subject);
    before.print(subject.number + " before:");
    now.print(subject.number + " after:");
    EXPECT_GT(before.heap.blocks, 0) << "the heap is not being counted";
    EXPECT_LE(now.heap.blocks, before.heap.blocks);
    EXPECT_LE(now.heap.bytes, before.heap.bytes + heap_slack_bytes);
    EXPECT_LE(now.resident, before.resident + resident_slack_mib);
    EXPECT_EQ(now.descriptors, before.descriptors);
    EXPECT_EQ(subject.gateway_channels(), "");
}

// A telephone may have 32 MiB in all.
constexpr double flood_allowance_mib = 4;

// Idle, at the peak of the flood and once it has passed.
void expect_within_allowance(const holdings& idle, double peak, const holdings& after) {
    printf("resident memory: %5.2f MiB idle, %5.2f MiB at the peak of the flood, %5.2f MiB after it\n",
           idle.resident, peak, after.resident);
    EXPECT_LE(peak, idle.resident + flood_allowance_mib);
    EXPECT_LE(after.resident, idle.resident + flood_allowance_mib);
}

struct long_service : testing::Test {
    // The last ones begin when a transfer's calls are released, and linger for 32 s. What the transport keeps
    // beyond them goes with the next message that arrives: an OPTIONS, because the blocks of any message wait
    // on the allocator's lists until the last transaction or kept answer goes: the OPTIONS' answer, in 32 s.
    void let_transactions_run_out() {
        board.run_for(38s);
        for (const auto& [number, since] : board.registered_at) {
            board.send(number, new_request("OPTIONS", number).text());
            board.await_response(200, "OPTIONS");
        }
        board.run_for(34s);
    }

    // No call in the flood rang later than 50 ms, and the memory that it took comes back.
    void expect_the_flood_passed(const std::vector<double>& ring_times, const holdings& before) {
        EXPECT_LE(std::ranges::max(ring_times), 50);
        const holdings in_flood(a);
        in_flood.print(a.number + " in the flood:");

        const double peak = peak_resident_mib(a.pid());
        let_transactions_run_out();
        expect_within_allowance(before, peak, holdings(a));
        expect_back_at(before, a);
    }

    support::private_network network;
    switchboard board;
    quorin_agent a{board, "101", {.watch = heap::counted}};
};

struct long_service_of_three : long_service {
    // The parts go round, so that each agent plays each part of each kind.
    void make_calls_up_to(int total) {
        for (; calls < total; ++round) {
            for (const call_kind& kind : call_kinds()) {
                if (round % kind.once_in_rounds != 0 || calls >= total)
                    continue;
                ASSERT_NO_THROW(kind.play(*all[round % 3], *all[(round + 1) % 3], *all[(round + 2) % 3]))
                    << kind.name << ", at call " << calls;
                calls += kind.calls;
            }
        }
    }

    quorin_agent b{board, "102", {.watch = heap::counted}};
    quorin_agent c{board, "103", {.watch = heap::counted}};
    quorin_agent* all[3] = {&a, &b, &c};
    int calls = 0;
    size_t round = 0;
};

TEST_F(long_service_of_three, after_10000_calls_heap_and_descriptors_are_where_they_were_after_100) {
    ASSERT_NO_FATAL_FAILURE(make_calls_up_to(100));
    let_transactions_run_out();
    const holdings before[] = {holdings(a), holdings(b), holdings(c)};

    ASSERT_NO_FATAL_FAILURE(make_calls_up_to(10'000));
    let_transactions_run_out();
    printf("%d calls of %zu kinds\n", calls, call_kinds().size());
    for (size_t i = 0; i < std::size(all); ++i)
        expect_back_at(before[i], *all[i]);
}

// Throws unless both users see how it goes and both lines end idle.
bool call_connects(quorin_agent& caller, quorin_agent& callee, bool caller_hangs_up) {
    dial(caller, callee.number);
    callee.take_ringing_call();
    const bool connects = caller.says({"CONNECTED", "bz"}) == "CONNECTED";
    const bool caller_is_first = caller_hangs_up || !connects;
    hang_up(caller_is_first ? caller : callee);
    (caller_is_first ? callee : caller).clear_ended_call();
    return connects;
}

TEST_F(long_service, on_a_bad_network_each_of_200_calls_connects_or_fails_visibly) {
    constexpr int calls = 200;
    quorin_agent b(board, "102");
    board.disturbed_percent = 10;
    int connected = 0;
    for (int call = 0; call < calls; ++call)
        ASSERT_NO_THROW(connected += call_connects(call % 2 ? a : b, call % 2 ? b : a, call % 4 < 2)) << call;
    printf("%d of %d datagrams lost, repeated or reordered: %d calls connected, %d failed visibly\n",
           board.disturbed, board.datagrams, connected, calls - connected);

    board.disturbed_percent = 0;
    EXPECT_TRUE(call_connects(a, b, true));
    EXPECT_EQ(a.gateway_channels() + b.gateway_channels(), "");
}

// Its sender never acknowledges anything.
std::string stray_request(int serial, const std::string& number) {
    enum { options, invite_to_nobody, invite_in_no_dialog, unknown_method, kinds };
    const int kind = serial % kinds;
    const char* method = kind == options ? "OPTIONS" : kind == unknown_method ? "PROBE" : "INVITE";
    quorin::far_request request = new_request(method, kind == invite_to_nobody ? "999" : number);
    request.from = "<sip:stranger@127.0.0.1>;tag=1";
    if (kind == invite_in_no_dialog)
        request.to += ";tag=gone";
    if (request.method == "INVITE")
        add_offer(request);
    return request.text();
}

// Sends the requests at that rate, with a call from bob after every so many of them. Gives the times after
// which the calls rang.
std::vector<double> flood(quorin_agent& subject, int total, int per_second, int requests_between_calls,
                          const std::function<void(int serial)>& send_request) {
    std::vector<double> ring_times;
    const instant start = platform::now();
    for (int serial = 1; serial <= total; ++serial) {
        subject.board.run_for(milliseconds(platform::timeout_until(start + serial * 1000ms / per_second)));
        send_request(serial);
        if (serial % requests_between_calls == 0)
            ring_times.push_back(call_from_bob(subject).to_ring.count());
    }
    printf("%zu calls in the flood rang after %.2f ms, the slowest after %.2f ms\n", ring_times.size(),
           median(ring_times), std::ranges::max(ring_times));
    return ring_times;
}

TEST_F(long_service, in_a_flood_a_call_rings_within_50_ms_and_the_memory_comes_back) {
    constexpr int per_second = 200;
    constexpr auto flood_time = 40s;
    call_from_bob(a);
    let_transactions_run_out();
    const holdings before(a);
    reset_peak_resident(a.pid());

    const std::vector<double> ring_times =
        flood(a, per_second * flood_time.count(), per_second, per_second,
              [&](int serial) { board.send(a.number, stray_request(serial, a.number)); });
    expect_the_flood_passed(ring_times, before);
}

TEST_F(long_service, in_a_flood_of_options_a_repeat_gets_the_first_answer_and_a_call_rings_within_50_ms) {
    constexpr int per_second = 2000;
    constexpr int total = 6000;
    constexpr int first_asked = 2000;
    constexpr int asked_again = first_asked + per_second / 2; // when a sender repeats, after T1
    call_from_bob(a);
    let_transactions_run_out();
    const holdings before(a);
    reset_peak_resident(a.pid());

    quorin::far_request stray = new_request("OPTIONS", a.number);
    stray.from = "<sip:stranger@127.0.0.1>;tag=1";
    const std::string asked = new_request("OPTIONS", a.number).text();
    std::string first_answer;
    const std::vector<double> ring_times = flood(a, total, per_second, per_second / 10, [&](int serial) {
        if (serial == first_asked || serial == asked_again) {
            board.send(a.number, asked);
            const sip_text answer = board.await_response(200, "OPTIONS");
            if (serial == first_asked)
                first_answer = answer.text;
            else
                EXPECT_EQ(answer.text, first_answer) << "the repeat has been answered afresh";
            return;
        }
        stray.call_id = "stray-" + std::to_string(serial);
        board.send(a.number, stray.text());
    });
    expect_the_flood_passed(ring_times, before);
}

} // namespace
} // namespace bench
