// Unique tokens made of a caller's prefix and a fresh GUID, e.g.
// "session-{0F8FAD5B-D9CB-469F-A165-70867728950E}".
#pragma once

#include <string>
#include <string_view>

namespace pelmora77 {

// The prefix, "-" and a new GUID in braced upper-case form; empty when no GUID can be made.
std::u16string make_guid_token(std::u16string_view prefix);

}  // namespace pelmora77
