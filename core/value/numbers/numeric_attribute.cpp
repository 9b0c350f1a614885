// The numeric attribute test.
#include "core/value/numbers/numeric_attribute.h"

#include <string>

#include "core/text/text.h"

namespace pelmora77::value {

bool is_numeric_attribute_type(std::u16string_view type_text, std::u16string_view qualifier_first,
                               std::u16string_view qualifier_second) {
  const std::u16string word = to_lower_case(type_text.data(), type_text.size());
  if (word == u"n" || word == u"число" || word == u"number") return true;
  if (word == u"u" || word == u"undefined" || word == u"неопределенный") {
    return qualifier_first.empty() && qualifier_second.empty();
  }
  return false;
}

}  // namespace pelmora77::value
