// The failure record: what() keeps each family's message shape, and a copy carried through an
// exception_ptr (as parallel workers do) reads exactly like the original.
#include "core/failure.h"

#include <gtest/gtest.h>

#include <exception>

namespace pelmora77 {
namespace {

TEST(Failure, WhatIsTheDetailOrElseTheCode) {
  struct Case {
    Failure failure;
    const char* code;
    const char* detail;
    const char* what;
    uint32_t system_error;
  };
  const Case cases[] = {
      {Failure("compound-document-truncated"), "compound-document-truncated", "",
       "compound-document-truncated", 0},
      {Failure("users-file-chain-invalid", "invalid CFB chain"), "users-file-chain-invalid",
       "invalid CFB chain", "invalid CFB chain", 0},
      {system_call_failure("LockFileEx failed: 33", 33), "system-call-failed",
       "LockFileEx failed: 33", "LockFileEx failed: 33", 33},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.failure.code(), c.code);
    EXPECT_EQ(c.failure.detail(), c.detail);
    EXPECT_STREQ(c.failure.what(), c.what);
    EXPECT_EQ(c.failure.system_error(), c.system_error);
  }
}

TEST(Failure, IsAStandardRuntimeErrorAndSurvivesRethrow) {
  std::exception_ptr stored;
  try {
    throw Failure("raw-deflate-truncated", "raw deflate truncated");
  } catch (const std::runtime_error&) {
    stored = std::current_exception();
  }
  ASSERT_TRUE(stored);
  try {
    std::rethrow_exception(stored);
  } catch (const Failure& failure) {
    const Failure copy = failure;
    EXPECT_EQ(copy.code(), "raw-deflate-truncated");
    EXPECT_STREQ(copy.what(), "raw deflate truncated");
  }
}

}  // namespace
}  // namespace pelmora77
