// Locale-independent lower-casing of UTF-16 text by the operating system's own case tables, so
// that keys lower-cased here compare the same on every machine whatever the user's language.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::platform {

// The text lower-cased with the invariant locale; empty optional when the system cannot map it
// (the caller then falls back to the C run time's per-unit lower-casing). Surrogates and units
// without a lower-case form stay as they are; the length never changes.
std::optional<std::u16string> lower_case_invariant(std::u16string_view text);

}  // namespace pelmora77::platform
