// Shared by the IR tests: the SHA-256 of a text as the decoder expects it.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/text/lower_hex.h"
#include "platform/sha256.h"

namespace pelmora77::module_ir::test {

inline std::string digest_of(std::string_view text) {
  std::array<uint8_t, 32> digest{};
  platform::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
  return text::to_lower_hex(digest.data(), digest.size());
}

}  // namespace pelmora77::module_ir::test
