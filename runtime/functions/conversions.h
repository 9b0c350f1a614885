// The conversions of the built-in language between its values and texts or numbers: the string
// presentation of any value (Строка, also used by the string functions and by Формат), a number
// from any value with the language's number-text grammar (Число), the type name and the legacy
// type code of a value (ТипЗначенияСтр, ТипЗначения), Мин and Макс, and the empty value of a
// type named by text.
//
// Promises: stateless; every failure is an error response with its own code; nothing throws.
#pragma once

#include <functional>

#include <optional>
#include <string>
#include <string_view>

#include "core/value/applied/v7_value.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

// True when a reference value's presentation can be shown instead of its identity.
bool has_reference_presentation(const value::V7Value& value);

// The calling context's value resolver: the shared value behind a language value that the
// bridge alone cannot produce (metadata items, legacy catalog and document objects, references
// without presentation, accounting operations); null when it knows none.
using ValueResolver = std::function<value::SharedV7Value(const RuntimeValue&)>;

RuntimeResponse present_value_as_string(const RuntimeValue& value);
RuntimeResponse present_value_as_string(const RuntimeValue& value, const ValueResolver& resolver);
RuntimeResponse convert_value_to_number(const RuntimeValue& value);
// The number-text grammar of Число; false with "number-overflow" beyond the decimal limits.
bool parse_number_text(std::string_view text, value::Decimal& out, std::string& code);
std::string value_type_name(const RuntimeValue& value);
RuntimeResponse value_type_code(const RuntimeValue& value);
// Мин (greatest false) and Макс (greatest true).
RuntimeResponse extreme_value(const std::vector<RuntimeValue>& arguments, bool greatest);
std::optional<value::V7Value> resolve_empty_value_for_type_name(const RuntimeValue& value);

}  // namespace pelmora77::module
