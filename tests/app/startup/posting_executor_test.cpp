// The posting executor switch: every spelling, the case-sensitive comparison, and the one effect
// it has on a card.
#include "app/startup/posting_executor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelmora77 {
namespace {

TEST(PostingExecutor, ValuesOfTheSwitch) {
  const struct {
    std::optional<std::string> value;
    PostingExecutor kind;
  } cases[] = {
      {"automatic", PostingExecutor::automatic},
      {"source", PostingExecutor::source},
      {"compact", PostingExecutor::compact},
      {"linked", PostingExecutor::linked},
      {"bound_native", PostingExecutor::bound_native},
      {"bound-native", PostingExecutor::bound_native},
      {"prepared_batch", PostingExecutor::prepared_batch},
      {"Source", PostingExecutor::prepared_batch},
      {"source ", PostingExecutor::prepared_batch},
      {"", PostingExecutor::prepared_batch},
      {std::nullopt, PostingExecutor::prepared_batch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_posting_executor(c.value), c.kind) << c.value.value_or("(absent)");
  }
}

// Sets the switch, or removes it for null.
void set_switch(const char* value) {
#ifdef _WIN32
  _putenv_s("PELMORA77_POSTING_EXECUTOR", value == nullptr ? "" : value);
#else
  if (value == nullptr) {
    ::unsetenv("PELMORA77_POSTING_EXECUTOR");
  } else {
    ::setenv("PELMORA77_POSTING_EXECUTOR", value, 1);
  }
#endif
}

TEST(PostingExecutor, ReadFromTheEnvironmentOnEveryCall) {
  set_switch("linked");
  EXPECT_EQ(posting_executor_from_environment(), PostingExecutor::linked);
  set_switch("source");
  EXPECT_EQ(posting_executor_from_environment(), PostingExecutor::source);
  set_switch(nullptr);
  EXPECT_EQ(posting_executor_from_environment(), PostingExecutor::prepared_batch);
}

TEST(PostingExecutor, OnlyTheSourceExecutorUnderTheFlagChangesACard) {
  EXPECT_EQ(card_execution_mode(true, PostingExecutor::source, 0), 1);
  EXPECT_EQ(card_execution_mode(false, PostingExecutor::source, 0), 0);
  EXPECT_EQ(card_execution_mode(true, PostingExecutor::compact, 2), 2);
  EXPECT_EQ(card_execution_mode(true, PostingExecutor::prepared_batch, 0), 0);
}

}  // namespace
}  // namespace pelmora77
