// Failed system calls as failure records, and the path conversions of the transaction code.
#include "storage/transaction/system_failure.h"

#include "platform/os_file.h"
#include "platform/text_conversion.h"

namespace pelmora77::database {

std::string format_system_failure(const std::string& operation) {
  const uint32_t code = platform::last_error();
  return operation + " failed: " + std::to_string(code);
}

Failure system_failure(const std::string& operation) {
  const uint32_t code = platform::last_error();
  return system_call_failure(operation + " failed: " + std::to_string(code), code);
}

void throw_system_failure(const std::string& operation) { throw system_failure(operation); }

std::string utf8_path_text(const std::u16string& path) { return platform::utf16_to_utf8(path); }

std::filesystem::path to_fs_path(const std::u16string& path) {
#ifdef _WIN32
  return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
  return std::filesystem::path(platform::utf16_to_utf8(path));
#endif
}

std::u16string from_fs_path(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& text = path.native();
  return std::u16string(text.begin(), text.end());
#else
  return platform::utf8_to_utf16(path.native());
#endif
}

}  // namespace pelmora77::database
