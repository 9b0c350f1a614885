// The records the provider's operations take and fill: list targets and schemas, pages with their
// rows and cells, the logical read request and its resolved plan, object records, and the result
// records of the document, analytics, lock and mutation operations. Plain value types; every
// result carries a code ("ok" or an error code) and a Russian message for the user.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/provider/provider_conditions.h"
#include "data/dbf/provider/provider_requests.h"
#include "data/dbf/writes/field_change.h"

namespace pelmora77::data {

class IObjectLockLease;

// The code a slot answers while the operation behind it is not part of this provider yet.
inline constexpr char16_t kSlotUnavailableCode[] = u"provider-slot-unavailable";

// A column of a list schema and a field of an object record: the field and its display title.
struct RecordField {
  field::LogicalFieldRef field;
  std::u16string title;
};

// One decoded cell.
struct FieldValue {
  std::u16string display;  // what a list shows
  std::u16string stored;   // the field text as decoded from the DBF; may be empty
  std::string raw;         // the field's bytes as stored; may be empty
  std::u16string identity;
  bool is_reference = false;
  value::V7Value value;
};

struct DataRow {
  std::u16string identity;  // "dbf-id:" + upper-case hex of the identity bytes
  ObjectKey key;
  std::u16string second_identity;  // journal rows: a copy of the identity
  std::u16string source;           // journal rows: "journal:1SJOURN.IDDOC"
  int32_t source_kind = 3;         // 1 for journal rows
  uint64_t record_number = 0;
  std::u16string parent_identity;  // empty at the top level of a hierarchical list
  int32_t line_number = 0;
  bool deletion_mark = false;
  bool posted = false;
  bool closed_flag = false;  // the value-4 bit of CLOSED
  bool is_folder = false;
  std::u16string status;  // empty, or a row status such as "document-header-missing"
  std::vector<FieldValue> cells;
};

struct DataPage {
  std::vector<DataRow> rows;
  std::u16string next_cursor;
  bool has_more = false;
  std::u16string code = u"ok";
  std::u16string message;
  std::u16string plan;  // the data-map token followed by the read's diagnostic pairs
  uint64_t position = 0;
  uint64_t total = 0;
  bool total_is_estimate = false;
};

// A page with every member at its default and the given code and message.
DataPage make_error_page(std::u16string code, std::u16string message);

struct ListTarget {
  std::u16string kind;  // "catalog", "document", "journal", "account" or empty
  std::u16string id;
  std::u16string code;
  std::u16string message;
  std::u16string token;
};

struct ListSchema {
  std::vector<RecordField> columns;
  std::u16string code;
  std::u16string message;
  std::u16string token;
};

// The logical read request that passes the access gate.
struct DataRequest {
  int32_t kind = 0;  // 0 catalog, 1 document header, 2 document lines, 3 journal
  std::u16string object_id;
  std::vector<field::LogicalFieldRef> fields;
  FilterCondition filter;
  std::vector<FilterCondition> and_conditions;
  std::vector<AdvancedCondition> advanced_conditions;
  std::u16string periodic_date;
  std::vector<OrderItem> order;
  std::vector<value::Reference> element_list;
  bool element_list_given = false;
  std::u16string period_start;
  std::u16string period_end;
  std::u16string journal;
  std::vector<std::u16string> journal_members;
  bool all_members = false;
  bool membership_resolved = true;
  std::u16string cursor;
  int32_t limit = -1;  // 0 and -1: no limit
};

// The resolved read, or a refusal in code and message.
struct DataPlan {
  std::u16string key;  // "plan-v2-" + upper-case hex, empty unless resolved
  int32_t kind = 0;
  std::u16string object_id;
  std::vector<field::LogicalFieldRef> fields;
  field::LogicalFieldRef filter_field;
  bool has_filter_field = false;
  std::vector<OrderItem> order;
  int32_t limit = -1;
  bool resolved = false;
  bool storage_confirmed = false;  // set together with resolved
  std::u16string code;
  std::u16string message;
  std::u16string table_path;  // the storage table the plan reads
};

struct ObjectRecord {
  ObjectKey key;
  std::vector<RecordField> fields;
  std::vector<FieldValue> values;  // one per field
  uint64_t revision = 0;
  std::u16string code;
  std::u16string message;
  std::u16string diagnostic;
  std::optional<bool> journal_flag;  // documents only
};

// Document candidates of a reference search.
struct DocumentCandidate {
  ObjectKey identity;
  std::u16string storage;
};
struct DocumentCandidates {
  bool answered = false;
  std::vector<DocumentCandidate> candidates;
  std::u16string code;
  std::u16string message;
  std::u16string note;
};

struct LineSchemaAnswer {
  bool supported = false;
  bool complete = false;
  std::u16string code;
  std::u16string message;
};

struct LineProjectionRow {
  std::u16string document_identity;
  int64_t line_number = 0;
  std::vector<FieldValue> values;  // one per requested field
};
struct LineProjection {
  std::vector<LineProjectionRow> rows;
  std::u16string code;
  std::u16string message;
};

struct JournalRowAnswer {
  bool found = false;
  value::Reference document;
  std::u16string code;
  std::u16string message;
};

// One document as the card needs it: the header and one window of table-part lines.
struct DocumentReadRequest {
  ObjectKey key;  // its kind is not used: the read is always of a document
  std::vector<field::LogicalFieldRef> header_fields;  // empty: every field of the header
  std::vector<field::LogicalFieldRef> line_fields;    // empty: every field of the table part
  std::u16string line_cursor;                         // a page cursor, or empty
  uint32_t line_page_size = 0;                        // 0: no limit
  uint8_t presentation = 0;                           // 0: present references for display
  uint64_t line_window_offset = 0;
  uint8_t window_offset_given = 0;
};
struct DocumentRead {
  ObjectRecord header;
  ListSchema line_schema;  // "not-present" when the kind has no table part
  DataPage lines;
  std::u16string code;
  std::u16string message;
  uint64_t revision = 0;
};

struct NativeFieldReadback {
  field::LogicalFieldRef field;
  std::u16string status;
  int32_t value_kind = 0;
  value::V7Value value;
  bool aggregate = false;  // an object value the worker did not turn into a typed value
  bool has_value = false;
  std::u16string member_name;
  std::u16string detail;
};
struct NativeReadbackResult {
  bool succeeded = false;
  bool found = false;
  std::u16string provider_identity;
  std::u16string native_text;
  std::vector<NativeFieldReadback> fields;
  std::u16string code;
  std::u16string message;
};

struct AccountAnalytics {
  bool found = false;
  std::vector<std::u16string> subconto_kinds;
  bool currency = false;
  bool quantity = false;
  std::u16string code;
  std::u16string message;
};

// The answer of an object edit lock: the held lease, or a refusal in code and message. The two
// holder texts are for lock providers that know who holds a lock; this provider leaves them empty.
struct ObjectLockResult {
  bool ok = false;
  std::shared_ptr<IObjectLockLease> lease;  // empty unless ok
  std::u16string code;
  std::u16string message;
  std::u16string holder;
  std::u16string holder_detail;
};

// The outcome of every write: the object as read back, its revision after the write (on revision
// refusals the revision found in storage), "ok" or a refusal code with a Russian message, and
// `committed` set only when data reached the disk but the read-back did not confirm them.
struct MutationResult {
  bool ok = false;
  ObjectRecord object;
  uint64_t revision = 0;
  std::u16string code;
  std::u16string message;
  bool committed = false;
};

// A new catalog element or group (operation 30).
struct ObjectCreateRequest {
  std::u16string kind;  // "catalog"
  std::u16string metadata_id;
  std::vector<FieldChange> changes;
  bool is_folder = false;
};

// One dated value of a periodic attribute of a catalog element, kept as rows of 1SCONST.
struct AttributeValueChange {
  value::Reference attribute;   // the metadata attribute
  std::u16string attribute_id;  // its decimal metadata identifier
  std::u16string date;          // "YYYYMMDD" or "YYYY-MM-DD"
  value::V7Value value;
  std::u16string value_text;
  std::u16string description;  // for messages
};

// A change of one object: the key (empty identity for a create), the change set, the revision
// the caller read (0: none), the mutation kind (mutation_records.h), the two texts the catalog
// mutation operation fills for the native backend and the periodic attribute values.
struct ObjectMutationRequest {
  ObjectKey key;
  std::vector<FieldChange> changes;
  uint64_t expected_revision = 0;
  int32_t kind = 0;
  std::u16string native_object_name;
  std::u16string native_selector;
  std::vector<AttributeValueChange> attribute_changes;
};
struct DeleteMarkRequest {
  ObjectKey key;
  bool mark = false;
  uint64_t expected_revision = 0;
};
struct PermanentDeleteRequest {
  ObjectKey key;
  uint64_t expected_revision = 0;
  bool confirmed = false;
};

}  // namespace pelmora77::data
