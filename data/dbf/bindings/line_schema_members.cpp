// Line schema members from binding entries (see the header).
#include "data/dbf/bindings/line_schema_members.h"

#include <algorithm>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"

namespace pelmora77::data {

namespace {

// Storage kind 6 has no name among the registry's kinds; line schemas accept it as the third
// way of keeping a member.
constexpr int32_t kStorageKind6 = 6;

int32_t storage_code_of(int32_t kind) {
  if (kind == storage_kind::attribute_column) return line_storage::attribute_column;
  if (kind == storage_kind::standard_column) return line_storage::standard_column;
  if (kind == kStorageKind6) return line_storage::storage_kind_6;
  return 0;
}

}  // namespace

bool add_line_member_from_binding(std::vector<LineSchemaMember>& members,
                                  const BindingEntry& entry) {
  if (entry.object_kind_code != object_kind::document_lines ||
      entry.owner_code != object_kind::document_lines || !entry.confirmed ||
      !entry.field.is_consistent() || entry.name.empty()) {
    return false;
  }
  const bool repeated = std::any_of(members.begin(), members.end(), [&](const auto& member) {
    return member.field == entry.field || member.name == entry.name;
  });
  if (repeated) return false;
  const int32_t storage_code = storage_code_of(entry.storage_kind);
  if (storage_code == 0) return false;
  members.push_back({entry.field, entry.name, entry.type_text, entry.length, entry.precision,
                     entry.type_detail_1, entry.type_detail_2, storage_code});
  return true;
}

}  // namespace pelmora77::data
