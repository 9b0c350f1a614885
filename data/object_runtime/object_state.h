// The records of the object runtime: what a load or a command answers (ObjectState with its
// catalog, account and document parts), one field of an object part, one table-part line, the
// periodic entry a catalog command writes, the read view of one runtime, list targets and pages,
// document candidates and the object command with its kinds.
//
// Promises: plain values, copied and moved member by member; a default record is the failed or
// empty form its comment names (every flag false, every optional absent, numbers 0, texts empty).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_value.h"
#include "data/dbf/provider/provider_requests.h"

namespace pelmora77::data {
struct ProviderReadViewLease;
}

namespace pelmora77::object_runtime {

class ProviderObjectRuntime;

// Standard field numbers of a logical field reference of kind 1.
namespace standard_field {
inline constexpr int32_t code = 1;
inline constexpr int32_t description = 2;
inline constexpr int32_t parent = 3;
inline constexpr int32_t owner = 4;
inline constexpr int32_t is_folder = 5;
inline constexpr int32_t is_marked = 6;
inline constexpr int32_t number = 7;
inline constexpr int32_t date = 8;
inline constexpr int32_t time = 9;
inline constexpr int32_t document_kind = 10;
inline constexpr int32_t closed = 11;
inline constexpr int32_t line_number = 12;
inline constexpr int32_t identity = 13;
}  // namespace standard_field

// One field of an object part. The stored texts are the provider's text of the value and the
// value's own text when that was taken; the stored text describes the value only while the two
// still agree (an edited value no longer matches its stored text).
struct FieldValue {
  field::LogicalFieldRef field;
  std::u16string caption;
  value::V7Value value;
  std::u16string stored_text;
  std::u16string stored_basis;
  bool has_stored_text = false;
};

// Seven one-byte flags: 0 (false), 1 (true), 2 (false), 3 marked for deletion, 4 posted or
// closed, 5 and 6 the document's two flags from the provider's header (false for others).
using ObjectFlags = std::array<uint8_t, 7>;
namespace object_flag {
inline constexpr size_t present = 1;
inline constexpr size_t marked = 3;
inline constexpr size_t posted = 4;
}  // namespace object_flag

// One table-part line: its reference (the storage identity is the line key), its number, the
// provider row's four flags (deletion mark, posted, closed bit, folder) and its fields.
struct DocumentLineState {
  value::Reference reference;
  int64_t line_number = 0;
  std::array<uint8_t, 4> flags{};
  std::vector<FieldValue> fields;
};

// One dated value of a periodic attribute of a catalog element; a catalog command writes them.
struct PeriodicEntry {
  value::Reference reference;
  std::u16string attribute;  // the attribute's metadata identity
  value::V7Value value;
  std::u16string date;  // "YYYYMMDD" or "YYYY-MM-DD"
  int32_t kind = 0;
  bool flag = false;
  std::u16string value_text;
  std::u16string description;
  std::u16string third_text;
  std::u16string fourth_text;
  bool second_flag = false;
  int32_t length = 0;
  int32_t precision = 0;
};

struct CatalogObjectState {
  value::Reference reference;
  value::Reference parent;  // the empty reference of the same catalog at the top level
  std::vector<FieldValue> fields;
  uint64_t revision = 0;
  ObjectFlags flags{};
  bool is_group = false;
  std::vector<PeriodicEntry> periodic_entries;
};

struct AccountObjectState {
  value::Reference reference;
  std::vector<FieldValue> fields;
  uint64_t revision = 0;
  ObjectFlags flags{};
};

// The accounting record a card attaches to a document before writing it: its entries and two
// alternative pairs of flags, the second pair chosen by `second_pair_selected`.
struct AccountingRecord {
  std::vector<FieldValue> entries;
  std::array<bool, 2> first_pair{};
  std::array<bool, 2> second_pair{};
  bool second_pair_selected = false;
  const std::array<bool, 2>& selected_pair() const {
    return second_pair_selected ? second_pair : first_pair;
  }
};

// The card's extra accounting data of a document.
struct FormExtra {
  int64_t number = 0;
  std::u16string first_text;
  std::u16string second_text;
  std::array<int64_t, 4> numbers{};
  std::string narrow_text;
  std::vector<FieldValue> values;
};

// One posting (accounting entry) a card made for a document.
struct PostingRecord {
  std::vector<FieldValue> fields;
};

// The posting-related parts a card attaches to a document before writing it.
struct DocumentPostingParts {
  std::optional<AccountingRecord> accounting_record;
  bool accounting_flag = false;
  std::optional<FormExtra> form_extra;
  std::array<uint8_t, 3> accounting_marks{};
  std::vector<PeriodicEntry> table_parts;
  bool postings_changed = false;
  std::vector<PostingRecord> postings;

  // Entries, postings or periodic values to be written with the document.
  bool carries_entries() const {
    return postings_changed || !postings.empty() || !table_parts.empty() ||
           (accounting_record && !accounting_record->entries.empty());
  }
};

struct DocumentObjectState {
  value::Reference reference;
  std::u16string position_key;  // 31 characters, or empty when it cannot be made
  std::vector<FieldValue> fields;
  std::vector<DocumentLineState> lines;
  std::u16string line_cursor;  // of the next line page; empty when the lines are complete
  bool has_more_lines = false;
  uint64_t line_position = 0;
  uint64_t line_total = 0;
  bool lines_complete = false;
  uint64_t revision = 0;
  ObjectFlags flags{};
  // Set by a card that wants a posted document posted again when it is saved.
  bool repost_on_write = false;
  DocumentPostingParts posting_parts;
};

// The answer of every load and every command. A failed state has only its code and message.
struct ObjectState {
  bool ok = false;
  bool committed = false;
  bool storage_may_have_changed = false;
  std::optional<CatalogObjectState> catalog;
  std::optional<DocumentObjectState> document;
  uint64_t revision = 0;
  std::u16string code;
  std::u16string message;
  std::optional<AccountObjectState> account;
};

// The header of a document without its lines.
struct DocumentHeaderPart {
  value::Reference reference;
  std::vector<FieldValue> fields;
  uint64_t revision = 0;
  ObjectFlags flags{};
};
struct DocumentHeader {
  bool ok = false;
  std::optional<DocumentHeaderPart> header;
  std::u16string code;
  std::u16string message;
};

// A read view issued by one runtime: current while the provider's session token is the one it
// was taken under and only for the runtime that issued it.
struct RuntimeReadView {
  uint64_t lease_number = 0;  // 0: no view
  std::u16string session_token;
  const ProviderObjectRuntime* owner = nullptr;  // identity only
  std::shared_ptr<data::ProviderReadViewLease> lease;
};

struct ListTarget {
  std::u16string kind;  // "catalog", "document", "journal" or "account"
  std::u16string identifier;
  std::u16string code;
  std::u16string message;
  std::u16string target_token;
  bool ok = false;
};

struct ListColumn {
  field::LogicalFieldRef field;
  std::u16string title;
};

// Row flags: 0, 1, 0, then the provider row's posted, closed bit, two mark bytes (deletion mark,
// 0), folder flag and line flag; a projected document line has only the last one set.
using ListRowFlags = std::array<uint8_t, 9>;

struct ListRow {
  value::Reference reference;      // the row's object
  value::Reference row_reference;  // the row in its list (catalog or account kind)
  std::vector<FieldValue> cells;
  ListRowFlags flags{};
};

struct ListPage {
  ListTarget target;
  std::vector<ListColumn> columns;
  std::vector<ListRow> rows;
  std::u16string cursor;
  bool has_more = false;
  std::u16string code;
  std::u16string message;
  std::vector<std::u16string> tokens;
  uint64_t position = 0;
  uint64_t total = 0;
  bool total_is_estimate = false;
};

// One page of a list. The common block (columns, filters, order, cursor, page size, position and
// the journal texts) goes to the provider's request as it is; the target names the list; owner
// and parent restrict catalog pages (the parent is the account of an account page).
struct ListPageRequest {
  ListTarget target;
  data::RecordSelectionRequest common;
  value::Reference owner;
  bool has_owner = false;
  value::Reference parent;
  bool has_parent = false;
  bool storage_columns_only = false;
  bool include_extra = false;
};

struct DocumentCandidates {
  bool supported = false;
  bool identities_checked = false;
  std::vector<value::Reference> references;
  std::u16string code = u"unsupported";
  std::u16string message;
  std::u16string detail;
};

// What a command does. Outside 0..7 a kind is an update.
enum class ObjectCommandKind : int32_t {
  create = 0,
  update = 1,
  mark_delete = 2,
  unmark_delete = 3,
  physical_delete = 4,
  post = 5,
  unpost = 6,
  toggle_postings = 7,
};

// The parameters of a posting: passed to the document writer unchanged.
struct PostingInvocation {
  int64_t value = 0;
  std::optional<module::RuntimeValue> argument;
};

// One change of one object: exactly one of catalog and document, as the caller loaded and
// edited it; confirmed is required for a physical deletion.
struct ObjectCommand {
  ObjectCommandKind kind = ObjectCommandKind::update;
  std::optional<CatalogObjectState> catalog;
  std::optional<DocumentObjectState> document;
  std::optional<PostingInvocation> posting;
  bool confirmed = false;
};

}  // namespace pelmora77::object_runtime

namespace pelmora77::navigation {

// A named object or navigation target in its context: the six texts of a reference (used also
// for a kind word, a display name, two names, a command target and a command word), the empty
// flag, two further texts and two numbers.
struct ContextReference {
  std::u16string object_kind;
  std::u16string metadata_id;
  std::u16string logical_type_name;
  std::u16string logical_value_id;
  std::u16string storage_id;
  std::u16string document_type_id;
  bool empty = false;
  std::u16string first_extra;
  std::u16string second_extra;
  int32_t first_number = 0;
  int32_t second_number = 0;
};

}  // namespace pelmora77::navigation
