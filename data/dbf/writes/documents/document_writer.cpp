// The own document writer (see the header). The writer first makes the refusals that need no
// storage, then works inside one try block on images it owns; the exception texts of the steps
// are mapped once at the end to the result.
#include "data/dbf/writes/documents/document_writer.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/provider/provider_telemetry.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/catalogs/catalog_element_writer.h"
#include "data/dbf/writes/deletes/document_reference_integrity.h"
#include "data/dbf/writes/documents/document_field_changes.h"
#include "data/dbf/writes/documents/document_header_write.h"
#include "data/dbf/writes/documents/document_periodic_rows.h"
#include "data/dbf/writes/documents/saved_operation_values.h"
#include "data/dbf/writes/encoding/account_reference_encoding.h"
#include "data/dbf/writes/encoding/catalog_blob_field.h"
#include "data/dbf/writes/image_commit.h"
#include "data/dbf/writes/totals/accounting_operation_row.h"
#include "data/dbf/writes/totals/accounting_selection_rows.h"
#include "data/dbf/writes/totals/posting_toggle.h"
#include "data/dbf/writes/totals/postings_writer.h"
#include "metadata/model/application_model.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "storage/dbf/dbf_text.h"
#include "storage/dbf/ib_files.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/images/provider_record_predicates.h"
#include "storage/transaction/file_transaction.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

using own_document_storage::Image;

[[noreturn]] void fail_document(const std::string& text) { throw std::runtime_error(text); }

void refuse_document(MutationResult& result, std::u16string code, std::u16string message) {
  result = MutationResult{};
  result.code = std::move(code);
  result.message = std::move(message);
}

std::unique_ptr<Image> load_table(const std::u16string& path, std::string& phase) {
  const size_t slash = path.find_last_of(u"/\\");
  phase =
      "load-image:" + utf16_to_utf8(slash == std::u16string::npos ? path : path.substr(slash + 1));
  return own_document_storage::parse_dbf_record_layout(path);
}

std::u16string base_table(const DbfApplicationDataProvider& provider, const char* name) {
  return database::from_fs_path(
      database::resolve_dbf_table_path(database::to_fs_path(provider.base_directory()), name));
}

// The path of a table the base may lack; empty when it has none.
std::u16string optional_table(const DbfApplicationDataProvider& provider, const char* name) {
  try {
    return base_table(provider, name);
  } catch (const std::exception&) {
    return {};
  }
}

bool file_exists(const std::u16string& path) {
  if (path.empty()) return false;
  platform::PathInfo info;
  return platform::path_info(path, &info) && info.kind == platform::PathKind::file;
}

std::string stored_text(Image& image, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

bool has_column(const Image& image, const char* name) {
  return database::find_field_index(image.schema, name).has_value();
}

bool character_column(const Image& image, const char* name, uint32_t width) {
  const std::optional<size_t> index = database::find_field_index(image.schema, name);
  return index && image.schema.fields[*index].type == 'C' &&
         image.schema.fields[*index].length == width;
}

int64_t stored_flags(Image& image, uint32_t row, const char* name) {
  const std::string text = database::trim_ascii_spaces(stored_text(image, row, name));
  if (text.empty()) return 0;
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    fail_document(std::string("journal flag is not a number: ") + name);
  }
}

// The document's operation mode as the model keeps it: 1 always, 2 selective, 3 on posting
// only, 0 when the metadata names none (the model's loaders already turned the stored "0", "1"
// and "2" into 1, 2 and 3).
int operation_mode(const application::MetadataObject& meta) {
  const int mode = meta.operation_creation_mode;
  return mode >= 1 && mode <= 3 ? mode : 0;
}

struct RuleRefusal {
  std::u16string code;
  std::u16string message;
};

// The operation rules: whether the request's accounting content suits the document.
std::optional<RuleRefusal> check_operation_rules(const DocumentMutationRequest& request,
                                                 const application::MetadataObject& meta,
                                                 bool standalone_document) {
  const int mode = operation_mode(meta);
  if (request.operation_decision && !standalone_document && mode != 2) {
    return RuleRefusal{u"document-operation-mode-not-selective",
                       u"Признак операции допустим только для выборочного режима записи"};
  }
  const OperationSnapshot* snapshot =
      request.operation_snapshot ? &*request.operation_snapshot : nullptr;
  if (request.operation_header_change) {
    if (request.kind == mutation_kind::permanent_delete || request.standalone_operation) {
      return RuleRefusal{u"document-operation-header-write-scope-invalid",
                         u"Изменение заголовка операции допустимо только при обычной записи "
                         u"документа"};
    }
    if (snapshot == nullptr) {
      return RuleRefusal{u"document-operation-header-required",
                         u"Для изменения заголовка нужен снимок операции"};
    }
    bool postings = !snapshot->postings.empty() || snapshot->posting_count() != 0 ||
                    snapshot->flags.postings_changed ||
                    (snapshot->overlay_active && snapshot->overlay.flags.postings_changed);
    for (const PostingCommand& command : snapshot->commands) {
      if (command.action == posting_command_action::append_postings || !command.postings.empty()) {
        postings = true;
      }
    }
    if (postings) {
      return RuleRefusal{u"document-operation-header-postings-forbidden",
                         u"Обычная запись документа не принимает проводки операции"};
    }
    if (mode == 3) {
      return RuleRefusal{u"document-operation-header-on-posting-forbidden",
                         u"Заголовок операции этого документа записывается только при проведении"};
    }
    if (mode == 2 && !(request.operation_decision && request.operation_exists)) {
      return RuleRefusal{u"document-operation-header-selective-decision-required",
                         u"Изменение заголовка требует существующей выборочной операции"};
    }
  } else if (request.standalone_operation) {
    if (!request.operation_decision || !request.operation_exists || snapshot == nullptr ||
        !snapshot->selected_flags().header_changed) {
      return RuleRefusal{u"standalone-operation-payload-invalid",
                         u"Самостоятельная операция требует признака существования и "
                         u"зафиксированного пакета операции"};
    }
  } else if (snapshot != nullptr && !(request.operation_decision && request.operation_exists)) {
    return RuleRefusal{u"document-save-accounting-payload-forbidden",
                       u"Запись документа не принимает операцию или проводки"};
  }
  if (request.operation_decision && request.operation_exists && snapshot == nullptr) {
    return RuleRefusal{u"document-operation-header-required",
                       u"Для существующей операции нужен её заголовок"};
  }
  return std::nullopt;
}

// The images of one write; the commit takes those in `commit` in the order they were added.
struct WriteImages {
  std::unique_ptr<Image> header;
  std::unique_ptr<Image> journal;
  std::unique_ptr<Image> lines;
  std::unique_ptr<Image> operations;
  std::unique_ptr<Image> entries;
  std::unique_ptr<Image> totals;
  std::unique_ptr<Image> correspondence;
  std::unique_ptr<Image> accounts;
  std::unique_ptr<Image> system;
  std::unique_ptr<Image> account_selection;
  std::unique_ptr<Image> subconto_selection;
  std::unique_ptr<Image> constants;
  std::unique_ptr<Image> crdoc;
  std::unique_ptr<Image> blobs;
  BlobImageHolder blob_holder;
  std::vector<Image*> commit;

  DocumentAccountingImages accounting() const {
    return {operations.get(),     entries.get(),  totals.get(),
            correspondence.get(), accounts.get(), system.get()};
  }
};

void load_full_accounting(const DbfApplicationDataProvider& provider, WriteImages& images,
                          std::string& phase) {
  images.operations = load_table(base_table(provider, "1SOPER"), phase);
  images.entries = load_table(base_table(provider, "1SENTRY"), phase);
  images.totals = load_table(base_table(provider, "1SBKTTL"), phase);
  images.correspondence = load_table(base_table(provider, "1SBKTTLC"), phase);
  images.accounts = load_table(base_table(provider, "1SACCS"), phase);
  images.system = load_table(base_table(provider, "1SSYSTEM"), phase);
  for (Image* image : {images.operations.get(), images.entries.get(), images.totals.get(),
                       images.correspondence.get()}) {
    images.commit.push_back(image);
  }
}

void load_selection_tables(const DbfApplicationDataProvider& provider, WriteImages& images,
                           std::string& phase) {
  const std::u16string base = provider.base_directory();
  const std::u16string separator =
      !base.empty() && (base.back() == u'/' || base.back() == u'\\') ? u"" : u"/";
  const std::u16string account_path = base + separator + u"1SACCSEL.DBF";
  const std::u16string subconto_path = base + separator + u"1SSBSEL.DBF";
  if (file_exists(account_path)) {
    images.account_selection = load_table(account_path, phase);
    images.commit.push_back(images.account_selection.get());
  }
  if (file_exists(subconto_path)) {
    images.subconto_selection = load_table(subconto_path, phase);
    images.commit.push_back(images.subconto_selection.get());
  }
}

void map_failure(MutationResult& result, const std::string& phase, const std::exception& error) {
  if (const auto* rejected =
          dynamic_cast<const own_document_storage::DocumentDeleteRejected*>(&error)) {
    return refuse_document(result, utf8_to_utf16(rejected->code), utf8_to_utf16(rejected->what()));
  }
  const std::string text = error.what();
  if (text == kWriteValidationFailed) {
    return refuse_document(result, u"revision-conflict",
                           u"Данные изменились во время подготовки записи; повторите сохранение");
  }
  if (text == kWriteLockContention) {
    return refuse_document(result, u"storage-busy",
                           u"База занята записью другого сеанса; повторите операцию");
  }
  refuse_document(result, u"own-document-write-failed",
                  u"Документ не записан: " + utf8_to_utf16(phase) + u": " + utf8_to_utf16(text));
}

const application::MetadataObject* find_document_kind(const application::ApplicationModel& model,
                                                      const std::u16string& identifier) {
  for (const application::MetadataObject& object : model.objects) {
    if (object.id == identifier && name_key_equals(object.kind, u"document")) return &object;
  }
  return nullptr;
}

bool is_standalone_operation_document(const application::ApplicationModel& model,
                                      const application::MetadataObject& meta) {
  for (const application::MetadataObject& object : model.objects) {
    if (name_key_equals(object.kind, u"document") && folded_name_equals(object.name, u"операция")) {
      return &object == &meta;
    }
  }
  return false;
}

// The executed form of one posting command.
OperationSnapshot executed_form(const PostingCommand& command) {
  OperationSnapshot form;
  form.header_values = command.header_values;
  form.postings = command.postings;
  form.flags.header_changed = true;
  form.flags.operation_row_requested = command.action == posting_command_action::write_operation;
  form.flags.postings_changed =
      command.action == posting_command_action::append_postings ||
      (command.action == posting_command_action::write_operation && !command.postings.empty());
  return form;
}

// The movements of a standalone operation: its commands in the order that writes the operation
// row before any posting, or the snapshot as a whole. Answers whether selections are needed.
bool write_standalone_movements(const DocumentAccountingImages& accounting,
                                const application::ApplicationModel& model,
                                const DocumentAccountingLink& link,
                                const OperationSnapshot& snapshot) {
  bool selections = false;
  const auto execute = [&](const OperationSnapshot& form) {
    PostingsWriteSwitches switches;
    switches.replace = form.flags.postings_changed;
    write_accounting_postings(accounting, model, link, &form, switches);
    if (form.flags.postings_changed) selections = true;
  };
  if (snapshot.commands.empty()) {
    if (!snapshot.selected_flags().header_changed) return false;
    PostingsWriteSwitches switches;
    switches.replace = snapshot.posting_count() != 0;
    write_accounting_postings(accounting, model, link, &snapshot, switches);
    return switches.replace;
  }
  bool started = accounting.operations->find_first_row("DOCID", link.identity).has_value();
  std::vector<OperationSnapshot> held;
  for (const PostingCommand& command : snapshot.commands) {
    if (command.large) {
      if (snapshot.commands.size() != 1) {
        fail_document("large accounting command must be the sole write command");
      }
      PostingsWriteSwitches switches;
      switches.replace = snapshot.flags.postings_changed;
      write_accounting_postings(accounting, model, link, &snapshot, switches);
      if (switches.replace) selections = true;
      started = true;
      continue;
    }
    OperationSnapshot form = executed_form(command);
    const bool carries_postings =
        command.action == posting_command_action::append_postings ||
        (command.action == posting_command_action::write_operation && !command.postings.empty());
    if (carries_postings && !started) {
      held.push_back(std::move(form));
      continue;
    }
    execute(form);
    if (command.action == posting_command_action::write_operation) {
      started = true;
      for (const OperationSnapshot& waiting : held) execute(waiting);
      held.clear();
    }
  }
  for (size_t i = 0; i < held.size(); ++i) {
    if (i == 0 && !started) held[i].flags.operation_row_requested = true;
    execute(held[i]);
  }
  return selections;
}

// CLOSED and APPCODE of the journal row after a write.
void write_journal_flags(Image& journal, uint32_t row, const application::MetadataObject& meta,
                         Image* operations, const std::string& identity) {
  const bool has_operation =
      operations != nullptr && operations->find_first_row("DOCID", identity).has_value();
  if (meta.bookkeeping && operations != nullptr && has_column(journal, "CLOSED")) {
    int64_t closed = stored_flags(journal, row, "CLOSED") & ~int64_t{4};
    if (has_operation) closed |= 4;
    journal.write_field_text(row, "CLOSED", utf8_to_utf16(std::to_string(closed)));
  }
  if (has_column(journal, "APPCODE")) {
    int64_t code = stored_flags(journal, row, "APPCODE") & ~int64_t{1 | 2 | 4 | 16};
    if (meta.operational_accounting) code |= 1;
    if (meta.calculation) code |= 2;
    if (meta.bookkeeping) code |= 4;
    if (has_operation) code |= 16;
    journal.write_field_text(row, "APPCODE", utf8_to_utf16(std::to_string(code)));
  }
}

void delete_rows_where(Image& image, const char* field, const std::string& value) {
  std::vector<uint32_t> rows;
  for (uint32_t row = 0; row < image.row_count; ++row) {
    if (image.is_row_deleted(row, false)) continue;
    if (stored_text(image, row, field) == value) rows.push_back(row);
  }
  for (const uint32_t row : rows) image.mark_row_deleted(row);
}

// The saved operation header file of a write: read, merged with the request's header and the
// operation values of this write, encoded and added to the commit's side files. Answers a
// refusal, or none.
struct SavedHeaderStep {
  std::u16string path;
  bool existed = false;
  std::vector<uint8_t> previous;
  std::vector<uint8_t> written;  // what this write puts there
};

std::optional<RuleRefusal> prepare_saved_header(
    const DbfApplicationDataProvider& provider, const DocumentMutationRequest& request,
    const std::u16string& kind_identity, const std::u16string& document_identity, bool create,
    const std::optional<OperationHeaderValues>& operation_values, StorageCommitRequest& commit,
    SavedHeaderStep& step) {
  step.path =
      saved_operation_header_path(provider.base_directory(), kind_identity, document_identity);
  platform::PathInfo info;
  if (!platform::path_info(step.path, &info)) {
    return RuleRefusal{u"saved-operation-header-read-failed",
                       u"Не удалось проверить сохранённый заголовок операции"};
  }
  const SavedValueText values = saved_operation_value_text();
  SavedOperationHeader working;
  uint64_t stored_sequence = 0;
  if (info.kind == platform::PathKind::file && info.size > 0) {
    if (!platform::read_whole_file(step.path, 64u << 20, &step.previous)) {
      return RuleRefusal{u"saved-operation-header-corrupt",
                         u"Сохранённый заголовок операции повреждён; требуется явная запись "
                         u"документа"};
    }
    std::string error;
    if (!decode_saved_operation_header(step.previous.data(), step.previous.size(), &working, &error,
                                       values)) {
      return RuleRefusal{u"saved-operation-header-corrupt",
                         u"Сохранённый заголовок операции повреждён; требуется явная запись "
                         u"документа"};
    }
    if (working.document_kind_identity != kind_identity ||
        working.document_identity != document_identity) {
      return RuleRefusal{u"saved-operation-header-identity-mismatch",
                         u"Сохранённый заголовок операции принадлежит другому документу"};
    }
    stored_sequence = working.write_sequence;
  }
  step.existed = info.kind == platform::PathKind::file;
  if (request.saved_header) working = *request.saved_header;
  if (operation_values) {
    for (const auto& [key, value] : *operation_values) working.fields[key] = value;
  }
  if ((!working.document_kind_identity.empty() &&
       working.document_kind_identity != kind_identity) ||
      (!working.document_identity.empty() && working.document_identity != document_identity)) {
    return RuleRefusal{u"saved-operation-header-identity-mismatch",
                       u"Сохранённый заголовок операции не принадлежит записываемому документу"};
  }
  working.format_version = 1;
  working.document_kind_identity = kind_identity;
  working.document_identity = document_identity;
  working.write_sequence = stored_sequence + 1;
  working.document_revision = create ? 1 : request.expected_revision + 1;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!encode_saved_operation_header(working, &bytes, &error, values)) {
    return RuleRefusal{u"saved-operation-header-encode-failed",
                       u"Не удалось сохранить типизированный заголовок операции"};
  }
  step.written = bytes;
  commit.service_files.push_back({step.path, std::move(bytes), ServiceFileMode::write});
  return std::nullopt;
}

// Inside the transaction: the header file is still as it was read. A file that existed is a
// target of the transaction and is read under its lock; one that did not must still be absent
// (or hold what this commit creates there).
void check_saved_header_unchanged(database::FileTransaction& transaction,
                                  const SavedHeaderStep& step) {
  if (step.existed) {
    if (transaction.read_file(step.path) != step.previous) {
      fail_document("saved operation header changed before save commit");
    }
    return;
  }
  platform::PathInfo info;
  if (!platform::path_info(step.path, &info)) {
    fail_document("saved operation header appeared before save commit");
  }
  if (info.kind == platform::PathKind::missing) return;
  std::vector<uint8_t> now;
  if (!platform::read_whole_file(step.path, 64u << 20, &now) || now != step.written) {
    fail_document("saved operation header appeared before save commit");
  }
}

// The document's periodic rows in 1SCONST: replaced by the request's movements, or removed.
void write_periodic_history(const DbfApplicationDataProvider& provider, WriteImages& images,
                            std::string& phase, const DocumentAccountingLink& link,
                            const DocumentMutationRequest& request, bool remove_only) {
  profiling::PhaseSpan span("storage.periodic-history");
  images.constants = load_table(base_table(provider, "1SCONST"), phase);
  images.commit.push_back(images.constants.get());
  phase = "periodic-history";
  write_document_periodic_rows(*images.constants, link.identity, utf8_to_utf16(link.date),
                               link.time, request.periodic_movements, remove_only,
                               *provider.model(), provider.base_directory());
}

void answer_toggle(DbfApplicationDataProvider& provider, MutationResult& result,
                   const DocumentMutationRequest& request, std::string& phase) {
  const std::optional<std::string> identity = parse_dbf_identity(request.key.object_identity);
  if (!identity || identity->size() != 9) fail_document("document identity is not canonical");
  WriteImages images;
  {
    profiling::PhaseSpan span("storage.toggle.open-images");
    load_full_accounting(provider, images, phase);
  }
  phase = "toggle-postings";
  {
    profiling::PhaseSpan span("storage.toggle.movements");
    prepare_posting_toggle(images.accounting(), *identity);
  }
  provider.session_token();
  commit_write_images(provider, images.commit, phase, {});
  result = MutationResult{};
  result.ok = true;
  result.object.key = request.key;
  result.code = u"ok";
}

}  // namespace

bool operation_seed_cache_enabled() {
  const std::optional<std::u16string> value =
      platform::get_environment_variable(u"PELMORA77_OPERATION_SEED_CACHE");
  return !value || *value != u"0";
}

void write_document(DbfApplicationDataProvider& provider, MutationResult& result,
                    const DocumentMutationRequest& original,
                    const object_runtime::ObjectMutationContext& context) {
  const int32_t kind = original.kind;
  if (kind == mutation_kind::post || kind == mutation_kind::unpost || original.repost_on_write) {
    return refuse_document(result, u"Закрыто", u"Закрыто");
  }
  if (original.saved_header &&
      (kind == mutation_kind::permanent_delete || kind == mutation_kind::toggle_posting ||
       original.standalone_operation)) {
    return refuse_document(result, u"saved-operation-header-save-scope-required",
                           u"Сохранённый заголовок операции допускается только при обычной "
                           u"записи документа");
  }
  if (original.posting_row_payload) {
    return refuse_document(result, u"document-posting-row-payload-input-forbidden",
                           u"Входной запрос проведения не может содержать изменённые строки "
                           u"документа");
  }
  if (!original.deferred_header_writes.empty() && kind != mutation_kind::permanent_delete &&
      kind != mutation_kind::toggle_posting) {
    return refuse_document(result, u"document-header-write-posting-scope-required",
                           u"Отложенная запись шапки требует общей транзакции проведения");
  }
  if (kind == mutation_kind::set_delete_mark || kind == mutation_kind::clear_delete_mark) {
    return set_own_delete_mark(provider, result, original.key, original.expected_revision, kind,
                               context);
  }
  if (kind != mutation_kind::save && kind != mutation_kind::create &&
      kind != mutation_kind::permanent_delete && kind != mutation_kind::toggle_posting) {
    return refuse_document(result, u"own-document-operation-unavailable",
                           u"Собственная запись поддерживает создание и изменение непроведённого "
                           u"документа");
  }
  DocumentMutationRequest request = original;
  if (kind == mutation_kind::permanent_delete) {
    if (!request.deferred_header_writes.empty()) {
      return refuse_document(result, u"document-delete-related-write-forbidden",
                             u"Окончательное удаление не принимает запись связанных документов");
    }
    request.operation_snapshot.reset();
    request.periodic_movements.clear();
  }
  if (!context.complete()) {
    return refuse_document(result, u"security-context-required",
                           u"Для записи нужен контекст текущего сеанса");
  }
  if (!provider.model()) {
    return refuse_document(result, u"metadata-required",
                           u"Для записи нужна подтверждённая структура метаданных");
  }
  const char* action = kind == mutation_kind::permanent_delete ? "document-physical-delete"
                       : kind == mutation_kind::toggle_posting ? "toggle"
                                                               : "save";
  ProviderTelemetryScope telemetry(action);
  profiling::PhaseSpan document_span("storage.document");
  std::string phase = "load-images";
  const bool create = kind == mutation_kind::create;
  const bool write = kind == mutation_kind::save || create;
  const bool remove = kind == mutation_kind::permanent_delete;
  std::string identity;
  uint64_t stored_revision = 0;
  try {
    if (kind == mutation_kind::toggle_posting) {
      return answer_toggle(provider, result, request, phase);
    }
    const application::ApplicationModel& model = *provider.model();
    const DataDictionaryMap& map = provider.dictionary_map();
    const std::u16string* header_table = map.find_document_table(request.key.metadata_identity);
    if (header_table == nullptr || header_table->empty() || map.journal_table.empty()) {
      fail_document("document storage is not mapped by DD");
    }
    const auto line_entry = map.document_line_tables.find(request.key.metadata_identity);
    const std::u16string* line_table =
        line_entry != map.document_line_tables.end() && !line_entry->second.empty()
            ? &line_entry->second
            : nullptr;
    const application::MetadataObject* meta =
        find_document_kind(model, request.key.metadata_identity);
    if (meta == nullptr) fail_document("document metadata is missing");
    const bool automatic =
        write && !request.standalone_operation && meta->bookkeeping && operation_mode(*meta) == 1;

    WriteImages images;
    std::optional<profiling::PhaseSpan> load_span(std::in_place, "storage.load-images");
    images.header = load_table(*header_table, phase);
    images.journal = load_table(map.journal_table, phase);
    const bool accounting_journal = has_column(*images.journal, "APPCODE") && meta->bookkeeping;
    images.commit = {images.header.get(), images.journal.get()};
    if (line_table != nullptr) {
      images.lines = load_table(*line_table, phase);
      images.commit.push_back(images.lines.get());
    } else if (!request.line_changes.empty()) {
      fail_document("document has no mapped table part");
    }
    load_span.reset();
    const bool standalone_document = request.standalone_operation &&
                                     is_standalone_operation_document(model, *meta) &&
                                     operation_mode(*meta) == 1;
    if (const std::optional<RuleRefusal> refusal =
            check_operation_rules(request, *meta, standalone_document)) {
      return refuse_document(result, refusal->code, refusal->message);
    }
    std::optional<profiling::PhaseSpan> prepare_span(std::in_place, "storage.prepare-aggregate");
    const bool seed_cache = operation_seed_cache_enabled();
    DocumentHeaderState state;
    if (!create) {
      const std::optional<std::string> parsed = parse_dbf_identity(request.key.object_identity);
      if (!parsed || parsed->size() != 9) fail_document("document identity is not canonical");
      identity = *parsed;
      DocumentReadRequest read;
      read.key = request.key;
      const DocumentRead stored = provider.read_document_header_fields(read);
      stored_revision = stored.revision;
      if (stored.code != u"ok" || stored.revision == 0 ||
          stored.revision != request.expected_revision) {
        refuse_document(result, u"revision-conflict",
                        u"Документ изменён другим сеансом; откройте его заново");
        result.revision = stored.revision;
        return;
      }
      const std::optional<uint32_t> journal_row = images.journal->find_first_row("IDDOC", identity);
      const std::optional<uint32_t> header_row = images.header->find_first_row("IDDOC", identity);
      if (!journal_row || !header_row) fail_document("document aggregate is missing");
      // The read may come from the provider's record cache before it has seen another process's
      // commit: the journal row as the image read it must be at the same revision (the commit
      // refuses the write if the row changes after that).
      const uint64_t image_revision = image_journal_row_revision(*images.journal, *journal_row);
      if (image_revision != request.expected_revision) {
        refuse_document(result, u"revision-conflict",
                        u"Документ изменён другим сеансом; откройте его заново");
        result.revision = image_revision;
        return;
      }
      state.identity = identity;
      state.journal_row = {*journal_row, true};
      state.header_row = {*header_row, true};
    }
    const std::u16string kind_digits = decimal_to_base36(request.key.metadata_identity);
    const std::string kind_code =
        std::string(4 - std::min<size_t>(4, kind_digits.size()), ' ') + utf16_to_utf8(kind_digits);

    StorageCommitRequest commit;
    std::vector<std::function<void(database::FileTransaction&)>> checks;
    if (remove) {
      const std::u16string crdoc_path = optional_table(provider, "1SCRDOC");
      if (!request.references_checked) {
        std::vector<BindingEntry> entries;
        if (provider.bindings()) entries = provider.bindings()->entries();
        DocumentDeleteRecheck plan =
            plan_document_delete_checks(map, entries, model, provider.base_directory(),
                                        request.key.metadata_identity, kind_code, identity);
        check_document_references(plan);
        for (const std::u16string& target : plan.targets()) commit.extra_targets.push_back(target);
        checks.push_back(plan);
      }
      if (file_exists(crdoc_path)) {
        images.crdoc = load_table(crdoc_path, phase);
        images.commit.push_back(images.crdoc.get());
        if (!character_column(*images.crdoc, "PARENTVAL", 23) ||
            !character_column(*images.crdoc, "CHILDID", 9)) {
          throw own_document_storage::DocumentDeleteRejected(
              "document-delete-reference-integrity-unavailable", "1SCRDOC schema is not confirmed");
        }
        delete_rows_where(*images.crdoc, "CHILDID", identity);
      }
    }
    // Accounting images.
    if (remove || request.standalone_operation) {
      load_full_accounting(provider, images, phase);
      load_selection_tables(provider, images, phase);
    } else if (request.operation_decision || automatic || request.operation_header_change ||
               accounting_journal) {
      images.operations = load_table(base_table(provider, "1SOPER"), phase);
      images.commit.push_back(images.operations.get());
    }

    // Header, journal row and lines.
    DocumentWriteContext write_context;
    write_context.journal = images.journal.get();
    write_context.base_directory = provider.base_directory();
    write_context.model = &model;
    write_context.bindings = provider.bindings().get();
    write_context.commit_images = &images.commit;
    DocumentFieldWriteContext field_context;
    field_context.bindings = provider.bindings().get();
    field_context.model = &model;
    field_context.journal = images.journal.get();
    field_context.blobs = &images.blob_holder;
    field_context.encoding.model = &model;
    field_context.encoding.dictionary = &map;
    field_context.encoding.resolve_account = account_resolver_for_base(provider.base_directory());
    images.blob_holder.base_directory = provider.base_directory();
    write_context.field_change_encoder = make_document_field_change_encoder(field_context);
    if (remove) {
      state.date = utf8_to_utf16(stored_text(*images.journal, state.journal_row.row, "DATE"));
    } else {
      DocumentWriteRequest header_request;
      header_request.kind_id = request.key.metadata_identity;
      header_request.header_changes = request.header_changes;
      for (const DocumentLineChanges& line : request.line_changes) {
        header_request.lines.push_back(line.changes);
      }
      header_request.mode = create ? document_write_create : 0;
      phase = "write-header";
      write_document_header(write_context, header_request, *meta, *images.header,
                            images.lines.get(), state, {});
      identity = state.identity;
    }
    const std::string time = stored_text(*images.journal, state.journal_row.row, "TIME");
    const DocumentAccountingLink link{identity, utf16_to_utf8(state.date), time};
    std::optional<OperationHeaderValues> operation_values;
    // A write that carries periodic movements replaces the document's rows in 1SCONST with them.
    if (write && !request.periodic_movements.empty()) {
      write_periodic_history(provider, images, phase, link, request, false);
    }

    if (remove || request.standalone_operation) {
      if (images.operations == nullptr || images.entries == nullptr) {
        fail_document("accounting storage images are unavailable");
      }
      bool selections = false;
      if (remove) {
        write_periodic_history(provider, images, phase, link, request, true);
        phase = "accounting-movements";
        profiling::PhaseSpan span("storage.accounting-movements");
        PostingsWriteSwitches switches;
        switches.replace = true;
        switches.unpost = true;
        write_accounting_postings(images.accounting(), model, link, nullptr, switches);
        selections = true;
      } else {
        phase = "accounting-movements";
        profiling::PhaseSpan span("storage.accounting-movements");
        selections = write_standalone_movements(images.accounting(), model, link,
                                                *request.operation_snapshot);
      }
      if (selections) {
        phase = "accounting-selections";
        profiling::PhaseSpan span("storage.accounting-selections");
        write_accounting_selection_rows(images.account_selection.get(),
                                        images.subconto_selection.get(), *images.entries,
                                        *images.accounts, model, identity);
      }
      if (remove && (images.operations->find_first_row("DOCID", identity) ||
                     images.entries->find_first_row("DOCID", identity))) {
        fail_document("deleted document retained accounting rows");
      }
      if (!remove) {
        if (const auto row = images.operations->find_first_row("DOCID", identity)) {
          operation_values = read_saved_operation_values(*images.operations, *row);
        }
      }
    } else if (request.operation_decision || request.operation_header_change || automatic) {
      if (images.operations == nullptr) fail_document("accounting operation image is unavailable");
      if (request.operation_decision && !request.operation_exists) {
        erase_document_operation_rows(*images.operations, identity);
      } else if (request.operation_snapshot) {
        write_accounting_operation_row(*images.operations, link, model,
                                       request.operation_snapshot->header_values);
        operation_values = request.operation_snapshot->header_values;
      } else if (!automatic) {
        fail_document("accounting operation header is unavailable");
      }
    }
    if (automatic) {
      if (images.operations == nullptr) fail_document("accounting operation image is unavailable");
      const std::optional<uint32_t> row = images.operations->find_first_row("DOCID", identity);
      if (!row) {
        OperationHeaderValues values;
        if (request.saved_header) values = request.saved_header->fields;
        if (!values.count(kOperationSumKey)) {
          value::V7Value zero;
          zero.kind = value::kind::number;
          zero.number = u"0";
          values[kOperationSumKey] = zero;
        }
        if (!values.count(kOperationContentKey)) {
          value::V7Value empty;
          empty.kind = value::kind::empty;
          values[kOperationContentKey] = empty;
        }
        write_accounting_operation_row(*images.operations, link, model, values);
        operation_values = values;
      } else {
        if (stored_text(*images.operations, *row, "DATE") != link.date) {
          images.operations->write_exact_width_field(*row, "DATE", link.date);
        }
        if (stored_text(*images.operations, *row, "TIME") != link.time) {
          images.operations->write_exact_width_field(*row, "TIME", link.time);
        }
        operation_values = read_saved_operation_values(*images.operations, *row);
      }
    }
    if (!remove) {
      write_journal_flags(*images.journal, state.journal_row.row, *meta, images.operations.get(),
                          identity);
    } else {
      phase = "document-aggregate-delete";
      if (images.lines) {
        const std::vector<uint32_t> rows = images.lines->rows_with_field_value("IDDOC", identity);
        for (const uint32_t row : rows) images.lines->mark_row_deleted(row);
      }
      const std::u16string blob_path = optional_table(provider, "1SBLOB");
      if (file_exists(blob_path)) {
        images.blobs = load_table(blob_path, phase);
        phase = "document-aggregate-delete";
        if (!character_column(*images.blobs, "OBJID", 9)) {
          throw own_document_storage::DocumentDeleteRejected(
              "document-delete-reference-integrity-unavailable", "1SBLOB schema is not confirmed");
        }
        images.commit.push_back(images.blobs.get());
        delete_rows_where(*images.blobs, "OBJID", identity);
      }
      images.header->mark_row_deleted(state.header_row.row);
      images.journal->mark_row_deleted(state.journal_row.row);
    }
    if (images.blob_holder.image) images.commit.push_back(images.blob_holder.image.get());
    prepare_span.reset();
    provider.session_token();

    // The saved operation header travels with the write.
    const std::u16string document_identity = make_dbf_identity(identity);
    SavedHeaderStep saved;
    bool saved_step = false;
    if (write && request.saved_header) {
      const SavedOperationHeader& carried = *request.saved_header;
      if ((!carried.document_kind_identity.empty() &&
           carried.document_kind_identity != request.key.metadata_identity) ||
          (carried.document_kind_identity.empty() && !carried.document_identity.empty() &&
           carried.document_identity != document_identity)) {
        return refuse_document(result, u"saved-operation-header-identity-mismatch",
                               u"Сохранённый заголовок операции не принадлежит записываемому "
                               u"документу");
      }
    }
    if (seed_cache && write) {
      if (const std::optional<RuleRefusal> refusal =
              prepare_saved_header(provider, request, request.key.metadata_identity,
                                   document_identity, create, operation_values, commit, saved)) {
        return refuse_document(result, refusal->code, refusal->message);
      }
      saved_step = true;
    } else if (seed_cache && remove) {
      const std::u16string path = saved_operation_header_path(
          provider.base_directory(), request.key.metadata_identity, document_identity);
      platform::PathInfo info;
      if (!platform::path_info(path, &info)) {
        return refuse_document(result, u"saved-operation-header-read-failed",
                               u"Не удалось проверить сохранённый заголовок операции перед "
                               u"удалением");
      }
      if (info.kind == platform::PathKind::file) {
        commit.service_files.push_back({path, {}, ServiceFileMode::remove});
      }
    }
    if (saved_step) {
      commit.callback = [checks, saved](database::FileTransaction& transaction) {
        for (const auto& check : checks) check(transaction);
        check_saved_header_unchanged(transaction, saved);
      };
    } else if (!checks.empty()) {
      commit.callback = [checks](database::FileTransaction& transaction) {
        for (const auto& check : checks) check(transaction);
      };
    }
    commit.transaction_mode = 1;
    commit_write_images(provider, images.commit, phase, std::move(commit));
  } catch (const std::exception& error) {
    map_failure(result, phase, error);
    return;
  }
  profiling::PhaseSpan readback("storage.readback");
  const ObjectKey key{u"document", request.key.metadata_identity, make_dbf_identity(identity), {}};
  ObjectRecord read = read_after_commit(provider, key);
  result = MutationResult{};
  if (remove) {
    if (read.code == u"ok") {
      result.object = std::move(read);
      result.revision = request.expected_revision;
      result.code = u"committed-readback-failed";
      result.message = u"Удалённый документ всё ещё доступен после фиксации";
      result.committed = true;
      return;
    }
    result.ok = true;
    result.revision = request.expected_revision + 1;
    result.code = u"ok";
    return;
  }
  if (read.code != u"ok" || read.revision == 0) {
    result.revision = read.revision;
    result.object = std::move(read);
    result.code = u"committed-readback-failed";
    result.message = u"Запись выполнена, но агрегат документа не подтверждён";
    result.committed = true;
    return;
  }
  result.ok = true;
  result.revision = read.revision;
  result.object = std::move(read);
  result.code = u"ok";
  (void)stored_revision;
}

}  // namespace pelmora77::data
