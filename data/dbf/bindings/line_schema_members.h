// The members of a document table part's line schema, one per binding entry of its columns.
// An entry that cannot be loaded (unconfirmed, kept outside the row, not a line attribute) or
// that would repeat a member is refused; the caller reports refusals with its own codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"

namespace pelmora77::data {

struct BindingEntry;

// How a line member is stored.
namespace line_storage {
inline constexpr int32_t attribute_column = 1;  // an "SP" column
inline constexpr int32_t standard_column = 2;
inline constexpr int32_t storage_kind_6 = 3;
}  // namespace line_storage

struct LineSchemaMember {
  field::LogicalFieldRef field;
  std::u16string name;
  std::u16string type_text;
  int32_t length = 0;
  int32_t precision = 0;
  std::u16string type_detail_1;
  std::u16string type_detail_2;
  int32_t storage_code = 0;
};

// Appends the member of a confirmed table-part attribute entry; false, with nothing added, for
// any other entry and for one whose field or name a member already has.
bool add_line_member_from_binding(std::vector<LineSchemaMember>& members,
                                  const BindingEntry& entry);

}  // namespace pelmora77::data
