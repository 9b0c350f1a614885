// SHA-256 through the operating system's provider (CNG on Windows, libcrypto elsewhere), for
// digests that name files and configurations. The two failure kinds are told apart because
// callers report a missing provider differently from a failed calculation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pelmora77::platform {

enum class Sha256Status { ok, unavailable, failed };

Sha256Status sha256(const uint8_t* data, size_t size, std::array<uint8_t, 32>& digest);

}  // namespace pelmora77::platform
