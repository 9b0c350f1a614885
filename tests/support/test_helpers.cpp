// Small helpers that tests of every folder share.
#include "tests/support/test_helpers.h"

#include "platform/text_conversion.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::test {

std::u16string wide(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& text = path.native();
  return std::u16string(text.begin(), text.end());
#else
  return platform::utf8_to_utf16(path.native());
#endif
}

std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Given by the build rather than taken from __FILE__, which compilers may shorten.
std::filesystem::path source_folder() { return PELMORA_TESTS_SOURCE_DIR; }

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
  return bytes(read_file(path));
}

}  // namespace pelmora77::test
