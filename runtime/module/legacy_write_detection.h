// The test that refuses changes to legacy objects (documents, catalogs, accounting operations)
// while a card is shown in view mode, and the fixed set of automation object names that the
// language replaces with its own objects.
//
// Promises: the write test answers false whenever the thread's view-mode flag is clear; member
// and method names are compared exactly, object kinds after case folding. The ProgID test folds
// the name first, so letter case never matters there.
#pragma once

#include <string_view>

#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

bool is_legacy_write_request(const RuntimeRequest& request);

bool is_allowed_automation_progid(std::string_view name);
// Whether a creation name looks like an automation ProgID (ends with ".application" or begins
// with one of the automation prefixes), after folding.
bool looks_like_automation_progid(std::string_view name);

}  // namespace pelmora77::module
