// Locale-independent upper-casing of UTF-16 text, unit by unit, so that keys built from it (lock
// identities of file names) are the same in every process whatever its user's language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::platform {

// The text upper-cased with the invariant locale; empty optional when the system cannot map it.
// The length never changes.
std::optional<std::u16string> upper_case_invariant(std::u16string_view text);

}  // namespace pelmora77::platform
