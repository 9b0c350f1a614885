// Outside tools of the tests (see the header).
#include "tests/support/outside_tool.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/environment.h"

namespace pelmora77::test {

bool outside_tool_present(bool present, const std::string& name) {
  if (present) return true;
  const std::optional<std::u16string> setting =
      platform::get_environment_variable(u"PELMORA_OUTSIDE_TOOLS");
  if (setting && *setting == u"required") {
    ADD_FAILURE() << name << " is missing; ./test.sh installs it";
  } else {
    [&] { GTEST_SKIP() << name << " is missing"; }();
  }
  return false;
}

}  // namespace pelmora77::test
