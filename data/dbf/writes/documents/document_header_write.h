// The storage step of a document write: fixes the document's date, time, number and identity,
// enforces the numbering rules of its numbering scope, and writes the journal row (1SJOURN),
// the identity allocator (1SUIDCTL), the header row and the table-part lines into the storage
// images the document write holds. Nothing reaches the disk here: the caller commits the images
// together, or drops them after a failure (the images are then partly changed).
//
// Also here: the identity allocator row of a catalog, created on a catalog's first element.
//
// Every failure is a std::runtime_error with a fixed English text; the failures of the images,
// of the index reader and of the base-36 reader pass through unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/dbf/writes/documents/accounting_postings_writer.h"
#include "data/dbf/writes/documents/field_change_encoder.h"
#include "data/dbf/writes/documents/journal_numbering.h"
#include "data/dbf/writes/field_change.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataObject;
}  // namespace pelmora77::application

namespace pelmora77::data {

class BindingRegistry;

// The accounting tables a postings write changes (1SOPER, 1SENTRY, 1SBKTTL, 1SBKTTLC) or only
// reads (1SACCS, 1SSYSTEM); null while the write has not loaded them.
struct DocumentAccountingImages {
  own_document_storage::Image* operations = nullptr;
  own_document_storage::Image* entries = nullptr;
  own_document_storage::Image* totals = nullptr;
  own_document_storage::Image* correspondence = nullptr;
  own_document_storage::Image* accounts = nullptr;
  own_document_storage::Image* system = nullptr;
};

// What the document write holds for the whole write.
struct DocumentWriteContext {
  own_document_storage::Image* journal = nullptr;  // 1SJOURN
  std::u16string base_directory;                   // where 1SUIDCTL is found
  const application::ApplicationModel* model = nullptr;
  const BindingRegistry* bindings = nullptr;
  // 1SUIDCTL, loaded on first need and kept for the rest of the write.
  std::unique_ptr<own_document_storage::Image> identity_allocator;
  // The images the write commits; a newly loaded 1SUIDCTL is added.
  std::vector<own_document_storage::Image*>* commit_images = nullptr;
  // Writes the changed attributes into header and line rows; set by the document write.
  FieldChangeEncoder field_change_encoder;
  JournalLookup journal_lookup = JournalLookup::index_when_available;
  DocumentAccountingImages accounting;
  // Replaces a document's postings in the accounting images; set by the document write.
  AccountingPostingsWriter write_accounting_postings;
  // Set once a postings write of this write replaced postings; never cleared.
  bool accounting_selections_needed = false;
};

inline constexpr int32_t document_write_create = 1;  // any other mode changes a document

struct DocumentWriteRequest {
  std::u16string kind_id;            // decimal metadata identifier of the document kind
  std::u16string reserved_identity;  // "dbf-id:" text, used only when asked to
  std::vector<FieldChange> header_changes;
  std::vector<std::vector<FieldChange>> lines;  // in line order
  int32_t mode = document_write_create;
};

struct DocumentRowHandle {
  uint32_t row = 0;
  bool set = false;
};

struct DocumentHeaderWriteOptions {
  bool use_reserved_identity = false;
  bool update_journal_row = true;  // a change rewrites its journal row
  bool write_lines = true;         // and its line rows
};

// The document's state, read and written by the header write: empty identity for a new
// document; the date as "YYYY-MM-DD" or "YYYYMMDD" (the compact form on return) and the
// number (the final one on return).
struct DocumentHeaderState {
  std::string identity;  // 9 bytes: 6 base-36 characters and the base's suffix
  DocumentRowHandle journal_row;
  DocumentRowHandle header_row;
  std::u16string date;
  std::u16string number;
};

// Throws "document time is invalid", "document date is invalid", "invalid document numerator
// prefix width", "document numerator period shape is unsupported", "document number already
// exists in numerator", "document number exceeds metadata width;logical=...", "reserved document
// identity is invalid", "document ID allocator is missing", "database ID allocator width is
// invalid", "invalid numeric table total", "storage value exceeds field width", "document field
// change encoder is missing", "document journal row is not set", "document header row is
// missing".
void write_document_header(DocumentWriteContext& context, const DocumentWriteRequest& request,
                           const application::MetadataObject& kind,
                           own_document_storage::Image& header, own_document_storage::Image* lines,
                           DocumentHeaderState& state, const DocumentHeaderWriteOptions& options);

// The 1SUIDCTL row that hands out the catalog's identities (type_id: its metadata identifier as
// 4 base-36 characters), appended when missing. Throws "catalog ID allocator is missing for
// populated catalog", "database ID allocator is missing", "database ID allocator width is
// invalid".
uint32_t ensure_catalog_id_allocator_row(own_document_storage::Image& allocator,
                                         const std::string& type_id,
                                         own_document_storage::Image& catalog);

}  // namespace pelmora77::data
