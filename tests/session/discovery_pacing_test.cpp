// The discovery pacing on virtual time: when the next pass is due after each kind of pass, and
// when the log says that the search goes on (10 s after the network came up, then every minute,
// only while nothing is found). No clock is read and nothing sleeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/discovery_pacing.h"

namespace {

struct Pass
{
    uint64_t start;
    uint64_t end;
    bool anyFound;
};

struct NextPassCase
{
    const char* name;
    std::vector<Pass> passes; // after Begin(0)
    uint64_t nextPass;
};

class DiscoveryNextPassTest : public ::testing::TestWithParam<NextPassCase>
{
};

TEST_P(DiscoveryNextPassTest, IsDueAsThePassesWent)
{
    DiscoveryPacing pacing;
    pacing.Begin(0);
    EXPECT_EQ(pacing.NextPassAt(), 0u) << "the first pass is due at once";
    for (const Pass& pass : GetParam().passes)
        pacing.PassMade(pass.start, pass.end, pass.anyFound);
    EXPECT_EQ(pacing.NextPassAt(), GetParam().nextPass);
}

const NextPassCase kNextPassCases[] = {
    {.name = "a_pass_that_waited_its_window_is_followed_at_once",
     .passes = {{.start = 0, .end = 2000, .anyFound = false}},
     .nextPass = 2000},
    {.name = "a_pass_that_failed_at_once_waits_out_a_second",
     .passes = {{.start = 0, .end = 5, .anyFound = false}},
     .nextPass = 1000},
    {.name = "once_found_the_next_pass_is_ten_seconds_after_the_last",
     .passes = {{.start = 0, .end = 2000, .anyFound = false}, {.start = 2000, .end = 2250, .anyFound = true}},
     .nextPass = 12250},
    {.name = "an_interface_once_found_keeps_the_slow_pace",
     .passes = {{.start = 0, .end = 250, .anyFound = true}, {.start = 10250, .end = 12250, .anyFound = false}},
     .nextPass = 22250},
};
INSTANTIATE_TEST_SUITE_P(Passes, DiscoveryNextPassTest, ::testing::ValuesIn(kNextPassCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DiscoveryPacingStateTest, NothingIsDueOnceTheConnectionEnded)
{
    DiscoveryPacing pacing;
    EXPECT_FALSE(pacing.Active());
    EXPECT_EQ(pacing.NextPassAt(), DiscoveryPacing::kNever);
    pacing.Begin(500);
    EXPECT_TRUE(pacing.Active());
    pacing.End();
    EXPECT_EQ(pacing.NextPassAt(), DiscoveryPacing::kNever);
    EXPECT_EQ(pacing.NextReminderAt(), DiscoveryPacing::kNever);
    EXPECT_FALSE(pacing.TakeReminder(1'000'000));
    pacing.PassMade(0, 2000, true); // a pass that ended after the disconnect
    EXPECT_FALSE(pacing.Active());
}

// A session on virtual time: the network up at 1 s, the worker looking at the pacing every 500 ms
// (passes of 2 s while nothing answers), an interface first heard at foundAt (none when empty),
// until 201 s. Or, with heldUntil, the worker busy (a hanging call) from 2 s until then.
struct ReminderCase
{
    const char* name;
    std::optional<uint64_t> foundAt = {};
    std::optional<uint64_t> heldUntil = {};
    std::vector<uint64_t> reminders = {}; // when TakeReminder said true
};

class DiscoveryReminderTest : public ::testing::TestWithParam<ReminderCase>
{
};

TEST_P(DiscoveryReminderTest, SaysTheSearchGoesOnTenSecondsInThenEveryMinute)
{
    const ReminderCase& c = GetParam();
    DiscoveryPacing pacing;
    pacing.Begin(1000);
    std::vector<uint64_t> said;
    for (uint64_t now = 1000; now <= 201'000; now += 500) {
        if (c.heldUntil && now > 2000 && now < *c.heldUntil)
            continue;
        if (now >= pacing.NextPassAt())
            pacing.PassMade(now, now + 2000, c.foundAt && now >= *c.foundAt);
        if (pacing.TakeReminder(now))
            said.push_back(now);
    }
    EXPECT_EQ(said, c.reminders);
}

const ReminderCase kReminderCases[] = {
    {.name = "nothing_answers", .reminders = {11'000, 71'000, 131'000, 191'000}},
    {.name = "found_before_ten_seconds", .foundAt = 5000, .reminders = {}},
    {.name = "found_after_the_first_reminder", .foundAt = 30'000, .reminders = {11'000}},
    // One line when the worker can look again, not one for every minute it missed.
    {.name = "a_worker_held_for_two_minutes_says_it_once", .heldUntil = 150'000, .reminders = {150'000, 191'000}},
};
INSTANTIATE_TEST_SUITE_P(Reminders, DiscoveryReminderTest, ::testing::ValuesIn(kReminderCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
