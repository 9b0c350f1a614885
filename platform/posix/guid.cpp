// Native: a random (version 4, RFC 4122 variant) GUID from the kernel's random source, laid out
// as Windows formats a GUID: Data1, Data2 and Data3 as numbers, then the eight bytes of Data4.
#include "platform/guid.h"

#include <sys/random.h>

#include <array>
#include <cstdint>

namespace pelmora77::platform {
namespace {

bool fill_random(uint8_t* bytes, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(bytes + filled, size - filled, 0);
    if (got <= 0) return false;
    filled += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::u16string new_guid_text() {
  std::array<uint8_t, 16> bytes{};
  if (!fill_random(bytes.data(), bytes.size())) return {};
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(38);
  text.push_back(u'{');
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back(u'-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  text.push_back(u'}');
  return text;
}

}  // namespace pelmora77::platform
