#include "core/value/applied/value_trace.h"

#include <gtest/gtest.h>

namespace pelmora77::value {
namespace {

TEST(ValueTrace, EveryQueryAnswersFalse) {
  EXPECT_TRUE(value_trace_registry().log_path.empty());
  EXPECT_EQ(&value_trace_registry(), &value_trace_registry());
  for (const std::string name : {"comparison-error", "ЗначениеВСтроку", "", "\xFF"}) {
    EXPECT_FALSE(thread_name_set_contains(name.data(), name.size()));
    EXPECT_FALSE(thread_name_set_contains_second(name.data(), name.size()));
  }
  append_value_trace_line("nothing is written");
}

}  // namespace
}  // namespace pelmora77::value
