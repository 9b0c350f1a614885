#include "platform/environment.h"

#include <cstdlib>

#include "platform/text_conversion.h"

namespace pelmora77::platform {

std::optional<std::u16string> get_environment_variable(std::u16string_view name) {
  const std::string key = utf16_to_utf8(name);
  if (key.empty()) return std::nullopt;
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return std::nullopt;
  return utf8_to_utf16(value);
}

bool set_environment_variable(std::u16string_view name,
                              const std::optional<std::u16string>& value) {
  const std::string key = utf16_to_utf8(name);
  if (key.empty()) return false;
  if (!value) return ::unsetenv(key.c_str()) == 0;
  return ::setenv(key.c_str(), utf16_to_utf8(*value).c_str(), 1) == 0;
}

}  // namespace pelmora77::platform
