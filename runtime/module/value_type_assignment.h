// Assigning a value type (НазначитьТип): a value of undefined type gets a concrete type, either
// on one attribute description (catalog and document objects) or on one definition of a store
// of value definitions (constants and periodic attributes of the legacy object model).
//
// Promises: nothing changes before every check has passed; a type that cannot be applied leaves
// the attribute or definition as it was. The type arrives as a sample value: a reference gives
// its reference type, a text the string type, a number the number type, a date the date type,
// the undefined value keeps the type undefined (the sizes are still set).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::module {

// The type part of an attribute or definition that a type assignment replaces.
struct AttributeTypeDescription {
  std::u16string key;
  std::u16string name;
  std::u16string type_name;  // "S", "N", "D", empty for undefined, or a reference kind word
  std::u16string type_text;  // a reference type's metadata object
  int32_t length = 0;
  int32_t precision = 0;
};

struct TypeBuildOptions {
  bool keep_defaults = false;  // absent sizes keep the old ones instead of 0
  bool text_kinds = false;     // value kinds 3 and 19 also give the string type
  bool catalog_only = false;   // a reference type must be a catalog reference
};

// The old description with its type texts replaced and its sizes set; false when the value's
// type cannot be applied.
bool build_attribute_type(const AttributeTypeDescription& old, const value::V7Value& type,
                          std::optional<int32_t> length, std::optional<int32_t> precision,
                          TypeBuildOptions options, AttributeTypeDescription& out);

RuntimeResponse apply_attribute_type(AttributeTypeDescription* attribute,
                                     const value::V7Value& type, std::optional<int32_t> length,
                                     std::optional<int32_t> precision, TypeBuildOptions options);

// A store of value definitions (constants or periodic attributes).
struct ValueDefinitionStore {
  struct Definition {
    std::u16string name;
    std::u16string second_name;
    AttributeTypeDescription type;
  };
  struct CachedValue {
    std::u16string name;
    value::V7Value value;
  };
  std::vector<Definition> definitions;
  std::vector<CachedValue> cached_values;
  std::map<std::u16string, bool> dynamic_definitions;  // whether the type may be assigned
};

struct SetValueTypeResult {
  bool ok = false;
  std::string code;
};

SetValueTypeResult set_value_type(ValueDefinitionStore& store, std::u16string_view name,
                                  const value::V7Value& type, int32_t length, int32_t precision);

}  // namespace pelmora77::module
