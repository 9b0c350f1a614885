// The process environment, read as UTF-16 text on both builds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::platform {

// The variable's value; empty optional when it is not set.
std::optional<std::u16string> get_environment_variable(std::u16string_view name);

// Sets (or, with an empty optional, removes) a variable of this process; for tests and for
// passing switches on to child processes.
bool set_environment_variable(std::u16string_view name, const std::optional<std::u16string>& value);

}  // namespace pelmora77::platform
