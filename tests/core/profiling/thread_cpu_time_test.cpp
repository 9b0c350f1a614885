#include "core/profiling/thread_cpu_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pelmora77::profiling {
namespace {

using namespace std::chrono_literals;

TEST(ThreadCpuTime, CountsThisThreadsWorkInMilliseconds) {
  const double precise = thread_cpu_time_ms_precise();
  const uint64_t whole = thread_cpu_time_ms();
  EXPECT_GT(precise, 0.0);
  EXPECT_LE(static_cast<double>(whole), thread_cpu_time_ms_precise());
  // A sleeping thread spends (almost) no processor time. Some systems count thread time in
  // 10 ms ticks, so one tick may fall on the calls around the sleep; the sleep itself is 20 ms.
  const double before = thread_cpu_time_ms_precise();
  std::this_thread::sleep_for(20ms);
  EXPECT_LT(thread_cpu_time_ms_precise() - before, 15.0);
}

}  // namespace
}  // namespace pelmora77::profiling
