// The form gateway: what object cards, list windows, the shell's commands and the runtime API hold
// when they show or change applied data. It sits over the object runtime and adds the user's
// rights for each metadata object, one record for everything a form shows (ObjectSessionRecord)
// and the translation of form-level operation identifiers ("object.save", "document.post",
// "list.create", ...) into object runtime commands.
//
// Promises to callers:
//  - No operation throws for a refused or failed request: the record (or result) carries an ASCII
//    code and a Russian message; a failed read returns a default record with only those two.
//  - A gateway without a runtime still answers, with "object-runtime-unavailable".
//  - Every refusal of execute_operation happens before the runtime's command slot is called, so
//    nothing is written; a copy is never written at all.
//  - The gateway never changes after construction: several forms may share one (UI thread).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "core/value/applied/v7_value.h"
#include "data/object_runtime/object_runtime.h"
#include "metadata/rights/rights_definition.h"

namespace pelmora77::application {

// The status block of a record: built from the seven object flags of a runtime state and a group
// flag (make_object_status). `stored` is the flag without which no card operation is allowed.
struct ObjectStatus {
  bool is_group = false;
  bool marked = false;         // object flag 3
  bool posted = false;         // object flag 4 (standard field 11)
  bool editable = true;        // object flag 5 when flag 6 is set, else true
  bool stored = true;          // object flag 1: loaded from storage
  std::u16string text;         // filled by the forms
  bool header_flag = false;    // object flag 5
  bool header_second = false;  // object flag 6
};

ObjectStatus make_object_status(const object_runtime::ObjectFlags& flags, bool is_group);

// One header field a form shows: the field and its value.
struct FieldEntry {
  field::LogicalFieldRef field;
  value::V7Value value;
};

FieldEntry field_entry_from(const object_runtime::FieldValue& value);

// One document line or one list row.
struct RowEntry {
  std::u16string line_key;  // storage identity of the line or row object
  std::u16string object_kind;
  std::u16string metadata_id;
  std::u16string storage_id;
  std::u16string document_type_id;
  bool is_new = false;            // document lines: object flag 0 (a new line); false for rows
  std::u16string list_storage;    // list rows: storage identity of the row in its list
  bool has_list_storage = false;  // list_storage names a row
  ObjectStatus status;
  std::vector<FieldEntry> fields;
};

// The record every gateway read and operation fills.
struct ObjectSessionRecord {
  std::u16string object_kind;
  std::u16string metadata_id;
  std::u16string storage_id;
  std::u16string document_type_id;
  uint64_t revision = 0;
  ObjectStatus status;
  std::vector<FieldEntry> fields;
  std::vector<RowEntry> rows;
  std::map<std::u16string, bool> form_markers;  // filled by the forms
  std::map<std::u16string, bool> operations;    // operation identifier -> allowed
  std::map<std::u16string, bool> read_only;     // read-only marker -> set ("object")
  std::map<std::u16string, bool> form_states;   // filled by the forms
  std::u16string form_text;                     // filled by the forms
  std::vector<std::u16string> tokens;           // list pages: the page's token texts
  std::u16string cursor;
  bool has_more = false;
  std::u16string code;
  std::u16string message;
  // List pages: position, total, rows on the page, 0. Document cards: line position, line
  // total, lines held, 0.
  std::array<uint64_t, 4> numbers{};
  bool lines_complete = false;     // document cards
  bool total_is_estimate = false;  // list pages: the page's trailing flag
};

// A list page request: the list kind word and identifier, then the page fields of
// object_runtime::ListPageRequest that follow its target.
struct FormListRequest {
  std::u16string kind;
  std::u16string identifier;
  data::RecordSelectionRequest common;
  value::Reference owner;
  bool has_owner = false;
  value::Reference parent;
  bool has_parent = false;
  bool storage_columns_only = false;
  bool include_extra = false;
};

// One operation of a card, list window, the shell or the runtime API. The document accounting
// parts are those of the document state (object_runtime::DocumentPostingParts), carried as the
// form holds them.
struct FormOperationRequest {
  std::u16string object_kind;
  std::u16string metadata_id;
  std::u16string target_kind;        // used instead of object_kind when not empty
  std::u16string target_identifier;  // used instead of metadata_id when not empty
  std::u16string storage_id;         // empty for a new object
  std::u16string document_type_id;   // empty: the target identifier
  std::u16string operation;
  std::vector<FieldEntry> fields;
  std::vector<RowEntry> lines;
  bool lines_complete = false;
  object_runtime::ObjectMutationContext context;
  uint64_t revision = 0;  // the revision the form loaded
  uint64_t request_sequence = 0;
  bool confirmed = false;  // the user confirmed a physical deletion
  std::optional<object_runtime::AccountingRecord> accounting_record;
  bool accounting_flag = false;
  std::optional<object_runtime::FormExtra> form_extra;
  std::array<uint8_t, 3> accounting_marks{};
  std::vector<object_runtime::PeriodicEntry> periodic_entries;
  bool postings_changed = false;
  std::vector<object_runtime::PostingRecord> postings;
  bool repost = false;  // repost the document when it is saved
};

struct FormOperationResult {
  bool ok = false;
  bool committed = false;
  bool storage_may_have_changed = false;
  std::u16string message;
  std::u16string object_kind;
  std::u16string metadata_id;
  std::u16string storage_id;
  std::u16string document_type_id;
  ObjectSessionRecord record;
  uint64_t revision = 0;
  uint64_t request_sequence = 0;
};

class IFormGateway {
 public:
  virtual ~IFormGateway() = default;
  virtual ObjectSessionRecord read_list_page(const FormListRequest& request) = 0;
  virtual ObjectSessionRecord load_card(const data::ObjectKey& key) = 0;
  virtual ObjectSessionRecord read_document_header(const data::ObjectKey& key) = 0;
  virtual ObjectSessionRecord load_document_card(const data::ObjectKey& key) = 0;
  virtual ObjectSessionRecord load_object_card(const data::ObjectKey& key,
                                               const std::u16string& cursor,
                                               uint32_t page_size) = 0;
  virtual FormOperationResult execute_operation(const FormOperationRequest& request) = 0;
};

class FormGateway final : public IFormGateway {
 public:
  FormGateway(std::shared_ptr<object_runtime::IObjectRuntime> runtime, ObjectRightsTable rights);

  ObjectSessionRecord read_list_page(const FormListRequest& request) override;
  ObjectSessionRecord load_card(const data::ObjectKey& key) override;
  ObjectSessionRecord read_document_header(const data::ObjectKey& key) override;
  ObjectSessionRecord load_document_card(const data::ObjectKey& key) override;
  ObjectSessionRecord load_object_card(const data::ObjectKey& key, const std::u16string& cursor,
                                       uint32_t page_size) override;
  FormOperationResult execute_operation(const FormOperationRequest& request) override;

  const std::shared_ptr<object_runtime::IObjectRuntime>& runtime() const { return runtime_; }
  const ObjectRightsTable& rights() const { return rights_; }

 private:
  const std::shared_ptr<object_runtime::IObjectRuntime> runtime_;
  const ObjectRightsTable rights_;
};

// A gateway over the runtime (empty when no data session is open: every request then answers
// "object-runtime-unavailable") with the user's rights.
std::shared_ptr<FormGateway> make_form_gateway(
    std::shared_ptr<object_runtime::IObjectRuntime> runtime, ObjectRightsTable rights);

// The value kind of a card's kind word: "catalog" 8, "document" 10, "account" 13, else none.
std::optional<int32_t> object_value_kind(const std::u16string& kind);

// Sets the record's eleven card operations: each allowed when stored and its right is present.
void make_card_operations(ObjectSessionRecord& record, const ObjectRights& rights, bool stored);

// A list page as a record, with its six list operations.
ObjectSessionRecord make_list_page_record(const object_runtime::ListPage& page,
                                          const ObjectRights& rights);

// Card records of runtime states (the state must carry the part its name says).
ObjectSessionRecord record_from_catalog(const object_runtime::CatalogObjectState& catalog,
                                        const ObjectRights& rights);
ObjectSessionRecord record_from_document(const object_runtime::DocumentObjectState& document,
                                         const ObjectRights& rights);
ObjectSessionRecord record_from_document_header(const object_runtime::DocumentObjectState& document,
                                                const ObjectRights& rights);
ObjectSessionRecord record_from_document_header(const object_runtime::DocumentHeaderPart& header,
                                                const ObjectRights& rights);
ObjectSessionRecord record_from_account(const object_runtime::AccountObjectState& account);

// True when `operation` is the primary identifier or the (non-empty) alias; exact comparison.
bool operation_id_matches(const std::u16string& operation, const std::u16string& primary,
                          const std::u16string& alias = {});

// Sets the result's message and the record's code and message.
void set_operation_error(FormOperationResult& result, std::u16string code, std::u16string message);

}  // namespace pelmora77::application
