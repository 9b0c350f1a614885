// The plain records of the provider's document mutations that the write helpers read, and the
// result of the constant and periodic writers. Callers fill the requests; the writers fill the
// native members. Value types, copied and moved member by member.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/runtime/runtime_value.h"
#include "data/dbf/provider/provider_requests.h"
#include "data/dbf/session/saved_operation_header.h"
#include "data/dbf/writes/documents/operation_snapshot.h"
#include "data/dbf/writes/field_change.h"

namespace pelmora77::data {

// What a mutation request asks for; documents and other objects share the numbers.
namespace mutation_kind {
inline constexpr int32_t save = 0;
inline constexpr int32_t create = 1;
inline constexpr int32_t set_delete_mark = 2;
inline constexpr int32_t clear_delete_mark = 3;
inline constexpr int32_t permanent_delete = 4;
inline constexpr int32_t post = 5;
inline constexpr int32_t unpost = 6;
inline constexpr int32_t toggle_posting = 7;
}  // namespace mutation_kind

// One table-part row of a document mutation.
struct DocumentLineChanges {
  std::vector<FieldChange> changes;
};

// A line member as the native side loads and writes it.
struct MutationLineSchemaMember {
  field::LogicalFieldRef field;
  std::u16string native_name;
  bool loadable = false;
};

struct DocumentMutationRequest {
  ObjectKey key;
  std::vector<FieldChange> header_changes;
  std::vector<DocumentLineChanges> line_changes;
  uint64_t expected_revision = 0;  // 0: the caller read none
  int32_t kind = mutation_kind::save;
  // Filled by the document mutation boundary for the native side.
  std::u16string native_object_name;
  std::u16string native_number;
  std::u16string native_date;
  std::vector<MutationLineSchemaMember> line_schema;
  std::u16string line_table;
  bool line_schema_complete = false;
  bool repost_on_write = false;
  // The accounting part, read by the own document writer.
  std::optional<OperationSnapshot> operation_snapshot;
  bool operation_header_change = false;  // the request changes the operation header
  bool operation_exists = false;         // selective mode: the document shall have an operation
  bool operation_decision = false;       // the request carries a selective decision
  bool standalone_operation = false;     // writes the operation together with its movements
  bool posting_row_payload = false;      // a posting input carrying changed document rows
  std::vector<PeriodicMovement> periodic_movements;
  std::vector<DeferredHeaderWrite> deferred_header_writes;
  bool references_checked = false;  // the caller found nothing referring to the document
  std::optional<SavedOperationHeader> saved_header;
  // The parameters of a posting, taken unchanged from a post command (0 and none otherwise);
  // their meaning belongs to the posting path, which answers "Закрыто" before reading them.
  int64_t posting_value = 0;
  std::optional<module::RuntimeValue> posting_language_value;
};

// The result of the constant and periodic writers: "ok" with an empty message, or a refusal.
struct ConstantWriteResult {
  bool ok = false;
  std::u16string code;
  std::u16string message;
};

}  // namespace pelmora77::data
