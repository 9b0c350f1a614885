// The own catalog writers; see catalog_element_writer.h. Each writer first makes the refusals
// that need no storage, then works inside one try block on images it owns; the exception texts
// of the steps are mapped once at the end to the writer's code and message.
#include "data/dbf/writes/catalogs/catalog_element_writer.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "data/constants/constant_value_source.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/provider/provider_telemetry.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/catalogs/catalog_code_scope.h"
#include "data/dbf/writes/catalogs/catalog_default_references.h"
#include "data/dbf/writes/catalogs/catalog_field_writes.h"
#include "data/dbf/writes/catalogs/catalog_hierarchy_rules.h"
#include "data/dbf/writes/catalogs/catalog_reference_scan.h"
#include "data/dbf/writes/constants/constant_writer.h"
#include "data/dbf/writes/documents/document_header_write.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "data/dbf/writes/encoding/catalog_blob_field.h"
#include "data/dbf/writes/image_commit.h"
#include "data/dbf/writes/mutation_records.h"
#include "metadata/model/application_model.h"
#include "platform/file_system.h"
#include "storage/dbf/ib_files.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

using own_document_storage::Image;

constexpr const char* kEmptyIdentity = "     0   ";
constexpr char16_t kBusyMessage[] = u"База занята записью другого сеанса; повторите операцию";

[[noreturn]] void fail(const std::string& text) { throw std::runtime_error(text); }

void refuse(MutationResult& result, std::u16string code, std::u16string message) {
  result = MutationResult{};
  result.code = std::move(code);
  result.message = std::move(message);
}

bool has_column(const Image& image, const char* name) {
  return database::find_field_index(image.schema, name).has_value();
}

const database::Field& column(const Image& image, const char* name) {
  return image.schema.fields[image.field_index(name)];
}

std::string field_text(Image& image, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

std::string committed_text(Image& image, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, true);
  return std::string(bytes.begin(), bytes.end());
}

std::string trim_spaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string right_aligned(const std::string& text, size_t width) {
  if (text.size() > width) fail("storage value exceeds field width");
  return std::string(width - text.size(), ' ') + text;
}

const application::MetadataObject* find_written_catalog(const application::ApplicationModel& model,
                                                        const std::u16string& identifier) {
  for (const application::MetadataObject& object : model.objects) {
    if (object.id == identifier && name_key_equals(object.kind, u"catalog")) return &object;
  }
  return nullptr;
}

bool is_subordinate(const application::MetadataObject& catalog) {
  return !catalog.owner_id.empty() || !catalog.owner_name.empty();
}

std::unique_ptr<Image> load_image(const std::u16string& path) {
  return own_document_storage::parse_dbf_record_layout(path);
}

std::u16string service_table(const DbfApplicationDataProvider& provider, const char* name) {
  return database::from_fs_path(
      database::resolve_dbf_table_path(database::to_fs_path(provider.base_directory()), name));
}

// The encoders' view of the base: the model, the dictionary and the accounts of its charts.
FieldEncodingContext encoding_context(const DbfApplicationDataProvider& provider) {
  FieldEncodingContext context;
  context.model = provider.model().get();
  context.dictionary = &provider.dictionary_map();
  context.resolve_account = account_resolver_for_base(provider.base_directory());
  return context;
}

ConstantEncodingContext constant_context(const DbfApplicationDataProvider& provider) {
  ConstantEncodingContext context;
  const std::u16string base = provider.base_directory();
  context.account_reference_text = [base](const value::V7Value& value) {
    return account_reference_text(base, value);
  };
  return context;
}

// The 9 storage bytes of the parent a change names, the empty identity for none.
std::string parent_storage_id(const DbfApplicationDataProvider& provider, Image& image,
                              const value::V7Value& value) {
  if (value.kind == value::kind::undefined || value.kind == value::kind::empty) {
    return kEmptyIdentity;
  }
  if (value.has_reference && value.reference.empty) return kEmptyIdentity;
  if (value::is_reference_kind(value.kind)) {
    return canonical_dbf_identity(provider.dictionary_map(), value, 9);
  }
  const std::u16string text = trim_white_space(value.text);
  if (text.empty() || text == u"0") return kEmptyIdentity;
  if (const std::optional<std::string> bytes = parse_dbf_identity(value.text)) {
    if (bytes->size() == 9) return *bytes;
  }
  if (value.text.size() == 9) {
    const std::string key(value.text.begin(), value.text.end());
    if (image.find_first_row("ID", key)) return key;
  }
  fail("catalog hierarchy needs a typed reference or canonical storage key");
}

// Identity allocation: the allocator row's counter, pushed above every live identity of the
// catalog with the same suffix.
std::string allocate_identity(Image& allocator, Image& catalog, const std::u16string& catalog_id) {
  const std::u16string digits = decimal_to_base36(catalog_id);
  const std::string key = right_aligned(std::string(digits.begin(), digits.end()), 4);
  const uint32_t row = ensure_catalog_id_allocator_row(allocator, key, catalog);
  const std::string max_id = field_text(allocator, row, "MAXID");
  if (max_id.size() != 9) fail("catalog ID allocator width is invalid");
  uint64_t counter = decode_base36_storage_number(max_id.substr(0, 6));
  const std::string suffix = max_id.substr(6);
  for (uint32_t existing = 0; existing < catalog.row_count; ++existing) {
    if (catalog.is_row_deleted(existing, false)) continue;
    const std::string id = field_text(catalog, existing, "ID");
    if (id.size() != 9 || id.substr(6) != suffix) continue;
    if (trim_spaces(id.substr(0, 6)).empty()) continue;
    counter = std::max(counter, decode_base36_storage_number(id.substr(0, 6)));
  }
  const std::string identity = base36_field_text(counter + 1, 6) + suffix;
  allocator.write_exact_width_field(row, "MAXID", identity);
  return identity;
}

bool all_digits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string next_catalog_code(Image& catalog, const application::MetadataObject& meta,
                              const std::string& owner, const std::string& parent) {
  const size_t width = column(catalog, "CODE").length;
  const bool by_owner = is_subordinate(meta);
  const bool by_parent = meta.level_count >= 2 && meta.code_series;
  if (by_parent && !has_column(catalog, "PARENTID")) {
    fail("catalog parent-scoped code series requires PARENTID");
  }
  std::set<uint64_t> used;
  uint64_t largest = 0;
  bool zero_padded = false;
  for (uint32_t row = 0; row < catalog.row_count; ++row) {
    if (catalog.is_row_deleted(row, false)) continue;
    if (by_owner && field_text(catalog, row, "PARENTEXT") != owner) continue;
    if (by_parent && field_text(catalog, row, "PARENTID") != parent) continue;
    const std::string code = trim_spaces(field_text(catalog, row, "CODE"));
    if (!all_digits(code) || code.size() > 19) continue;
    const uint64_t number = std::stoull(code);
    used.insert(number);
    largest = std::max(largest, number);
    if (code.size() > 1 && code[0] == '0') zero_padded = true;
  }
  uint64_t candidate = largest + 1;
  if (std::to_string(candidate).size() > width) {
    for (uint64_t n = 1;; ++n) {
      if (std::to_string(n).size() > width) {
        candidate = n;
        break;
      }
      if (!used.count(n)) {
        candidate = n;
        break;
      }
    }
  }
  const std::string text = std::to_string(candidate);
  if (text.size() > width) fail("catalog numeric code space is exhausted");
  return std::string(width - text.size(), zero_padded ? '0' : ' ') + text;
}

namespace {

// Refuses a code that is empty or already used by another live row of the same series.
void check_code_unique(Image& catalog, uint32_t row, const application::ApplicationModel& model,
                       const application::MetadataObject& meta) {
  const std::string code = trim_spaces(field_text(catalog, row, "CODE"));
  if (code.empty()) fail("catalog code is empty");
  for (uint32_t other = 0; other < catalog.row_count; ++other) {
    if (other == row || catalog.is_row_deleted(other, false)) continue;
    if (trim_spaces(field_text(catalog, other, "CODE")) != code) continue;
    if (same_catalog_code_scope(catalog, row, other, model, meta.name)) {
      fail("catalog code already exists");
    }
  }
}

std::string next_version_stamp(Image& image, uint32_t row) {
  const std::string stored = field_text(image, row, "VERSTAMP");
  const uint64_t previous = trim_spaces(stored).empty() ? 0 : decode_base36_storage_number(stored);
  return base36_field_text(previous + 1, stored.size());
}

bool skips_empty_code(const FieldChange& change) {
  if (!change.targets_standard_field(1)) return false;
  const value::V7Value& value = change.value;
  if (value.kind == value::kind::undefined || value.kind == value::kind::empty) return true;
  return trim_white_space(value.text).empty() && value.kind != value::kind::number;
}

// Periodic attribute values of the element as dated 1SCONST rows.
void write_attribute_values(const DbfApplicationDataProvider& provider, Image& constants,
                            const application::MetadataObject& meta, const std::string& identity,
                            const std::vector<AttributeValueChange>& changes) {
  if (identity.size() != 9) fail("periodic attribute object identity is invalid");
  const ConstantEncodingContext context = constant_context(provider);
  for (const AttributeValueChange& change : changes) {
    const application::MetadataParameter* attribute = nullptr;
    for (const application::MetadataParameter& candidate : meta.attributes) {
      if (candidate.id == change.attribute_id) attribute = &candidate;
    }
    if (change.attribute_id.empty()) fail("periodic attribute metadata identity is invalid");
    if (attribute == nullptr) fail("periodic attribute is absent from metadata");
    std::u16string error;
    if (!write_periodic_value(constants, context, *attribute, make_dbf_identity(identity),
                              change.date, change.value, error)) {
      fail("periodic attribute value is refused: " + utf16_to_utf8(error));
    }
  }
  // The rows of an element's history carry no document and the time "     0" (base 36 of 0).
  for (const own_document_storage::ChangedRow& row : constants.changed_rows()) {
    if (constants.is_row_deleted(row.row, false) ||
        field_text(constants, row.row, "OBJID") != identity) {
      continue;
    }
    constants.write_exact_width_field(row.row, "TIME", base36_field_text(0, 6));
    constants.write_exact_width_field(row.row, "DOCID", kEmptyIdentity);
  }
}

// Whether the element's row, as the image read it, is still at the revision its read gave. The
// read may come from the provider's record cache before it has seen another process's commit;
// the image reads the table itself, and the commit refuses the write if the row changes later.
bool row_read_at(Image& image, uint32_t row, uint64_t revision) {
  return image_row_revision(image, row) == revision;
}

struct WriteImages {
  std::unique_ptr<Image> catalog;
  std::unique_ptr<Image> allocator;
  std::unique_ptr<Image> constants;
  BlobImageHolder blobs;

  std::vector<Image*> all() {
    std::vector<Image*> images;
    for (Image* image : {catalog.get(), allocator.get(), constants.get(), blobs.image.get()}) {
      if (image != nullptr) images.push_back(image);
    }
    return images;
  }
};

enum class Writer { create, save };

void map_failure(MutationResult& result, Writer writer, const std::string& phase,
                 const std::exception& error) {
  const std::string text = error.what();
  if (text == kWriteValidationFailed) {
    return refuse(result, u"revision-conflict",
                  u"Данные изменились во время подготовки записи; повторите сохранение");
  }
  if (text == kWriteLockContention) return refuse(result, u"storage-busy", kBusyMessage);
  if (text == "catalog code already exists") {
    return refuse(result, u"catalog-code-duplicate",
                  utf8_to_utf16("catalog code already exists;phase=" + phase));
  }
  if (text == "catalog code is empty") {
    return refuse(result, u"catalog-code-empty",
                  utf8_to_utf16("catalog code is empty;phase=" + phase));
  }
  refuse(result,
         writer == Writer::create ? u"own-catalog-create-failed" : u"own-catalog-update-failed",
         u"Элемент справочника не записан: " + utf8_to_utf16(phase) + u": " + utf8_to_utf16(text));
}

// The refusals every writer makes before it reads: context, model, table.
bool common_refusals(DbfApplicationDataProvider& provider, MutationResult& result,
                     const object_runtime::ObjectMutationContext& context,
                     const std::u16string& catalog_id, bool save, uint64_t expected_revision,
                     const std::u16string** table) {
  if (!context.complete()) {
    refuse(result, u"security-context-required", u"Для записи нужен контекст текущего сеанса");
    return false;
  }
  if (save && expected_revision == 0) {
    refuse(result, u"revision-required", u"Для записи нужна ревизия элемента справочника");
    return false;
  }
  if (!provider.model()) {
    refuse(result, u"metadata-required", u"Для записи нужна подтверждённая структура метаданных");
    return false;
  }
  *table = provider.dictionary_map().find_catalog_table(catalog_id);
  if (*table == nullptr || (*table)->empty()) {
    refuse(result, u"provider-unavailable", u"Физическое хранилище справочника не подтверждено");
    return false;
  }
  return true;
}

CatalogFieldWriteContext field_context(const DbfApplicationDataProvider& provider,
                                       const application::MetadataObject& meta, WriteImages& images,
                                       uint32_t row, const std::string& identity,
                                       std::vector<SkippedCatalogField>* skipped) {
  CatalogFieldWriteContext context;
  context.encoding = encoding_context(provider);
  context.bindings = provider.bindings().get();
  context.catalog = &meta;
  context.image = images.catalog.get();
  context.row = row;
  context.skipped = skipped;
  context.blob_images = &images.blobs;
  context.storage_identity = identity;
  images.blobs.base_directory = provider.base_directory();
  return context;
}

void read_back_created(DbfApplicationDataProvider& provider, MutationResult& result,
                       const ObjectKey& key) {
  ObjectRecord read = read_after_commit(provider, key);
  if (read.code != u"ok" || read.revision == 0) {
    result = MutationResult{};
    result.object = std::move(read);
    result.revision = result.object.revision;
    result.code = u"committed-readback-failed";
    result.message = u"Запись выполнена, но новый элемент справочника не найден";
    result.committed = true;
    return;
  }
  result = MutationResult{};
  result.ok = true;
  result.revision = read.revision;
  result.object = std::move(read);
  result.code = u"ok";
}

}  // namespace

void create_catalog_element(DbfApplicationDataProvider& provider, MutationResult& result,
                            const ObjectMutationRequest& request,
                            const object_runtime::ObjectMutationContext& context) {
  if (request.kind != mutation_kind::create || request.key.kind != u"catalog") {
    return refuse(result, u"own-catalog-operation-unavailable",
                  u"Собственная запись справочника поддерживает только создание");
  }
  if (!request.key.object_identity.empty()) {
    return refuse(result, u"catalog-create-key-must-be-empty",
                  u"Создание справочника требует нового черновика без identity");
  }
  const std::u16string* table = nullptr;
  if (!common_refusals(provider, result, context, request.key.metadata_identity, false, 0,
                       &table)) {
    return;
  }
  std::string phase = "load-images";
  std::string identity;
  try {
    const application::ApplicationModel& model = *provider.model();
    const application::MetadataObject* meta =
        find_written_catalog(model, request.key.metadata_identity);
    if (meta == nullptr) fail("catalog metadata is missing");
    WriteImages images;
    images.catalog = load_image(*table);
    Image& catalog = *images.catalog;
    std::string parent = kEmptyIdentity;
    for (const FieldChange& change : request.changes) {
      if (change.targets_standard_field(3))
        parent = parent_storage_id(provider, catalog, change.value);
    }
    std::string owner = kEmptyIdentity;
    if (is_subordinate(*meta)) {
      if (!has_column(catalog, "PARENTEXT")) fail("subordinate catalog requires PARENTEXT");
      for (const FieldChange& change : request.changes) {
        if (change.targets_standard_field(4) && change.value.has_reference &&
            !change.value.reference.empty) {
          owner = canonical_dbf_identity(provider.dictionary_map(), change.value, 9);
        }
      }
    }
    check_catalog_hierarchy(catalog, *meta, parent);
    images.allocator = load_image(service_table(provider, "1SUIDCTL"));
    if (!request.attribute_changes.empty()) {
      images.constants = load_image(service_table(provider, "1SCONST"));
    }
    identity = allocate_identity(*images.allocator, catalog, request.key.metadata_identity);
    std::string code;
    const bool has_code = has_column(catalog, "CODE");
    if (has_code) code = next_catalog_code(catalog, *meta, owner, parent);

    const uint32_t row = catalog.append_row();
    catalog.write_exact_width_field(row, "ID", identity);
    for (const char* hierarchy : {"PARENTID", "PARENTEXT"}) {
      if (!has_column(catalog, hierarchy)) continue;
      const database::Field& field = column(catalog, hierarchy);
      if (field.type != 'C' || field.length != 9) {
        fail(std::string("catalog hierarchy field shape is unsupported: ") + hierarchy);
      }
      catalog.write_exact_width_field(row, hierarchy, kEmptyIdentity);
    }
    if (has_column(catalog, "PARENTID")) catalog.write_exact_width_field(row, "PARENTID", parent);
    if (has_column(catalog, "PARENTEXT")) catalog.write_exact_width_field(row, "PARENTEXT", owner);
    if (has_code) catalog.write_exact_width_field(row, "CODE", code);
    if (has_column(catalog, "ISFOLDER")) catalog.write_field_text(row, "ISFOLDER", u"2");
    if (has_column(catalog, "VERSTAMP")) {
      catalog.write_exact_width_field(row, "VERSTAMP",
                                      base36_field_text(1, column(catalog, "VERSTAMP").length));
    }
    if (has_column(catalog, "ISMARK")) {
      catalog.write_exact_width_field(row, "ISMARK",
                                      std::string(column(catalog, "ISMARK").length, ' '));
    }
    if (provider.bindings()) {
      write_catalog_default_references(catalog, row, request.changes, model, *provider.bindings(),
                                       meta->id);
    }
    const CatalogFieldWriteContext fields =
        field_context(provider, *meta, images, row, identity, nullptr);
    for (const FieldChange& change : request.changes) {
      if (skips_empty_code(change)) continue;
      write_catalog_field_on_create(fields, change);
    }
    if (images.constants) {
      write_attribute_values(provider, *images.constants, *meta, identity,
                             request.attribute_changes);
    }
    if (has_code) check_code_unique(catalog, row, model, *meta);
    commit_write_images(provider, images.all(), phase);
    // Constant sources of this process keep their image until told the table has changed.
    if (images.constants) constant::invalidate_constant_snapshot(provider.base_directory());
  } catch (const std::exception& error) {
    return map_failure(result, Writer::create, phase, error);
  }
  read_back_created(
      provider, result,
      ObjectKey{u"catalog", request.key.metadata_identity, make_dbf_identity(identity), {}});
}

void save_catalog_element(DbfApplicationDataProvider& provider, MutationResult& result,
                          const ObjectMutationRequest& request,
                          const object_runtime::ObjectMutationContext& context) {
  if (request.kind != mutation_kind::save || request.key.kind != u"catalog") {
    return refuse(result, u"own-catalog-operation-unavailable",
                  u"Собственная запись справочника поддерживает только изменение элемента");
  }
  const std::u16string* table = nullptr;
  if (!common_refusals(provider, result, context, request.key.metadata_identity, true,
                       request.expected_revision, &table)) {
    return;
  }
  const std::optional<std::string> identity = parse_dbf_identity(request.key.object_identity);
  if (!identity || identity->size() != 9) {
    return refuse(result, u"identity-required",
                  u"Для записи нужен канонический ID элемента справочника");
  }
  std::string phase = "load-image";
  uint64_t read_revision = 0;
  try {
    const application::ApplicationModel& model = *provider.model();
    const application::MetadataObject* meta =
        find_written_catalog(model, request.key.metadata_identity);
    if (meta == nullptr) fail("catalog metadata is missing");
    ObjectRecord before = provider.read_object(request.key);
    if (before.code != u"ok") {
      result = MutationResult{};
      result.revision = before.revision;
      result.code = before.code;
      result.message =
          before.message.empty() ? u"Элемент не прочитан перед записью" : before.message;
      result.object = std::move(before);
      return;
    }
    read_revision = before.revision;
    if (read_revision != request.expected_revision) {
      refuse(result, u"revision-conflict",
             u"Элемент справочника изменён другим сеансом; откройте его заново");
      result.revision = read_revision;
      result.object = std::move(before);
      return;
    }
    WriteImages images;
    images.catalog = load_image(*table);
    Image& catalog = *images.catalog;
    if (!request.attribute_changes.empty()) {
      images.constants = load_image(service_table(provider, "1SCONST"));
    }
    const std::optional<uint32_t> row = catalog.find_first_row("ID", *identity);
    if (!row) fail("catalog storage row is missing");
    if (!row_read_at(catalog, *row, read_revision)) {
      refuse(result, u"revision-conflict",
             u"Элемент справочника изменён другим сеансом; откройте его заново");
      result.revision = image_row_revision(catalog, *row);
      return;
    }
    const CatalogFieldWriteContext fields =
        field_context(provider, *meta, images, *row, *identity, nullptr);
    for (const FieldChange& change : request.changes) {
      if (skips_empty_code(change)) continue;
      write_catalog_field_on_save(fields, change);
    }
    if (images.constants) {
      write_attribute_values(provider, *images.constants, *meta, *identity,
                             request.attribute_changes);
    }
    if (has_column(catalog, "CODE") &&
        field_text(catalog, *row, "CODE") != committed_text(catalog, *row, "CODE")) {
      check_code_unique(catalog, *row, model, *meta);
    }
    bool changed = images.constants != nullptr || images.blobs.image != nullptr;
    for (const own_document_storage::ChangedRow& candidate : catalog.changed_rows()) {
      if (candidate.committed == nullptr ||
          !std::equal(candidate.current, candidate.current + catalog.record_width(),
                      candidate.committed)) {
        changed = true;
      }
    }
    if (!changed) {
      result = MutationResult{};
      result.ok = true;
      result.revision = read_revision;
      result.object = std::move(before);
      result.code = u"ok";
      return;
    }
    if (has_column(catalog, "VERSTAMP")) {
      catalog.write_exact_width_field(*row, "VERSTAMP", next_version_stamp(catalog, *row));
    }
    commit_write_images(provider, images.all(), phase);
    // Constant sources of this process keep their image until told the table has changed.
    if (images.constants) constant::invalidate_constant_snapshot(provider.base_directory());
  } catch (const std::exception& error) {
    return map_failure(result, Writer::save, phase, error);
  }
  ObjectRecord after = read_after_commit(provider, request.key);
  result = MutationResult{};
  if (after.code != u"ok" || after.revision == 0 || after.revision == read_revision) {
    result.revision = after.revision;
    result.object = std::move(after);
    result.code = u"committed-readback-failed";
    result.message =
        u"Запись выполнена, но повторное чтение не подтвердило новую ревизию элемента справочника";
    result.committed = true;
    return;
  }
  result.ok = true;
  result.revision = after.revision;
  result.object = std::move(after);
  result.code = u"ok";
}

void delete_catalog_element_physically(DbfApplicationDataProvider& provider, MutationResult& result,
                                       const ObjectKey& key, uint64_t expected_revision,
                                       const object_runtime::ObjectMutationContext& context) {
  if (key.kind != u"catalog") {
    return refuse(result, u"own-physical-delete-kind-unavailable",
                  u"Собственное окончательное удаление поддерживает только справочники");
  }
  if (!context.complete()) {
    return refuse(result, u"security-context-required",
                  u"Для окончательного удаления нужен контекст текущего сеанса");
  }
  if (expected_revision == 0) {
    return refuse(result, u"revision-required",
                  u"Для окончательного удаления нужна ревизия объекта");
  }
  ProviderTelemetryScope telemetry("catalog-physical-delete");
  const std::u16string* table = provider.dictionary_map().find_catalog_table(key.metadata_identity);
  if (table == nullptr || table->empty()) {
    return refuse(result, u"provider-unavailable",
                  u"Физическое хранилище справочника не подтверждено");
  }
  const std::optional<std::string> identity = parse_dbf_identity(key.object_identity);
  if (!identity || identity->size() != 9) {
    return refuse(result, u"identity-required",
                  u"Для окончательного удаления требуется канонический ID элемента");
  }
  std::string phase = "load-image";
  try {
    ObjectRecord before = provider.read_object(key);
    if (before.code != u"ok") {
      result = MutationResult{};
      result.revision = before.revision;
      result.code = before.code;
      result.message =
          before.message.empty() ? u"Элемент не прочитан перед удалением" : before.message;
      result.object = std::move(before);
      return;
    }
    if (before.revision != expected_revision) {
      refuse(result, u"revision-conflict", u"Элемент изменён другим сеансом; откройте его заново");
      result.revision = before.revision;
      result.object = std::move(before);
      return;
    }
    std::unique_ptr<Image> catalog = load_image(*table);
    const std::optional<uint32_t> row = catalog->find_first_row("ID", *identity);
    if (!row) {
      refuse(result, u"provider-unavailable", u"Строка элемента отсутствует");
      result.revision = before.revision;
      return;
    }
    if (!row_read_at(*catalog, *row, before.revision)) {
      refuse(result, u"revision-conflict", u"Элемент изменён другим сеансом; откройте его заново");
      result.revision = image_row_revision(*catalog, *row);
      return;
    }
    const std::optional<std::u16string> holder =
        find_catalog_element_reference(provider, key.metadata_identity, *identity, *catalog);
    if (holder) {
      refuse(result, u"catalog-delete-referenced",
             u"Элемент справочника не удалён: на него ссылается " + *holder);
      result.revision = before.revision;
      return;
    }
    catalog->mark_row_deleted(*row);
    provider.session_token();
    commit_write_images(provider, {catalog.get()}, phase);
  } catch (const std::exception& error) {
    if (std::string(error.what()) == kWriteValidationFailed) {
      return refuse(result, u"revision-conflict",
                    u"Данные изменились во время подготовки удаления; повторите операцию");
    }
    if (std::string(error.what()) == kWriteLockContention) {
      return refuse(result, u"storage-busy", kBusyMessage);
    }
    return refuse(result, u"own-catalog-physical-delete-failed",
                  u"Элемент справочника не удалён: " + utf8_to_utf16(phase) + u": " +
                      utf8_to_utf16(error.what()));
  }
  ObjectRecord after = read_after_commit(provider, key);
  result = MutationResult{};
  if (after.code == u"ok") {
    result.revision = after.revision;
    result.object = std::move(after);
    result.code = u"committed-readback-failed";
    result.message = u"Удалённый элемент всё ещё доступен после фиксации";
    return;
  }
  result.ok = true;
  result.revision = expected_revision + 1;
  result.code = u"ok";
}

void set_own_delete_mark(DbfApplicationDataProvider& provider, MutationResult& result,
                         const ObjectKey& key, uint64_t expected_revision, int32_t kind,
                         const object_runtime::ObjectMutationContext& context) {
  if (kind != mutation_kind::set_delete_mark && kind != mutation_kind::clear_delete_mark) {
    return refuse(result, u"own-delete-mark-operation-unavailable",
                  u"Операция не является установкой или снятием пометки удаления");
  }
  const bool document = key.kind == u"document";
  if (!document && key.kind != u"catalog") {
    return refuse(result, u"own-delete-mark-kind-unavailable",
                  u"Собственная пометка удаления поддерживает справочники и документы");
  }
  if (!context.complete()) {
    return refuse(result, u"security-context-required",
                  u"Для пометки удаления нужен контекст текущего сеанса");
  }
  if (expected_revision == 0) {
    return refuse(result, u"revision-required", u"Для пометки удаления нужна ревизия объекта");
  }
  ProviderTelemetryScope telemetry(kind == mutation_kind::set_delete_mark ? "mark" : "unmark");
  const std::u16string* table =
      document ? &provider.dictionary_map().journal_table
               : provider.dictionary_map().find_catalog_table(key.metadata_identity);
  if (table == nullptr || table->empty()) {
    return refuse(result, u"provider-unavailable",
                  u"Физическое хранилище пометки удаления не подтверждено");
  }
  const std::optional<std::string> identity = parse_dbf_identity(key.object_identity);
  if (!identity || identity->size() != 9) {
    return refuse(result, u"identity-required",
                  u"Для пометки удаления требуется канонический ID объекта");
  }
  std::string phase = "load-image";
  uint64_t read_revision = 0;
  try {
    uint64_t revision = 0;
    std::u16string code;
    std::u16string message;
    ObjectRecord snapshot;
    if (document) {
      DocumentReadRequest read;
      read.key = key;
      DocumentRead header = provider.read_document_header_fields(read);
      revision = header.revision;
      code = header.code;
      message = header.message;
      snapshot = std::move(header.header);
    } else {
      snapshot = provider.read_object(key);
      revision = snapshot.revision;
      code = snapshot.code;
      message = snapshot.message;
    }
    if (code != u"ok") {
      result = MutationResult{};
      result.revision = revision;
      result.code = code;
      result.message = !message.empty() ? message
                       : document ? u"Документ не прочитан перед пометкой"
                                  : u"Элемент не прочитан перед пометкой";
      result.object = std::move(snapshot);
      return;
    }
    read_revision = revision;
    if (revision != expected_revision) {
      refuse(result, u"revision-conflict", u"Объект изменён другим сеансом; откройте его заново");
      result.revision = revision;
      result.object = std::move(snapshot);
      return;
    }
    std::unique_ptr<Image> image = load_image(*table);
    const std::optional<uint32_t> row = image->find_first_row(document ? "IDDOC" : "ID", *identity);
    if (!row) fail("marked object storage row is missing");
    const uint64_t image_revision =
        document ? image_journal_row_revision(*image, *row) : image_row_revision(*image, *row);
    if (image_revision != read_revision) {
      refuse(result, u"revision-conflict", u"Объект изменён другим сеансом; откройте его заново");
      result.revision = image_revision;
      return;
    }
    const size_t width = column(*image, "ISMARK").length;
    image->write_exact_width_field(
        *row, "ISMARK", std::string(width, kind == mutation_kind::set_delete_mark ? '*' : ' '));
    if (has_column(*image, "VERSTAMP")) {
      image->write_exact_width_field(*row, "VERSTAMP", next_version_stamp(*image, *row));
    }
    provider.session_token();
    commit_write_images(provider, {image.get()}, phase);
  } catch (const std::exception& error) {
    if (std::string(error.what()) == kWriteValidationFailed) {
      return refuse(result, u"revision-conflict",
                    u"Данные изменились во время подготовки пометки; повторите операцию");
    }
    if (std::string(error.what()) == kWriteLockContention) {
      return refuse(result, u"storage-busy", kBusyMessage);
    }
    return refuse(result, u"own-delete-mark-write-failed",
                  u"Пометка удаления не записана: " + utf8_to_utf16(phase) + u": " +
                      utf8_to_utf16(error.what()));
  }
  ObjectRecord after = read_after_commit(provider, key);
  result = MutationResult{};
  result.revision = after.revision;
  if (after.code != u"ok" || after.revision == 0 || after.revision == read_revision) {
    result.object = std::move(after);
    result.code = u"committed-readback-failed";
    result.message = u"Пометка записана, но повторное чтение не подтвердило новую ревизию";
    return;
  }
  result.ok = true;
  result.object = std::move(after);
  result.code = u"ok";
}

}  // namespace pelmora77::data
