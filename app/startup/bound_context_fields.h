// The reader that compiled module code of a card uses for the card's bound names when the fast
// runtime is on: each bound name is a record of the bound context (a module value, a field of the
// card's object or a field of the form), read by its index without a name lookup.
//
// Promises: never throws; an index past the end, or a module-value record without its value, is
// an error (2) with its code, a field that is not there is "not found" (0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/value/runtime/runtime_value.h"

namespace pelmora77 {

// The field a record is bound to: its owner and its own identifier and name.
struct BoundFieldBinding {
  std::u16string owner_id;
  std::u16string owner_name;
  std::u16string field_id;
  std::u16string field_name;
};

// One field of a field list with its current value.
struct BoundFieldValue {
  BoundFieldBinding binding;
  module::RuntimeValue value;
};

namespace bound_kind {
inline constexpr int32_t module_value = 0;
inline constexpr int32_t object_field = 1;
inline constexpr int32_t form_field = 2;
}  // namespace bound_kind

struct BoundContextRecord {
  int32_t kind = bound_kind::module_value;
  const module::RuntimeValue* value = nullptr;  // kind 0
  BoundFieldBinding binding;                    // kinds 1 and 2
};

struct BoundContext {
  std::vector<BoundContextRecord> records;
  const std::vector<BoundFieldValue>* object_fields = nullptr;  // the card's object
  const std::vector<BoundFieldValue>* form_fields = nullptr;    // null when the form has none
};

// 1 read into `value`, 0 not found, 2 failed with `error`.
int32_t read_bound_context_field(const BoundContext* context, size_t index,
                                 module::RuntimeValue& value, std::string& error);

}  // namespace pelmora77
