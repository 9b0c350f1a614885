// The stored operating mode of the program (compatibility, consultant, analyst, developer;
// the architect mode is shown but never selectable): the DWORD "OperatingMode" under
// "Software\Pelmora77\Runtime". Until the AI workspace library owns these reads and writes,
// the launcher and the shell use these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77 {

class IUserRegistry;

inline constexpr std::u16string_view kRuntimeKey = u"Software\\Pelmora77\\Runtime";
inline constexpr int kOperatingModeCount = 5;
inline constexpr int kArchitectMode = 4;

// 0..3 as stored; a missing value or anything else reads as 0.
int read_operating_mode(IUserRegistry& registry);
// Stores 0..3; false for any other mode or when the write fails.
bool write_operating_mode(IUserRegistry& registry, int mode);
// The Russian display name of modes 0..4; empty for others.
std::u16string operating_mode_display_name(int mode);

}  // namespace pelmora77
