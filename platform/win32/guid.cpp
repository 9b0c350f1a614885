// Windows: CoCreateGuid, formatted by StringFromGUID2 into a 40-unit buffer.
#include "platform/guid.h"

#include <windows.h>
#include <objbase.h>

namespace pelmora77::platform {

std::u16string new_guid_text() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  wchar_t buffer[40] = {};
  const int written = StringFromGUID2(guid, buffer, 40);
  if (written <= 1) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer),
                        static_cast<size_t>(written - 1));
}

}  // namespace pelmora77::platform
