// Narrow (char) texts handed over by the C run time or the standard library, read the way the
// standard library reads narrow file-system paths.
#pragma once

#include <string>

namespace pelmora77::platform {

// Converts a NUL-terminated narrow text to UTF-16 with the code page of narrow paths (UTF-8
// when the C run time's locale is UTF-8, else the ANSI code page, or the OEM code page when the
// file functions are switched to it; UTF-8 on the native build). Throws std::system_error when
// the bytes are not valid in that code page. A null pointer reads as the empty text.
std::u16string widen_narrow_path_text(const char* text);

}  // namespace pelmora77::platform
