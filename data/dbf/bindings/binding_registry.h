// Where every logical field of the configuration lives in the base's storage: each catalog and
// document attribute in a column of its table (confirmed against the data dictionary or not), an
// unlimited string outside the row in 1SBLOB, each constant in the constants table, each
// enumeration as a metadata route. Built once when a data session opens and shared as a
// constant afterwards; the route resolution reads it by binding key.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/value/applied/logical_field_ref.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

struct DictionaryTable;

// Storage kinds of a binding.
namespace storage_kind {
inline constexpr int32_t unresolved = 0;
inline constexpr int32_t standard_column = 1;
inline constexpr int32_t attribute_column = 2;  // "SP" + identifier
inline constexpr int32_t outside_row = 3;       // 1SBLOB
inline constexpr int32_t constant_route = 4;
inline constexpr int32_t enumeration_route = 5;
}  // namespace storage_kind

// Binding kind codes beyond the object kinds of the routes (0 catalog, 1 document header,
// 2 document table part).
namespace binding_kind {
inline constexpr int32_t constant = 4;
inline constexpr int32_t enumeration = 5;
}  // namespace binding_kind

struct BindingEntry {
  int32_t object_kind_code = 0;
  int32_t owner_code = 0;  // the kind code for attributes; 3 constants; 4 enumerations
  std::u16string identity;
  field::LogicalFieldRef field;
  int32_t storage_kind = storage_kind::unresolved;
  std::u16string column;
  std::u16string type_text;
  // The declared reference of the definition: its kind ("catalog", "document", "enumeration",
  // "account") and the identity of the object kind it names (empty for "any catalog" and the
  // like). The reference encoders check a written value against both.
  std::u16string type_detail_1;  // the declared reference kind
  std::u16string type_detail_2;  // the declared reference identity
  std::u16string name;
  int32_t length = 0;
  int32_t precision = 0;
  bool standard_column = false;
  bool confirmed = false;
  std::u16string route_label;  // empty for a confirmed dictionary column
};

class BindingRegistry {
 public:
  // Drops an entry whose field is inconsistent or whose binding key is already present (the
  // first entry of a key wins).
  void add(BindingEntry entry);
  const BindingEntry* find(int32_t object_kind_code, const std::u16string& identity,
                           const field::LogicalFieldRef& field) const;
  // The entries of one object, in the order they were added.
  std::vector<const BindingEntry*> owner_entries(int32_t object_kind_code,
                                                 const std::u16string& identity) const;
  // The indexes into entries() of one object's entries, in the order they were added; an empty
  // list shared by the whole process when the object has none.
  const std::vector<size_t>& entries_of(int32_t object_kind_code,
                                        const std::u16string& identity) const;
  const std::vector<BindingEntry>& entries() const { return entries_; }
  // Upper-case hexadecimal of the 64-bit hash over every entry; changes with any entry.
  const std::u16string& fingerprint() const { return fingerprint_; }
  void compute_fingerprint();

 private:
  std::vector<BindingEntry> entries_;
  std::unordered_map<std::u16string, size_t> key_index_;
  std::map<std::pair<int32_t, std::u16string>, std::vector<size_t>> owner_index_;
  std::u16string fingerprint_ = u"14650FB0739D0383";
};

BindingRegistry build_binding_routes(const application::ApplicationModel& model,
                                     const std::vector<DictionaryTable>& tables);

}  // namespace pelmora77::data
