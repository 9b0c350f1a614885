// Whether an attribute of the application model holds numbers, as the document totals of the
// language accept it. The model's attribute record lives in a higher layer, so the test takes
// the attribute's type text and its two type-qualifier texts.
#pragma once

#include <string_view>

namespace pelmora77::value {

// "n", "число" and "number" (any case) are numeric; "u", "undefined" and "неопределенный" only
// when both qualifiers are empty (a type not narrowed further).
bool is_numeric_attribute_type(std::u16string_view type_text, std::u16string_view qualifier_first,
                               std::u16string_view qualifier_second);

}  // namespace pelmora77::value
