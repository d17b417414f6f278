/*
 * Checks that the log keeps, counts and drops lines as asked, and that seeded random ranges repeat
 * within their bounds. The log is shared by the whole process, so its tests clear it before they
 * count.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"

TEST(Log, KeepsLinesUntilCleared) {
    hm::Log::SetEcho(false);
    hm::Log::Clear();
    hm::Log::Info("working......");
    hm::Log::Warning("working twice");
    EXPECT_EQ(hm::Log::CountContaining("working"), 2);
    hm::Log::Clear();
    EXPECT_EQ(hm::Log::CountContaining("working"), 0);
}

#include "engine/core/random.h"

TEST(Random, SeededRangesRepeatAndStayInsideTheBounds) {
    hm::Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Range(3, 7);
        EXPECT_EQ(x, b.Range(3, 7));
        EXPECT_GE(x, 3);
        EXPECT_LT(x, 7) << "the upper bound is excluded";
    }
    EXPECT_EQ(a.Range(5, 5), 5) << "an empty range gives its lower bound";
    EXPECT_EQ(a.Range(-2, -1), -2);
}

TEST(Log, KeepsOnlyTheNewestLinesOfALongSession) {
    hm::Log::SetEcho(false);
    hm::Log::Clear();
    // Ten lines over the limit push out the ten oldest, so the size stays at kKeptLines.
    for (size_t i = 0; i < hm::Log::kKeptLines + 10; ++i) hm::Log::Info("Is Moving,,,,,,,,");
    EXPECT_EQ(hm::Log::Lines().size(), hm::Log::kKeptLines);
    hm::Log::Info("last");
    EXPECT_EQ(hm::Log::Lines().back(), "info: last");
    hm::Log::Clear();
}
