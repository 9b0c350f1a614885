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

#include <filesystem>

#include "platform/process_info.h"

namespace pelmora77::module_ir::test {

// The stand-in compiler built beside the test program, and our real compiler in the build's
// syntax-ir folder.
inline std::u16string fake_compiler_path() {
  const std::filesystem::path self(platform::current_executable_path());
#ifdef _WIN32
  return (self.parent_path() / "fake_syntax_ir.exe").u16string();
#else
  return (self.parent_path() / "fake_syntax_ir").u16string();
#endif
}

inline std::u16string real_compiler_path() {
  const std::filesystem::path self(platform::current_executable_path());
  return (self.parent_path().parent_path().parent_path() / "syntax-ir" / "Pelmora.Syntax.Ir.exe")
      .u16string();
}

}  // namespace pelmora77::module_ir::test
