// Hexadecimal form of the hashed text identifiers.
#include "core/text/fnv_hash.h"

namespace pelmora77 {

std::u16string hash_text_to_hex_id(std::u16string_view text) {
  return hash_to_hex_id(fnv1a64_utf16_units(text));
}

std::u16string hash_to_hex_id(uint64_t hash) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string id(16, u'0');
  for (size_t i = id.size(); i-- > 0; hash >>= 4) id[i] = kDigits[hash & 0xF];
  return id;
}

}  // namespace pelmora77
