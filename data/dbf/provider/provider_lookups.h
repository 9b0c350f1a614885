// Small lookups the provider's reads and writes share: an attribute definition by its metadata
// identity, the name of a catalog or document kind, a typed reference built from a type name
// and identity texts, the target of a list read, planned column states, maps keyed by name
// keys, blank texts and the probe of a table image for a byte string.
//
// Promises: lookups answer null, false or an empty result; nothing here throws for bad input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/name_keys.h"

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataParameter;
}  // namespace pelmora77::application
namespace pelmora77::metadata {
class MetadataUniverse;
}

namespace pelmora77::data {

// The attribute of an attribute field (kind 0, a decimal identity) as find_column_attribute
// finds it; null for any other field.
const application::MetadataParameter* find_attribute_by_id(
    const application::ApplicationModel& model, const std::u16string& kind_word,
    const std::u16string& object_identity, const field::LogicalFieldRef& field);

// The name of the catalog or document with this identity; "" for any other kind word or an
// unknown object.
std::u16string object_name_by_id(const application::ApplicationModel& model,
                                 const std::u16string& kind_word,
                                 const std::u16string& object_identity);

// The typed value of a type name and identity texts, or none: an account of a chart of
// accounts, else exactly one of a catalog, document or enumeration of that name. A catalog or
// document identity is a "dbf-id:" text (empty for the empty reference); an enumeration value
// and an account are named by identity, name or code.
std::optional<value::V7Value> make_typed_reference(const metadata::MetadataUniverse* universe,
                                                   const std::u16string& type_name,
                                                   const std::vector<std::u16string>& identities);

// The object a list read lists.
inline constexpr int32_t kAccountListKindCode = 13;
struct ListReadTarget {
  int32_t kind_code = 0;
  std::u16string kind_word;
  std::u16string identity;  // a metadata identity, or the chart's name for accounts
  bool set = false;
};
void set_list_target(ListReadTarget& target, int32_t kind_code, const std::u16string& kind_word,
                     const std::u16string& identity);
// Lists the accounts of the chart the name resolves to; false, target unchanged, otherwise.
bool set_account_list_target(ListReadTarget& target, const application::ApplicationModel& model,
                             const std::u16string& chart_name);

// The state planned for the field: the state at the position of the field in `fields`; null
// when the field is not planned or `states` is shorter.
template <class State>
const State* find_column_state(const std::vector<field::LogicalFieldRef>& fields,
                               const std::vector<State>& states,
                               const field::LogicalFieldRef& field) {
  for (size_t i = 0; i < fields.size() && i < states.size(); ++i) {
    if (fields[i] == field) return &states[i];
  }
  return nullptr;
}

// The value mapped to the name's name key (normalize_name_key) in a map keyed by name keys.
template <class Value>
const Value* find_by_name_key(const std::map<std::u16string, Value>& map,
                              const std::u16string& name) {
  const auto found = map.find(normalize_name_key(name));
  return found == map.end() ? nullptr : &found->second;
}

// True when every character is a tab, line feed, carriage return or space ("" too).
bool is_blank_text(const std::u16string& text);

// The rows of a whole table held in memory.
struct TableImageProbe {
  bool loaded = false;
  const uint8_t* rows = nullptr;
  size_t row_width = 0;
  size_t row_count = 0;
};
// Whether the bytes occur anywhere in the rows; none when the image is not loaded, has no rows'
// memory or the byte string is empty.
std::optional<bool> image_contains_bytes(const TableImageProbe& image, const uint8_t* bytes,
                                         size_t length);

}  // namespace pelmora77::data
