// The idle interval's range check.
#include "app/shell/idle_interval.h"

namespace pelmora77 {

std::optional<uint32_t> idle_interval_milliseconds(uint64_t seconds) {
  if (seconds >= 4294968u) return std::nullopt;
  const uint64_t milliseconds = seconds * 1000u;
  if (milliseconds > 2147483647u) return std::nullopt;
  return static_cast<uint32_t>(milliseconds);
}

}  // namespace pelmora77
