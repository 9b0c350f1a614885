// The idle interval's range: the largest interval a Windows timer takes is 2,147,483 s.
#include "app/shell/idle_interval.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(IdleInterval, SecondsBecomeTimerMilliseconds) {
  EXPECT_EQ(idle_interval_milliseconds(0), 0u);
  EXPECT_EQ(idle_interval_milliseconds(1), 1000u);
  EXPECT_EQ(idle_interval_milliseconds(2147483), 2147483000u);
  EXPECT_EQ(idle_interval_milliseconds(2147484), std::nullopt);
  EXPECT_EQ(idle_interval_milliseconds(4294968), std::nullopt);
  EXPECT_EQ(idle_interval_milliseconds(0xFFFFFFFFull), std::nullopt);
}

}  // namespace
}  // namespace pelmora77
