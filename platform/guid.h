// Fresh globally unique identifiers, for tokens that must never repeat across processes.
#pragma once

#include <string>

namespace pelmora77::platform {

// A new random GUID in its braced upper-case 38-character form
// ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"); empty when the system cannot make one.
std::u16string new_guid_text();

}  // namespace pelmora77::platform
