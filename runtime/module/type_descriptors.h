// The value types module code names as texts when it assigns a type at run time (НазначитьТип of
// constants and of periodic objects): a type descriptor is a sample value of the type, and the
// optional size arguments (length, precision) that go with it.
//
// Promises: pure reads of the configuration's name index; type names are compared exactly (case
// and spelling matter); nothing throws for bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::application {
struct MetadataObject;
}
namespace pelmora77::metadata {
class MetadataUniverse;
}

namespace pelmora77::module {

// The empty reference of `value_kind` (8 catalog, 10 document, 13 account) to the object that
// `metadata` and `type_scope` name, as a value; a kind-0 value when the reference would not be
// well formed.
value::V7Value make_empty_reference_value(int32_t value_kind, std::u16string object_kind,
                                          std::u16string metadata, std::u16string type_scope);

// The descriptor of a type name: empty, "Неопределенный", "Undefined" the undefined value;
// "Строка"/"String" an empty string; "Число"/"Number" the number 0; "Дата"/"Date" the empty date;
// "Справочник.", "Документ.", "Перечисление." and a name the empty value of that catalog,
// document kind or enumeration; "Счет"/"Account" the empty account of the main chart. None when
// the name is not one of these or names nothing in the configuration (a prefix needs a name).
std::optional<value::V7Value> resolve_type_descriptor(const metadata::MetadataUniverse* universe,
                                                      std::u16string_view name);

// The type name an argument gives: a value without a reference of kind scalar, string or text.
std::optional<std::u16string> type_name_argument(const RuntimeValue& argument);

// A size argument at `index`: true with `out` unchanged when there is none; true with `out` set
// for an integer 0..2147483647; false otherwise (an explicit undefined is false too).
bool read_optional_size_argument(const RuntimeRequest& request, size_t index, int32_t& out);

// An integer argument: a number without a fraction that fits 64 bits.
std::optional<int64_t> integer_argument(const RuntimeValue& argument);

}  // namespace pelmora77::module
