// For tests that compare with an outside tool (python3, python3-dbf, python3-olefile, libgsf-bin's
// gsf, libdbd-xbase-perl's index_dump): whether the tool is there, and what its absence means.
// ./test.sh installs every such tool and sets PELMORA_OUTSIDE_TOOLS to "required", so that a
// comparison never passes or skips silently there; elsewhere a missing tool skips the test.
#pragma once

#include <string>

namespace pelmora77::test {

// True when the tool is present. When it is missing, the running test fails if
// PELMORA_OUTSIDE_TOOLS is "required" and is marked skipped otherwise; the caller then leaves the
// comparison out (returns).
bool outside_tool_present(bool present, const std::string& name);

}  // namespace pelmora77::test
