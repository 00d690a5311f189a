/*
 * Checks the list template, which takes its elements as unique_ptr, both as a list sorted by a
 * comparison function and as a plain one used from either end.
 */
#include "core/klist.h"

#include <gmock/gmock.h>

namespace quorin {
namespace {

using testing::ElementsAre;

// Orders by the tens, so that the units show where equal elements went.
int by_tens(const int& a, const int& b) { return (a / 10 > b / 10) - (a / 10 < b / 10); }

std::vector<int> contents(const auto& list) {
    std::vector<int> values;
    for (const int value : list)
        values.push_back(value);
    return values;
}

TEST(klist, a_sorted_insert_goes_after_its_equals) {
    klist<int, KLIST_ASCENDING, by_tens> up;
    klist<int, KLIST_DESCENDING, by_tens> down;
    for (const int value : {51, 30, 52, 10}) {
        klist_insert(up, std::make_unique<int>(value));
        klist_insert(down, std::make_unique<int>(value));
    }
    // 51 was inserted before 52 and stays ahead of it in both directions.
    EXPECT_THAT(contents(up), ElementsAre(10, 30, 51, 52));
    EXPECT_THAT(contents(down), ElementsAre(51, 52, 30, 10));

    // 50 equals 51 and 52 by its tens. Only the first of them goes, so the search then finds 52.
    EXPECT_TRUE(klist_delete(up, 50));
    EXPECT_FALSE(klist_delete(up, 20));
    EXPECT_EQ(*klist_search(up, 50), 52);
}

TEST(klist, serves_as_stack_and_queue) {
    klist<int> list;
    const int& two = klist_push_back(list, std::make_unique<int>(2));
    const int& three = klist_push_back(list, std::make_unique<int>(3));
    klist_push(list, std::make_unique<int>(1));
    EXPECT_EQ(klist_next(list, two), &three);
    EXPECT_EQ(klist_next(list, three), nullptr);
    // The argument is a temporary with the value 2; elements are told apart by address.
    EXPECT_EQ(klist_next(list, 2), nullptr) << "an equal value is not the element";

    int visits = 0;
    // The walk ends at the first false, so 3 is not visited.
    EXPECT_FALSE(klist_do(list, [&](int value) { return ++visits, value != 2; }));
    EXPECT_EQ(visits, 2);

    EXPECT_EQ(*klist_pop_back(list), 3);
    EXPECT_EQ(*klist_pop(list), 1);
    // Also frees the 2 that is left; the list stays usable and empty.
    klist_destroy(list);
    EXPECT_EQ(klist_pop_back(list), nullptr);
}

} // namespace
} // namespace quorin
