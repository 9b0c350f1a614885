// The object commands: one change of one catalog element or document, checked completely before
// the provider's write operation is called, then answered with the object as stored (reloaded
// after a write, the caller's own copy after a physical deletion).
#include <chrono>
#include <thread>
#include <utility>

#include "core/profiling/phase_span.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/writes/mutation_records.h"
#include "data/dbf/writes/view_only_flag.h"
#include "data/object_runtime/object_state_helpers.h"
#include "data/object_runtime/provider_object_runtime.h"

namespace pelmora77::object_runtime {
namespace {

constexpr char16_t kNativeIdentityCode[] = u"native-reference-storage-unavailable";
constexpr char16_t kNativeIdentityMessage[] = u"provider не поддерживает сохранение native CObjID";
constexpr char16_t kConfirmationCode[] = u"maintenance-confirmation-required";
constexpr char16_t kConfirmationMessage[] =
    u"для окончательного удаления требуется явное подтверждение";

bool is_native(const value::Reference& reference) {
  return reference.identity_mode == value::identity_mode::numeric;
}

bool is_posting_kind(int32_t kind) {
  return kind == data::mutation_kind::post || kind == data::mutation_kind::unpost ||
         kind == data::mutation_kind::toggle_posting;
}

void carry_command_type(const value::Reference& command, value::Reference& reloaded) {
  if (command.type_detail.empty()) return;
  if (command.object_kind != reloaded.object_kind || command.metadata != reloaded.metadata ||
      command.type_scope != reloaded.type_scope) {
    return;
  }
  reloaded.type_detail = command.type_detail;
}

std::vector<data::AttributeValueChange> periodic_changes(
    const std::vector<PeriodicEntry>& entries) {
  std::vector<data::AttributeValueChange> changes;
  changes.reserve(entries.size());
  for (const PeriodicEntry& entry : entries) {
    data::AttributeValueChange change;
    change.attribute_id = entry.attribute;
    change.date = entry.date;
    change.value = entry.value;
    change.value_text = entry.value_text;
    change.description = entry.description;
    changes.push_back(std::move(change));
  }
  return changes;
}

// The object as a stored write left it. A read that meets another writer's commit answers
// "storage-busy"; the write is already stored, so the read is asked again for a while instead of
// answering the write with a busy base, which a caller would take for a save to repeat (and the
// repeat would then conflict with the write itself).
template <typename Load>
ObjectState load_after_write(const Load& load) {
  ObjectState state = load();
  for (int attempt = 0; attempt < 1000 && state.code == u"storage-busy"; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    state = load();
  }
  return state;
}

}  // namespace

int32_t provider_mutation_kind(ObjectCommandKind kind) {
  switch (kind) {
    case ObjectCommandKind::create:
      return data::mutation_kind::create;
    case ObjectCommandKind::mark_delete:
      return data::mutation_kind::set_delete_mark;
    case ObjectCommandKind::unmark_delete:
      return data::mutation_kind::clear_delete_mark;
    case ObjectCommandKind::physical_delete:
      return data::mutation_kind::permanent_delete;
    case ObjectCommandKind::post:
      return data::mutation_kind::post;
    case ObjectCommandKind::unpost:
      return data::mutation_kind::unpost;
    case ObjectCommandKind::toggle_postings:
      return data::mutation_kind::toggle_posting;
    default:
      return data::mutation_kind::save;
  }
}

ObjectState state_from_mutation(const data::MutationResult& result) {
  ObjectState state = make_object_command_failure(result.code, result.message);
  state.committed = result.committed;
  const std::u16string& code = result.code;
  const bool conflict = code == u"revision-conflict" || code == u"idempotency-conflict" ||
                        code == u"idempotency_conflict";
  const bool transport = code == u"native-transport-failed" || code == u"native-response-invalid" ||
                         code == u"native-response-incomplete";
  state.storage_may_have_changed = result.committed || (!result.ok && !conflict && transport);
  return state;
}

ObjectState ProviderObjectRuntime::execute_object_command(const ObjectCommand& command,
                                                          const ObjectMutationContext& context) {
  if (data::view_only_flag()) {
    return make_object_command_failure(u"view-mode-write-forbidden",
                                       u"Карточка открыта только для просмотра и печати");
  }
  if (!provider_) {
    return make_object_command_failure(kRuntimeUnavailableCode, kRuntimeUnavailableMessage);
  }
  if (command.catalog.has_value() == command.document.has_value()) {
    return make_object_command_failure(u"object-command-invalid",
                                       u"команда должна содержать ровно один объект");
  }
  if (command.catalog) return execute_catalog_command(command, context);
  return execute_document_command(command, context);
}

ObjectState ProviderObjectRuntime::execute_catalog_command(const ObjectCommand& command,
                                                           const ObjectMutationContext& context) {
  const CatalogObjectState& part = *command.catalog;
  const value::Reference& reference = part.reference;
  const int32_t kind = provider_mutation_kind(command.kind);
  if (is_posting_kind(kind)) {
    return make_object_command_failure(u"object-command-invalid",
                                       u"проведение возможно только для документа");
  }
  if (!is_confirmed_reference(reference) || reference.object_kind != u"catalog") {
    return make_object_command_failure(u"identity-required",
                                       u"у справочника не указан вид или metadata identity");
  }
  if (is_native(reference) || is_native(part.parent) || has_native_cobjid_value(part.fields)) {
    return make_object_command_failure(kNativeIdentityCode, kNativeIdentityMessage);
  }
  if (kind != data::mutation_kind::create) {
    if (reference.empty || reference.storage.empty()) {
      return make_object_command_failure(u"identity-required",
                                         u"для изменения справочника нужна подтверждённая ссылка");
    }
    if (part.revision == 0) {
      return make_object_command_failure(u"revision-required",
                                         u"для изменения справочника нужна ожидаемая ревизия");
    }
    if (kind == data::mutation_kind::permanent_delete && !command.confirmed) {
      return make_object_command_failure(kConfirmationCode, kConfirmationMessage);
    }
  }

  std::vector<data::FieldChange> changes = make_field_assignments(part.fields);
  remove_standard_field_changes(changes);
  if (kind == data::mutation_kind::create &&
      !has_standard_field_change(changes, standard_field::is_folder)) {
    changes.emplace_back(field::LogicalFieldRef::standard_field(standard_field::is_folder),
                         make_number_value(part.is_group ? 1 : 2));
  }
  data::ObjectMutationRequest request;
  request.key = make_object_key(reference);
  request.changes = std::move(changes);
  request.expected_revision = part.revision;
  request.kind = kind;
  request.attribute_changes = periodic_changes(part.periodic_entries);

  data::MutationResult result;
  if (fixture_writes_only()) {
    switch (kind) {
      case data::mutation_kind::create:
        provider_->create_object(result, data::ObjectCreateRequest{u"catalog", reference.metadata,
                                                                   request.changes, part.is_group});
        break;
      case data::mutation_kind::permanent_delete:
        provider_->delete_permanently(
            result, data::PermanentDeleteRequest{request.key, part.revision, true});
        break;
      case data::mutation_kind::set_delete_mark:
      case data::mutation_kind::clear_delete_mark:
        provider_->set_delete_mark(
            result, data::DeleteMarkRequest{
                        request.key, kind == data::mutation_kind::set_delete_mark, part.revision});
        break;
      default:
        provider_->apply_object_command(result, request);
        break;
    }
  } else {
    provider_->execute_catalog_mutation(result, request, context);
  }
  return finish_catalog_command(result, kind, part);
}

ObjectState ProviderObjectRuntime::finish_catalog_command(const data::MutationResult& result,
                                                          int32_t provider_kind,
                                                          const CatalogObjectState& part) {
  if (!result.ok) return state_from_mutation(result);
  if (provider_kind == data::mutation_kind::permanent_delete) {
    ObjectState state;
    state.ok = true;
    state.committed = true;
    state.catalog = part;
    state.catalog->flags[1] = 0;
    state.catalog->flags[2] = 0;
    state.revision = result.revision;
    state.code = result.code;
    return state;
  }
  const std::optional<value::Reference> written = reference_from_identity(result.object.key);
  if (!written) {
    ObjectState state =
        make_object_command_failure(kInvalidIdentityCode, kContradictoryIdentityMessage);
    state.committed = true;
    return state;
  }
  ObjectState state = load_after_write([&] { return load_catalog(*written, nullptr); });
  state.committed = true;
  if (!state.ok) {
    state.storage_may_have_changed = true;
    return state;
  }
  carry_command_type(part.reference, state.catalog->reference);
  state.catalog->flags[0] = 0;
  state.catalog->flags[2] = 0;
  state.revision = result.revision;
  return state;
}

ObjectState ProviderObjectRuntime::execute_document_command(const ObjectCommand& command,
                                                            const ObjectMutationContext& context) {
  const DocumentObjectState& part = *command.document;
  const value::Reference& reference = part.reference;
  const int32_t kind = provider_mutation_kind(command.kind);
  if (!is_confirmed_reference(reference) || reference.object_kind != u"document" ||
      reference.type_scope.empty()) {
    return make_object_command_failure(u"identity-required",
                                       u"у документа не указан вид или metadata identity");
  }
  bool native = is_native(reference) || has_native_cobjid_value(part.fields);
  for (size_t i = 0; i < part.lines.size() && !native; ++i) {
    native = is_native(part.lines[i].reference) || has_native_cobjid_value(part.lines[i].fields);
  }
  if (native) return make_object_command_failure(kNativeIdentityCode, kNativeIdentityMessage);
  if (kind != data::mutation_kind::create) {
    if (reference.empty || reference.storage.empty()) {
      return make_object_command_failure(u"identity-required",
                                         u"для изменения документа нужна подтверждённая ссылка");
    }
    if (part.revision == 0) {
      return make_object_command_failure(u"revision-required",
                                         u"для изменения документа нужна ожидаемая ревизия");
    }
  }
  const bool needs_whole_table =
      kind == data::mutation_kind::save || kind == data::mutation_kind::create ||
      kind == data::mutation_kind::post || kind == data::mutation_kind::unpost;
  if (needs_whole_table && !part.lines_complete) {
    return make_object_command_failure(u"aggregate-incomplete",
                                       u"нельзя изменить документ с неполной табличной частью");
  }
  if (kind == data::mutation_kind::permanent_delete && !command.confirmed) {
    return make_object_command_failure(kConfirmationCode, kConfirmationMessage);
  }
  // The document writer takes no entries, postings or periodic values from a card yet; writing
  // the document without them would lose what the card sent while answering success.
  if (part.posting_parts.carries_entries()) {
    return make_object_command_failure(
        u"document-posting-parts-unsupported",
        u"проводки и периодические значения документа из формы пока не записываются");
  }

  data::DocumentMutationRequest request;
  if (kind != data::mutation_kind::toggle_posting) {
    request.line_changes.reserve(part.lines.size());
    for (const DocumentLineState& line : part.lines) {
      request.line_changes.push_back(
          data::DocumentLineChanges{make_field_assignments(line.fields)});
    }
    request.header_changes = make_field_assignments(part.fields);
  }
  request.key = make_object_key(reference);
  request.expected_revision = part.revision;
  request.kind = kind;
  request.repost_on_write = kind == data::mutation_kind::save &&
                            part.flags[object_flag::posted] != 0 && part.repost_on_write;
  if (command.posting && kind != data::mutation_kind::post) {
    return make_object_command_failure(
        u"document-posting-invocation-invalid",
        u"параметры проведения допустимы только для команды проведения");
  }
  if (command.posting) {
    request.posting_value = command.posting->value;
    request.posting_language_value = command.posting->argument;
  }

  data::MutationResult result;
  if (fixture_writes_only()) {
    provider_->write_document_aggregate(result, request);
  } else {
    provider_->execute_document_mutation(result, request, context);
  }
  return finish_document_command(result, kind, part);
}

ObjectState ProviderObjectRuntime::finish_document_command(const data::MutationResult& result,
                                                           int32_t provider_kind,
                                                           const DocumentObjectState& part) {
  if (!result.ok) return state_from_mutation(result);
  if (provider_kind == data::mutation_kind::permanent_delete) {
    ObjectState state;
    state.ok = true;
    state.committed = true;
    state.document = part;
    state.document->flags[1] = 0;
    state.document->flags[2] = 0;
    state.revision = result.revision;
    state.code = result.code;
    return state;
  }
  const std::optional<value::Reference> written = reference_from_identity(result.object.key);
  if (!written) {
    ObjectState state = make_object_command_failure(
        kInvalidIdentityCode, u"провайдер вернул противоречивую ссылочную identity документа");
    state.committed = true;
    return state;
  }
  ObjectState state;
  {
    profiling::PhaseSpan span("gateway.load-after");
    state = load_after_write([&] { return load_document(*written); });
  }
  state.committed = true;
  if (!state.ok) {
    state.storage_may_have_changed = true;
    return state;
  }
  carry_command_type(part.reference, state.document->reference);
  state.document->flags[0] = 0;
  state.document->flags[2] = 0;
  state.revision = result.revision;
  return state;
}

}  // namespace pelmora77::object_runtime
