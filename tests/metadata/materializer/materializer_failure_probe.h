// The code and message a materializer call fails with, shared by the tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer::test_probe {

// The failure's code and message, or {"no failure", ""} when the call returns.
inline std::pair<std::u16string, std::u16string> materializer_failure_of(
    const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return {failure.code, failure.message};
  }
  return {u"no failure", u""};
}

inline std::u16string materializer_code_of(const std::function<void()>& action) {
  return materializer_failure_of(action).first;
}

}  // namespace pelmora77::configuration_materializer::test_probe
