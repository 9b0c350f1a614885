// Untyped stored values read back (see the header): the bytes are converted from Windows-1251
// and read by the typed-text reader that the provider's other universal columns use, so that a
// value reads the same wherever the legacy base stored it.
#include "data/dbf/values/untyped_stored_value.h"

#include <string>

#include "data/dbf/values/field_value_text.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::data {

std::optional<value::V7Value> decode_untyped_stored_value(std::string_view stored) {
  // Parts are padded with spaces to the VALUE width; the padding is no part of the value.
  const size_t last = stored.find_last_not_of(' ');
  if (last == std::string_view::npos) return value::set_empty_v7_value();
  const std::string utf8 = database::decode_dbf_text(stored.data(), last + 1);
  const char letter = utf8.empty() ? '\0' : utf8[0];
  switch (letter) {
    case 'N':
    case 'S':
    case 'D':
    case 'B':
    case 'O':
    case 'U':
      break;
    default:
      return std::nullopt;
  }
  // References keep their fixed-width identity, blanks included.
  const bool reference = letter == 'B' || letter == 'O';
  const std::string text =
      reference ? database::decode_dbf_text(stored.data(), stored.size()) : utf8;
  std::optional<value::V7Value> decoded =
      decode_reference_field(text.data(), text.size(), value::kind::none);
  if (!decoded || decoded->kind == value::kind::empty) return std::nullopt;
  return decoded;
}

}  // namespace pelmora77::data
