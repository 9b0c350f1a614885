// MD5 (RFC 1321), needed only because the legacy user list stores password digests in it.
// Nothing new may be protected with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelmora77::users_file {

// The digest of the bytes; the working state is wiped before returning.
std::array<uint8_t, 16> md5(const uint8_t* data, size_t size);

// Overwrites memory in a way the compiler may not drop (for passwords and their derivatives).
void secure_wipe(void* data, size_t size);

}  // namespace pelmora77::users_file
