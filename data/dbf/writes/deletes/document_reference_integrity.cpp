// The scans behind a permanent document delete. Each scan is written once over a small row
// source: the pre-check reads a storage image of the table, the re-check reads the table's
// header and rows through the commit's file transaction, which holds the table locked (on
// Windows a second handle could not even read a locked range) and knows the changes staged so
// far. Both passes skip deleted rows and the document's own rows and refuse at the first match.
#include "data/dbf/writes/deletes/document_reference_integrity.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "platform/file_system.h"
#include "platform/path_status.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/file_transaction.h"

namespace pelmora77::data {
namespace {

using own_document_storage::DocumentDeleteRejected;

constexpr const char* kReferenced = "document-delete-referenced";
constexpr const char* kUnavailable = "document-delete-reference-integrity-unavailable";

[[noreturn]] void refuse_unavailable(const std::string& message) {
  throw DocumentDeleteRejected(kUnavailable, message);
}

enum class ScanPass { precheck, recheck };

std::string file_name_of(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return utf16_to_utf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
}

[[noreturn]] void refuse_column_reference(ScanPass pass, const std::u16string& path,
                                          std::string_view field) {
  const char* head = pass == ScanPass::precheck
                         ? "document has an incoming reference;table="
                         : "document gained an incoming reference before commit;table=";
  throw DocumentDeleteRejected(kReferenced,
                               head + file_name_of(path) + ";field=" + std::string(field));
}

// The kind words of a document type and of a composite (undefined) type, as name keys.
bool is_document_word(const std::u16string& text) {
  const std::u16string key = normalize_name_key(text);
  return key == u"o" || key == u"документ" || key == u"document";
}

bool is_composite_word(const std::u16string& text) {
  const std::u16string key = normalize_name_key(text);
  return key == u"u" || key == u"неопределенный" || key == u"неопределённый" || key == u"undefined";
}

// A type whose values may be documents of the kind: a composite type, or a document type that
// names no kind, names this one, or names a kind in a form that cannot be compared here (a
// designation such as "Документ.Счет"), since IDDOC is unique over every document kind and a
// wider scan never refuses wrongly. Only another kind's identity rules the type out.
bool type_may_hold_document(const std::u16string& type_text, const std::u16string& named_kind,
                            const std::u16string& reference_kind,
                            std::u16string_view document_kind) {
  if (is_composite_word(type_text)) return true;
  if (!is_document_word(type_text) && !is_document_word(reference_kind) &&
      !is_document_word(named_kind)) {
    return false;
  }
  const std::u16string named = trim_white_space(named_kind);
  if (named.empty() || is_document_word(named) || named == document_kind) return true;
  return !text::is_all_digits(named);
}

bool contains(std::span<const std::string> list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The decimal identity of a stored base-36 identity text, empty when unreadable.
std::string decimal_of_stored(std::string_view stored) {
  return utf16_to_utf8(base36_identity_to_decimal(std::u16string(stored.begin(), stored.end())));
}

bool file_exists(const std::u16string& path) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) {
    throw std::filesystem::filesystem_error(
        "document reference table availability check failed", std::filesystem::path(path),
        std::error_code(static_cast<int>(platform::last_error()), std::system_category()));
  }
  return info.kind != platform::PathKind::missing;
}

// Rows of one table as one pass reads them: a field's bytes, empty for a deleted row.
class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual const database::Table& layout() const = 0;
  virtual uint32_t row_count() const = 0;
  virtual std::string field_text(uint32_t row, uint32_t field) = 0;
};

class ImageRows final : public RowSource {
 public:
  explicit ImageRows(const std::u16string& path)
      : image_(own_document_storage::parse_dbf_record_layout(path)) {}
  const database::Table& layout() const override { return image_->schema; }
  uint32_t row_count() const override { return image_->row_count; }
  std::string field_text(uint32_t row, uint32_t field) override {
    const std::span<const uint8_t> bytes = image_->row_bytes(row);
    if (bytes.empty() || bytes[0] == '*') return {};
    const char* at = reinterpret_cast<const char*>(bytes.data()) + image_->field_offsets[field];
    return std::string(at, image_->schema.fields[field].length);
  }

 private:
  std::unique_ptr<own_document_storage::Image> image_;
};

std::vector<uint8_t> read_locked_row(database::FileTransaction& transaction,
                                     const LockedTableLayout& layout, uint32_t row);
std::string locked_row_field_text(const LockedTableLayout& layout,
                                  const std::vector<uint8_t>& bytes, uint32_t field);

// Reads each record once through the transaction, however many of its fields a scan asks for.
class LockedRows final : public RowSource {
 public:
  LockedRows(database::FileTransaction& transaction, const std::u16string& path)
      : transaction_(transaction), layout_(read_locked_table_layout(transaction, path)) {}
  const database::Table& layout() const override { return layout_.table; }
  uint32_t row_count() const override { return layout_.table.record_count; }
  std::string field_text(uint32_t row, uint32_t field) override {
    if (!row_ || *row_ != row) {
      bytes_ = read_locked_row(transaction_, layout_, row);
      row_ = row;
    }
    return locked_row_field_text(layout_, bytes_, field);
  }

 private:
  database::FileTransaction& transaction_;
  LockedTableLayout layout_;
  std::optional<uint32_t> row_;  // the record held in bytes_
  std::vector<uint8_t> bytes_;
};

std::unique_ptr<RowSource> open_rows(ScanPass pass, database::FileTransaction* transaction,
                                     const std::u16string& path) {
  if (pass == ScanPass::precheck) return std::make_unique<ImageRows>(path);
  return std::make_unique<LockedRows>(*transaction, path);
}

// The field's index when it is a character field of one of the widths (any width when none
// given); none otherwise.
std::optional<uint32_t> character_field(const database::Table& layout, const std::string& name,
                                        std::initializer_list<uint16_t> widths = {}) {
  const std::optional<uint32_t> index = database::find_field_index(layout, name);
  if (!index) return std::nullopt;
  const database::Field& field = layout.fields[*index];
  if (field.type != 'C') return std::nullopt;
  if (widths.size() != 0 && std::find(widths.begin(), widths.end(), field.length) == widths.end()) {
    return std::nullopt;
  }
  return index;
}

bool owned_by_documents(int32_t owner_kind) {
  return owner_kind == object_kind::document_header || owner_kind == object_kind::document_lines ||
         owner_kind == object_kind::journal;
}

uint32_t iddoc_field(const database::Table& layout) {
  const std::optional<uint32_t> index = database::find_field_index(layout, "IDDOC");
  if (!index) refuse_unavailable("document reference owner has no IDDOC field");
  return *index;
}

void scan_location(ScanPass pass, database::FileTransaction* transaction,
                   const DocumentReferenceLocation& location, std::string_view kind_id,
                   std::string_view object_id) {
  const std::unique_ptr<RowSource> rows = open_rows(pass, transaction, location.table_path);
  const database::Table& layout = rows->layout();
  const std::optional<uint32_t> field = character_field(layout, location.field_name);
  if (!field) refuse_unavailable("document reference field is not a confirmed character column");
  const size_t width = layout.fields[*field].length;
  if (width != 9 && width != 13 && width != 23) {
    refuse_unavailable("document reference field width is unsupported");
  }
  std::optional<uint32_t> owner;
  if (owned_by_documents(location.owner_kind)) owner = iddoc_field(layout);
  for (uint32_t row = 0; row < rows->row_count(); ++row) {
    // The document's own rows go away with it.
    if (owner && rows->field_text(row, *owner) == object_id) continue;
    const std::string text = rows->field_text(row, *field);
    if (text.empty()) continue;
    if (reference_text_matches(text, width, kind_id, object_id)) {
      refuse_column_reference(pass, location.table_path, location.field_name);
    }
  }
}

void scan_crdoc(ScanPass pass, database::FileTransaction* transaction, const std::u16string& path,
                std::string_view kind_id, std::string_view object_id) {
  if (!file_exists(path)) return;
  const std::unique_ptr<RowSource> rows = open_rows(pass, transaction, path);
  const std::optional<uint32_t> parent = character_field(rows->layout(), "PARENTVAL", {23});
  const std::optional<uint32_t> child = character_field(rows->layout(), "CHILDID", {9});
  if (!parent || !child) refuse_unavailable("1SCRDOC schema is not confirmed");
  for (uint32_t row = 0; row < rows->row_count(); ++row) {
    // A criterion row of the document itself.
    if (rows->field_text(row, *child) == object_id) continue;
    const std::string value = rows->field_text(row, *parent);
    if (value.empty() || !reference_text_matches(value, 23, kind_id, object_id)) continue;
    throw DocumentDeleteRejected(
        kReferenced, pass == ScanPass::precheck
                         ? "document has an incoming 1SCRDOC reference"
                         : "document gained an incoming 1SCRDOC reference before commit");
  }
}

// A constant's VALUE names the document in any of the forms a document value is kept in: the
// object id, the kind id and object id (each filled on the right), or the composite form.
bool constant_value_matches(std::string_view value, std::string_view kind_id,
                            std::string_view object_id) {
  const auto filled = [&](std::string text) {
    text.resize(value.size(), ' ');
    return text;
  };
  if (value == filled(std::string(object_id))) return true;
  if (value == filled(std::string(kind_id) + std::string(object_id))) return true;
  return reference_text_matches(value, 23, kind_id, object_id);
}

void scan_constants(ScanPass pass, database::FileTransaction* transaction,
                    const std::u16string& path, std::span<const std::string> constant_ids,
                    std::string_view kind_id, std::string_view object_id) {
  if (constant_ids.empty() || !file_exists(path)) return;
  const std::unique_ptr<RowSource> rows = open_rows(pass, transaction, path);
  const std::optional<uint32_t> id = character_field(rows->layout(), "ID");
  const std::optional<uint32_t> value = character_field(rows->layout(), "VALUE", {23});
  const std::optional<uint32_t> document = character_field(rows->layout(), "DOCID", {9});
  if (!id || !value || !document) refuse_unavailable("1SCONST schema is not confirmed");
  for (uint32_t row = 0; row < rows->row_count(); ++row) {
    // A periodic value the document itself set goes away with the document's movements.
    if (rows->field_text(row, *document) == object_id) continue;
    const std::string text = rows->field_text(row, *value);
    if (text.empty() || !constant_value_matches(text, kind_id, object_id)) continue;
    if (!contains(constant_ids, decimal_of_stored(rows->field_text(row, *id)))) continue;
    refuse_column_reference(pass, path, "VALUE");
  }
}

struct SubcontoSlot {
  uint32_t kind = 0;
  uint32_t value = 0;
  std::string value_name;
};

// DTSC0, DTSC1, ... and KTSC0, ... as far as the table has them, each with its kind column.
std::vector<SubcontoSlot> subconto_slots(const database::Table& layout) {
  std::vector<SubcontoSlot> slots;
  for (const char* side : {"DT", "KT"}) {
    for (int position = 0; position < 10; ++position) {
      const std::string name = std::string(side) + "SC" + std::to_string(position);
      if (!database::find_field_index(layout, name)) break;
      const std::optional<uint32_t> value = character_field(layout, name, {13});
      const std::optional<uint32_t> kind = character_field(layout, "V" + name);
      if (!value || !kind) refuse_unavailable("1SENTRY schema is not confirmed");
      slots.push_back({*kind, *value, name});
    }
  }
  return slots;
}

void scan_subconto(ScanPass pass, database::FileTransaction* transaction,
                   const std::u16string& path, std::span<const std::string> subconto_kind_ids,
                   std::string_view kind_id, std::string_view object_id) {
  if (!file_exists(path)) return;
  const std::unique_ptr<RowSource> rows = open_rows(pass, transaction, path);
  const std::optional<uint32_t> document = character_field(rows->layout(), "DOCID", {9});
  if (!document) refuse_unavailable("1SENTRY schema is not confirmed");
  const std::vector<SubcontoSlot> slots = subconto_slots(rows->layout());
  if (slots.empty()) return;
  // A subconto of any kind keeps the kind id before the object id; one of a fixed kind keeps
  // the object id filled with four spaces, and only its kind tells a document from a catalog
  // element of the same id.
  const std::string any_kind = std::string(kind_id) + std::string(object_id);
  const std::string fixed_kind = std::string(object_id) + "    ";
  for (uint32_t row = 0; row < rows->row_count(); ++row) {
    // The document's own postings go away with it.
    if (rows->field_text(row, *document) == object_id) continue;
    for (const SubcontoSlot& slot : slots) {
      const std::string value = rows->field_text(row, slot.value);
      const bool found =
          value == any_kind ||
          (value == fixed_kind &&
           contains(subconto_kind_ids, decimal_of_stored(rows->field_text(row, slot.kind))));
      if (found) refuse_column_reference(pass, path, slot.value_name);
    }
  }
}

// The bytes of the file at the offset as the transaction would leave them: a staged whole image,
// or the file's bytes under the staged patches. Throws when the file holds fewer bytes.
std::vector<uint8_t> read_as_staged(database::FileTransaction& transaction,
                                    database::FileTransaction::Target& target, uint64_t offset,
                                    uint64_t length) {
  if (target.image) {
    const std::vector<uint8_t>& image = *target.image;
    if (offset > image.size() || length > image.size() - offset) {
      throw std::runtime_error("staged image read outside its size");
    }
    return std::vector<uint8_t>(image.begin() + static_cast<ptrdiff_t>(offset),
                                image.begin() + static_cast<ptrdiff_t>(offset + length));
  }
  std::vector<uint8_t> bytes = transaction.read_delta(target.path, offset, length);
  if (!target.delta) return bytes;
  const uint64_t end = offset + length;
  for (const database::DeltaPatch& patch : target.delta->patches) {
    const uint64_t from = std::max(offset, patch.offset);
    const uint64_t to = std::min(end, patch.offset + patch.intended.size());
    if (from >= to) continue;
    std::copy(patch.intended.begin() + static_cast<ptrdiff_t>(from - patch.offset),
              patch.intended.begin() + static_cast<ptrdiff_t>(to - patch.offset),
              bytes.begin() + static_cast<ptrdiff_t>(from - offset));
  }
  return bytes;
}

// The whole record as the transaction sees it now. Throws "DBF row outside aggregate" at or past
// the row count and refuses when the record cannot be read whole.
std::vector<uint8_t> read_locked_row(database::FileTransaction& transaction,
                                     const LockedTableLayout& layout, uint32_t row) {
  const database::Table& table = layout.table;
  if (row >= table.record_count) throw std::runtime_error("DBF row outside aggregate");
  database::FileTransaction::Target& target = transaction.select_target(layout.path);
  const uint64_t offset = table.header_length + static_cast<uint64_t>(row) * table.record_length;
  std::vector<uint8_t> bytes;
  try {
    bytes = read_as_staged(transaction, target, offset, table.record_length);
  } catch (const std::runtime_error&) {
    refuse_unavailable("locked document reference row is invalid");
  }
  if (bytes.size() < table.record_length) {
    refuse_unavailable("locked document reference row is invalid");
  }
  return bytes;
}

// The field's bytes in a record read by read_locked_row; empty for a row marked deleted.
std::string locked_row_field_text(const LockedTableLayout& layout,
                                  const std::vector<uint8_t>& bytes, uint32_t field) {
  const uint32_t at = layout.field_offsets[field];
  const uint32_t width = layout.table.fields[field].length;
  if (at + width > bytes.size()) refuse_unavailable("locked document reference row is invalid");
  if (bytes[0] == '*') return {};
  return std::string(reinterpret_cast<const char*>(bytes.data()) + at, width);
}

}  // namespace

bool binding_may_reference_document_kind(const BindingEntry& entry,
                                         std::u16string_view document_kind) {
  if (!entry.confirmed || entry.column.empty()) return false;
  if (entry.storage_kind >= storage_kind::outside_row && entry.storage_kind <= 6) return false;
  return type_may_hold_document(entry.type_text, entry.type_detail_1, entry.type_detail_2,
                                document_kind);
}

std::vector<DocumentReferenceLocation> collect_document_reference_locations(
    const DataDictionaryMap& tables, std::span<const BindingEntry> entries,
    std::u16string_view document_kind) {
  std::vector<DocumentReferenceLocation> locations;
  std::set<std::pair<std::u16string, std::string>> seen;
  for (const BindingEntry& entry : entries) {
    if (!binding_may_reference_document_kind(entry, document_kind)) continue;
    const std::u16string* path = nullptr;
    switch (entry.object_kind_code) {
      case object_kind::catalog:
        path = tables.find_catalog_table(entry.identity);
        break;
      case object_kind::document_header:
        path = tables.find_document_table(entry.identity);
        break;
      case object_kind::document_lines:
        path = tables.find_document_lines_table(entry.identity);
        break;
      case object_kind::journal:
        path = tables.journal_table.empty() ? nullptr : &tables.journal_table;
        break;
      case binding_kind::constant:
      case binding_kind::enumeration:
        refuse_unavailable("document reference owner has no confirmed physical scan");
      default:
        break;
    }
    if (path == nullptr || path->empty())
      refuse_unavailable("document reference storage is not mapped");
    std::string column = utf16_to_utf8(entry.column);
    if (!seen.emplace(*path, column).second) continue;
    locations.push_back({*path, std::move(column), entry.object_kind_code});
  }
  return locations;
}

std::vector<std::string> collect_constant_reference_ids(std::span<const BindingEntry> entries,
                                                        std::u16string_view document_kind) {
  std::vector<std::string> ids;
  for (const BindingEntry& entry : entries) {
    // Constants, and catalog attributes, whose periodic values live in 1SCONST too.
    if (entry.object_kind_code != binding_kind::constant &&
        entry.object_kind_code != object_kind::catalog) {
      continue;
    }
    if (!text::is_all_digits(entry.field.name)) continue;
    if (!type_may_hold_document(entry.type_text, entry.type_detail_1, entry.type_detail_2,
                                document_kind)) {
      continue;
    }
    std::string id = utf16_to_utf8(entry.field.name);
    if (!contains(ids, id)) ids.push_back(std::move(id));
  }
  return ids;
}

std::vector<std::string> collect_document_subconto_kind_ids(
    const application::ApplicationModel& model, std::u16string_view document_kind) {
  std::vector<std::string> ids;
  for (const application::SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    if (!text::is_all_digits(kind.id)) continue;
    // A composite subconto kind keeps the kind id in its values; the scan finds those anyway.
    if (is_composite_word(kind.type_code)) continue;
    if (!type_may_hold_document(kind.type_code, kind.aggregate_type, kind.reference_kind,
                                document_kind)) {
      continue;
    }
    std::string id = utf16_to_utf8(kind.id);
    if (!contains(ids, id)) ids.push_back(std::move(id));
  }
  return ids;
}

DocumentDeleteRecheck plan_document_delete_checks(const DataDictionaryMap& tables,
                                                  std::span<const BindingEntry> entries,
                                                  const application::ApplicationModel& model,
                                                  const std::u16string& base_folder,
                                                  std::u16string_view document_kind,
                                                  std::string kind_id, std::string object_id) {
  const std::filesystem::path base(base_folder);
  DocumentDeleteRecheck plan;
  plan.locations = collect_document_reference_locations(tables, entries, document_kind);
  // Attributes common to all documents live in the journal, not in the header tables their
  // bindings name: a document or composite one is scanned there, for every kind.
  for (const application::MetadataParameter& common : model.common_attributes) {
    const bool document_type = common.type_code == u"O" || common.type_code == u"U" ||
                               common.reference_kind == u"document";
    if (!document_type || common.id.empty()) continue;
    const std::string column = "SP" + utf16_to_utf8(common.id);
    std::erase_if(plan.locations, [&](const DocumentReferenceLocation& location) {
      return location.field_name == column && location.owner_kind != 3;
    });
    if (tables.journal_table.empty())
      refuse_unavailable("document reference storage is not mapped");
    const DocumentReferenceLocation journal{tables.journal_table, column, 3};
    if (std::find(plan.locations.begin(), plan.locations.end(), journal) == plan.locations.end()) {
      plan.locations.push_back(journal);
    }
  }
  plan.crdoc_path = (base / "1SCRDOC.DBF").u16string();
  plan.constants_path = (base / "1SCONST.DBF").u16string();
  plan.entries_path = (base / "1SENTRY.DBF").u16string();
  plan.constant_ids = collect_constant_reference_ids(entries, document_kind);
  plan.subconto_kind_ids = collect_document_subconto_kind_ids(model, document_kind);
  plan.kind_id = std::move(kind_id);
  plan.object_id = std::move(object_id);
  return plan;
}

bool reference_text_matches(std::string_view text, size_t width, std::string_view kind_id,
                            std::string_view object_id) {
  switch (width) {
    case 9:
      return text == object_id;
    case 13:
      return text.size() == 13 && text.substr(0, 4) == kind_id && text.substr(4, 9) == object_id;
    case 23:
      return text.size() == 23 && text[0] == 'O' && text[1] == '1' &&
             text.substr(2, 4) == kind_id && text.substr(6, 9) == object_id;
    default:
      refuse_unavailable("document reference storage width is unsupported");
  }
}

bool row_belongs_to_document(own_document_storage::Image& image, uint32_t row, int32_t owner_kind,
                             std::string_view object_id) {
  if (!owned_by_documents(owner_kind)) return false;
  const uint32_t field = iddoc_field(image.schema);
  const std::span<const uint8_t> bytes = image.row_bytes(row);
  const std::string_view text(
      reinterpret_cast<const char*>(bytes.data()) + image.field_offsets[field],
      image.schema.fields[field].length);
  return text == object_id;
}

void check_document_reference_columns(std::span<const DocumentReferenceLocation> locations,
                                      std::string_view kind_id, std::string_view object_id) {
  for (const DocumentReferenceLocation& location : locations) {
    scan_location(ScanPass::precheck, nullptr, location, kind_id, object_id);
  }
}

void check_crdoc_references(const std::u16string& crdoc_path, std::string_view kind_id,
                            std::string_view object_id) {
  scan_crdoc(ScanPass::precheck, nullptr, crdoc_path, kind_id, object_id);
}

void check_constant_references(const std::u16string& constants_path,
                               std::span<const std::string> constant_ids, std::string_view kind_id,
                               std::string_view object_id) {
  scan_constants(ScanPass::precheck, nullptr, constants_path, constant_ids, kind_id, object_id);
}

void check_subconto_references(const std::u16string& entries_path,
                               std::span<const std::string> subconto_kind_ids,
                               std::string_view kind_id, std::string_view object_id) {
  scan_subconto(ScanPass::precheck, nullptr, entries_path, subconto_kind_ids, kind_id, object_id);
}

void check_document_references(const DocumentDeleteRecheck& plan) {
  check_document_reference_columns(plan.locations, plan.kind_id, plan.object_id);
  check_crdoc_references(plan.crdoc_path, plan.kind_id, plan.object_id);
  check_constant_references(plan.constants_path, plan.constant_ids, plan.kind_id, plan.object_id);
  check_subconto_references(plan.entries_path, plan.subconto_kind_ids, plan.kind_id,
                            plan.object_id);
}

void recheck_document_reference_columns(database::FileTransaction& transaction,
                                        std::span<const DocumentReferenceLocation> locations,
                                        std::string_view kind_id, std::string_view object_id) {
  for (const DocumentReferenceLocation& location : locations) {
    scan_location(ScanPass::recheck, &transaction, location, kind_id, object_id);
  }
}

void recheck_crdoc_references(database::FileTransaction& transaction,
                              const std::u16string& crdoc_path, std::string_view kind_id,
                              std::string_view object_id) {
  scan_crdoc(ScanPass::recheck, &transaction, crdoc_path, kind_id, object_id);
}

void recheck_constant_references(database::FileTransaction& transaction,
                                 const std::u16string& constants_path,
                                 std::span<const std::string> constant_ids,
                                 std::string_view kind_id, std::string_view object_id) {
  scan_constants(ScanPass::recheck, &transaction, constants_path, constant_ids, kind_id, object_id);
}

void recheck_subconto_references(database::FileTransaction& transaction,
                                 const std::u16string& entries_path,
                                 std::span<const std::string> subconto_kind_ids,
                                 std::string_view kind_id, std::string_view object_id) {
  scan_subconto(ScanPass::recheck, &transaction, entries_path, subconto_kind_ids, kind_id,
                object_id);
}

void DocumentDeleteRecheck::operator()(database::FileTransaction& transaction) const {
  recheck_document_reference_columns(transaction, locations, kind_id, object_id);
  recheck_crdoc_references(transaction, crdoc_path, kind_id, object_id);
  recheck_constant_references(transaction, constants_path, constant_ids, kind_id, object_id);
  recheck_subconto_references(transaction, entries_path, subconto_kind_ids, kind_id, object_id);
}

std::vector<std::u16string> DocumentDeleteRecheck::targets() const {
  std::vector<std::u16string> paths;
  const auto add = [&](const std::u16string& path) {
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(path);
  };
  for (const DocumentReferenceLocation& location : locations) add(location.table_path);
  for (const std::u16string* path : {&crdoc_path, &constants_path, &entries_path}) {
    if (path == &constants_path && constant_ids.empty()) continue;
    if (!path->empty() && file_exists(*path)) add(*path);
  }
  return paths;
}

LockedTableLayout read_locked_table_layout(database::FileTransaction& transaction,
                                           const std::u16string& path) {
  database::FileTransaction::Target& target = transaction.select_target(path);
  const std::vector<uint8_t> start = read_as_staged(transaction, target, 0, 32);
  const uint64_t header_length = start[8] | (start[9] << 8);
  LockedTableLayout layout;
  layout.path = path;
  layout.table = database::parse_dbf_header(
      header_length > start.size() ? read_as_staged(transaction, target, 0, header_length) : start);
  uint64_t offset = 1;
  for (const database::Field& field : layout.table.fields) {
    layout.field_offsets.push_back(static_cast<uint32_t>(offset));
    offset += field.length;
  }
  if (offset != layout.table.record_length) throw std::runtime_error("invalid DBF record layout");
  return layout;
}

std::string read_locked_field_text(database::FileTransaction& transaction,
                                   const LockedTableLayout& layout, uint32_t row, uint32_t field) {
  const database::Table& table = layout.table;
  if (row >= table.record_count) throw std::runtime_error("DBF row outside aggregate");
  if (field >= table.fields.size()) throw std::out_of_range("DBF field outside layout");
  return locked_row_field_text(layout, read_locked_row(transaction, layout, row), field);
}

}  // namespace pelmora77::data
