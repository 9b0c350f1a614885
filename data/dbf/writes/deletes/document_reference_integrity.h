// Reference integrity of a permanent document delete: a document may go only when nothing else in
// the base still points at it. The places that may hold a reference to a document are found from
// the bindings and the model (attribute columns typed as a document or left open, the constants
// and periodic values of 1SCONST, the subconto values of 1SENTRY) and scanned row by row, together
// with the selection criteria of 1SCRDOC. The writer runs the scan once before it prepares the
// delete, and again as the check of the commit's file transaction, with every scanned table
// locked by that transaction, so that a reference written meanwhile by another session or
// process refuses the delete instead of being left pointing at nothing.
//
// Promises: a refusal is always a thrown own_document_storage::DocumentDeleteRejected with the
// code "document-delete-referenced" or "document-delete-reference-integrity-unavailable"; a
// table whose layout cannot be confirmed refuses too, never passes on a guess. Errors of the
// storage layer propagate as they are. Nothing here keeps state.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/dbf/dbf_table.h"
#include "storage/images/provider_record_predicates.h"

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::database {
class FileTransaction;
}
namespace pelmora77::data {

struct BindingEntry;
struct DataDictionaryMap;

namespace own_document_storage {
struct Image;
}

// One column of one table that may hold a reference to the document.
struct DocumentReferenceLocation {
  std::u16string table_path;
  std::string field_name;
  int32_t owner_kind = 0;  // 0 catalog, 1 document header, 2 document lines, 3 journal
  bool operator==(const DocumentReferenceLocation&) const = default;
};

// Everything the scans need, owned by value: the writer builds it once per delete, runs the
// pre-checks on it and hands it to the commit as the transaction's check.
struct DocumentDeleteRecheck {
  std::vector<DocumentReferenceLocation> locations;
  std::u16string crdoc_path;      // 1SCRDOC.DBF of the base
  std::u16string constants_path;  // 1SCONST.DBF of the base
  std::u16string entries_path;    // 1SENTRY.DBF of the base
  // Decimal metadata identities of the constants and periodic attributes that may hold the
  // document; 1SCONST is not scanned without one.
  std::vector<std::string> constant_ids;
  // Decimal identities of the subconto kinds whose values are documents of the kind.
  std::vector<std::string> subconto_kind_ids;
  std::string kind_id;    // the document kind's storage id, 4 characters
  std::string object_id;  // the document's IDDOC, 9 characters

  // The re-check: every scan again, read through the transaction.
  void operator()(database::FileTransaction& transaction) const;
  // The tables the re-check reads, as the commit must lock them (its extra targets): the
  // location tables and those of 1SCRDOC, 1SCONST and 1SENTRY that exist now.
  std::vector<std::u16string> targets() const;
};

// The binding may keep a reference to a document of the kind: a confirmed column of the row
// (not outside it, nor a constant or enumeration route) whose type is a document, open as to its
// kind or naming this one, or a composite (undefined) type.
bool binding_may_reference_document_kind(const BindingEntry& entry,
                                         std::u16string_view document_kind);

// The columns to scan, in binding order without repeated (table, column) pairs. Throws
// "document reference owner has no confirmed physical scan" for a constant or enumeration
// binding and "document reference storage is not mapped" for a table the map does not know.
std::vector<DocumentReferenceLocation> collect_document_reference_locations(
    const DataDictionaryMap& tables, std::span<const BindingEntry> entries,
    std::u16string_view document_kind);

// Constants (and periodic attributes of catalogs) whose values may be documents of the kind.
std::vector<std::string> collect_constant_reference_ids(std::span<const BindingEntry> entries,
                                                        std::u16string_view document_kind);
// Subconto kinds of the model whose values are documents of the kind.
std::vector<std::string> collect_document_subconto_kind_ids(
    const application::ApplicationModel& model, std::u16string_view document_kind);

// The whole plan of a delete's checks for a base folder: the locations, the three service tables
// and the identities above.
DocumentDeleteRecheck plan_document_delete_checks(const DataDictionaryMap& tables,
                                                  std::span<const BindingEntry> entries,
                                                  const application::ApplicationModel& model,
                                                  const std::u16string& base_folder,
                                                  std::u16string_view document_kind,
                                                  std::string kind_id, std::string object_id);

// Whether a stored reference text of that width names the document: width 9 the object id,
// 13 the kind id and object id, 23 "O", "1", kind id, object id and eight more characters.
// Compared byte for byte, padding included. Other widths refuse with "document reference
// storage width is unsupported".
bool reference_text_matches(std::string_view text, size_t width, std::string_view kind_id,
                            std::string_view object_id);

// For a table of owner kind 1, 2 or 3: the row's IDDOC is the object id. False for catalogs.
// Refuses with "document reference owner has no IDDOC field" for such a table without IDDOC.
bool row_belongs_to_document(own_document_storage::Image& image, uint32_t row, int32_t owner_kind,
                             std::string_view object_id);

// The pre-checks: plain reads of the tables, no lock.
void check_document_reference_columns(std::span<const DocumentReferenceLocation> locations,
                                      std::string_view kind_id, std::string_view object_id);
void check_crdoc_references(const std::u16string& crdoc_path, std::string_view kind_id,
                            std::string_view object_id);
void check_constant_references(const std::u16string& constants_path,
                               std::span<const std::string> constant_ids, std::string_view kind_id,
                               std::string_view object_id);
void check_subconto_references(const std::u16string& entries_path,
                               std::span<const std::string> subconto_kind_ids,
                               std::string_view kind_id, std::string_view object_id);
// All pre-checks of the plan, in the order the re-check runs them.
void check_document_references(const DocumentDeleteRecheck& plan);

// The re-checks: the same scans, every byte read through the transaction.
void recheck_document_reference_columns(database::FileTransaction& transaction,
                                        std::span<const DocumentReferenceLocation> locations,
                                        std::string_view kind_id, std::string_view object_id);
void recheck_crdoc_references(database::FileTransaction& transaction,
                              const std::u16string& crdoc_path, std::string_view kind_id,
                              std::string_view object_id);
void recheck_constant_references(database::FileTransaction& transaction,
                                 const std::u16string& constants_path,
                                 std::span<const std::string> constant_ids,
                                 std::string_view kind_id, std::string_view object_id);
void recheck_subconto_references(database::FileTransaction& transaction,
                                 const std::u16string& entries_path,
                                 std::span<const std::string> subconto_kind_ids,
                                 std::string_view kind_id, std::string_view object_id);

// A table's layout as the transaction sees it: header read through its locked handle.
struct LockedTableLayout {
  std::u16string path;
  database::Table table;  // record_count as the header states it, with staged changes
  std::vector<uint32_t> field_offsets;
};
LockedTableLayout read_locked_table_layout(database::FileTransaction& transaction,
                                           const std::u16string& path);

// The field's bytes in the row as the transaction sees it now (its staged changes over the
// file's bytes); empty for a row marked deleted. Throws "DBF row outside aggregate" at or past
// the row count and refuses with "locked document reference row is invalid" when the row cannot
// be read whole.
std::string read_locked_field_text(database::FileTransaction& transaction,
                                   const LockedTableLayout& layout, uint32_t row, uint32_t field);

}  // namespace pelmora77::data
