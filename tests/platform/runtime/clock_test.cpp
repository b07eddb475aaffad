/*
 * Checks that Clock::set freezes today() and now() at a chosen moment until Clock::reset hands
 * them back to the real clock.
 */
#include <gtest/gtest.h>

#include "platform/runtime/clock.h"

TEST(Clock, PinnedDayStandsStillUntilReset) {
    Clock::set(QDate(2008, 1, 31));
    EXPECT_EQ(Clock::today(), QDate(2008, 1, 31));
    EXPECT_EQ(Clock::now(), Clock::now());
    Clock::reset();
    EXPECT_EQ(Clock::today(), QDate::currentDate());
    // The test ends with the clock pinned again, to 15 Mar 2024 10:30, so whatever runs after it
    // sees a fixed moment.
    Clock::set(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
}
