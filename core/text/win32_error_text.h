// Messages for failed system calls: "CreateFileW failed (5): Access is denied."
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora77 {

// The operation, " failed (", the code in unsigned decimal and ")", then ": " and the system's
// message for the code when it has one (without trailing line breaks).
std::u16string format_win32_error(std::u16string_view operation, uint32_t code);

}  // namespace pelmora77
