// The interval of idle processing that module code registers, as the launcher's timer takes it:
// whole seconds turned into milliseconds that a Windows timer accepts.
#pragma once

#include <cstdint>
#include <optional>

namespace pelmora77 {

// The milliseconds of the interval; none when the seconds reach 4,294,968 or their milliseconds
// pass 2,147,483,647 (the largest interval accepted is 2,147,483 s).
std::optional<uint32_t> idle_interval_milliseconds(uint64_t seconds);

}  // namespace pelmora77
