#include <gtest/gtest.h>

#include "engine/log.h"

TEST(Log, KeepsLinesUntilCleared) {
    hm::Log::SetEcho(false);
    hm::Log::Clear();
    hm::Log::Info("working......");
    hm::Log::Warning("working twice");
    EXPECT_EQ(hm::Log::CountContaining("working"), 2);
    hm::Log::Clear();
    EXPECT_EQ(hm::Log::CountContaining("working"), 0);
}
