// The gateway's one changing entry: an operation identifier with its aliases is classified,
// checked against the object kind, the user's rights and the form data the request carries,
// turned into one object runtime command (over the object as stored, for most operations) and
// answered with the object as written. A copy is never written: it answers an unsaved record.
#include <utility>

#include "core/profiling/phase_span.h"
#include "data/form_gateway/form_gateway.h"
#include "data/form_gateway/form_overlays.h"
#include "data/form_gateway/gateway_texts.h"
#include "data/object_runtime/object_state_helpers.h"

namespace pelmora77::application {
namespace {

using object_runtime::ObjectCommandKind;

enum class OperationGroup {
  create_group,
  create,
  copy,
  toggle_mark,
  mark,
  unmark,
  physical_delete,
  posting,
  save,
  none,
};

struct Classified {
  OperationGroup group = OperationGroup::none;
  ObjectCommandKind kind = ObjectCommandKind::update;
  bool create_group = false;
};

bool matches_any(const std::u16string& operation, std::initializer_list<const char16_t*> ids) {
  for (const char16_t* id : ids) {
    if (operation == id) return true;
  }
  return false;
}

Classified classify_operation(const std::u16string& operation) {
  Classified c;
  if (matches_any(operation, {u"catalog.create_group", u"object.create_group", u"create_group"})) {
    c.group = OperationGroup::create_group;
    c.kind = ObjectCommandKind::create;
    c.create_group = true;
  } else if (matches_any(operation,
                         {u"catalog.create", u"create", u"object.create", u"document.create"})) {
    c.group = OperationGroup::create;
    c.kind = ObjectCommandKind::create;
  } else if (matches_any(operation, {u"document.copy", u"catalog.copy", u"object.copy"})) {
    c.group = OperationGroup::copy;
  } else if (operation_id_matches(operation, u"object.toggle_delete_mark")) {
    c.group = OperationGroup::toggle_mark;
    c.kind = ObjectCommandKind::mark_delete;
  } else if (matches_any(operation, {u"mark_delete", u"object.mark_delete", u"catalog.mark_delete",
                                     u"document.mark_delete"})) {
    c.group = OperationGroup::mark;
    c.kind = ObjectCommandKind::mark_delete;
  } else if (matches_any(operation, {u"unmark_delete", u"object.unmark_delete",
                                     u"catalog.unmark_delete", u"document.unmark_delete"})) {
    c.group = OperationGroup::unmark;
    c.kind = ObjectCommandKind::unmark_delete;
  } else if (matches_any(operation, {u"object.physical_delete", u"delete", u"object.delete",
                                     u"catalog.delete", u"physical_delete", u"document.delete"})) {
    c.group = OperationGroup::physical_delete;
    c.kind = ObjectCommandKind::physical_delete;
  } else if (operation_id_matches(operation, u"document.post")) {
    c.group = OperationGroup::posting;
    c.kind = ObjectCommandKind::post;
  } else if (operation_id_matches(operation, u"document.unpost")) {
    c.group = OperationGroup::posting;
    c.kind = ObjectCommandKind::unpost;
  } else if (operation_id_matches(operation, u"document.toggle_postings")) {
    c.group = OperationGroup::posting;
    c.kind = ObjectCommandKind::toggle_postings;
  } else if (matches_any(operation, {u"save", u"object.save", u"object.update", u"catalog.save",
                                     u"catalog.update", u"document.update", u"document.save"})) {
    c.group = OperationGroup::save;
    c.kind = ObjectCommandKind::update;
  }
  return c;
}

bool is_update_kind(OperationGroup group) {
  return group == OperationGroup::save || group == OperationGroup::copy ||
         group == OperationGroup::toggle_mark;
}

// The refusal of a missing right; true when refused.
bool refuse_without_right(FormOperationResult& result, bool allowed) {
  if (allowed) return false;
  set_operation_error(result, kAccessDeniedText, kAccessDeniedMessage);
  return true;
}

// The kind restriction and the right of the operation's group; true when refused.
bool refuse_by_group(FormOperationResult& result, const FormOperationRequest& request,
                     const Classified& c, bool document, const ObjectRights& rights) {
  switch (c.group) {
    case OperationGroup::create_group:
      if (document) {
        set_operation_error(result, kActionUnsupportedCode,
                            u"группу можно создать только в справочнике");
        return true;
      }
      return refuse_without_right(result, rights.create != 0);
    case OperationGroup::create:
      return refuse_without_right(result, rights.create != 0);
    case OperationGroup::copy: {
      const bool fits = request.operation == u"object.copy" ||
                        (request.operation == u"document.copy" && document) ||
                        (request.operation == u"catalog.copy" && !document);
      if (!fits) {
        set_operation_error(result, kActionUnsupportedCode,
                            u"копирование доступно только для документа или справочника");
        return true;
      }
      return refuse_without_right(result, rights.read != 0 && rights.create != 0);
    }
    case OperationGroup::toggle_mark:
      return refuse_without_right(result, rights.read != 0);
    case OperationGroup::mark:
      return refuse_without_right(result, rights.mark_delete != 0);
    case OperationGroup::unmark:
      return refuse_without_right(result, rights.unmark_delete != 0);
    case OperationGroup::physical_delete:
      if (refuse_without_right(result, rights.delete_ != 0)) return true;
      if (!request.confirmed) {
        set_operation_error(result, u"maintenance-confirmation-required",
                            u"для окончательного удаления требуется явное подтверждение");
        return true;
      }
      return false;
    case OperationGroup::posting:
      if (!document) {
        set_operation_error(result, kActionUnsupportedCode,
                            u"проведение возможно только для документа");
        return true;
      }
      return refuse_without_right(
          result, c.kind == ObjectCommandKind::unpost ? rights.unpost != 0 : rights.post != 0);
    case OperationGroup::save:
      return refuse_without_right(result, rights.write != 0);
    case OperationGroup::none:
      break;
  }
  set_operation_error(result, kActionUnsupportedCode,
                      u"действие не поддержано: " + request.operation);
  return true;
}

// The form data the operation may carry; true when refused.
bool refuse_by_payload(FormOperationResult& result, const FormOperationRequest& request,
                       const Classified& c, bool document) {
  if (request.repost && !(document && is_update_kind(c.group))) {
    set_operation_error(result, u"document-repost-save-scope-required",
                        u"Режим перепроведения относится только к записи документа");
    return true;
  }
  if (!document) return false;
  const auto& marks = request.accounting_marks;
  const auto& record = request.accounting_record;
  const bool matching =
      marks[0] != 0 && marks[1] != 0 && marks[2] != 0 && record && record->selected_pair()[0];
  const bool empty_operation = request.accounting_flag && marks[1] == 0 && record &&
                               record->entries.empty() && !record->selected_pair()[1];
  if (!matching) {
    const bool refused = (record && !(marks[1] != 0 && marks[0] != 0) && !empty_operation) ||
                         (request.accounting_flag && !empty_operation) ||
                         request.postings_changed || !request.postings.empty();
    if (refused) {
      set_operation_error(result, u"document-save-accounting-payload-forbidden",
                          u"Запись документа не принимает операцию или проводки");
      return true;
    }
  }
  const bool form_data =
      !request.fields.empty() || !request.lines.empty() || request.lines_complete;
  if (c.kind == ObjectCommandKind::post || c.kind == ObjectCommandKind::unpost) {
    if (c.group == OperationGroup::posting && (form_data || request.form_extra)) {
      set_operation_error(
          result, u"document-posting-payload-forbidden",
          u"Проведение выполняется только по сохранённому документу и не принимает данные формы");
      return true;
    }
  }
  if (c.kind == ObjectCommandKind::toggle_postings) {
    if (form_data || request.accounting_flag || request.postings_changed || record ||
        request.form_extra || !request.postings.empty()) {
      set_operation_error(
          result, u"toggle-postings-payload-forbidden",
          u"Переключение проводок не принимает запись документа или новый пакет проводок");
      return true;
    }
  }
  return false;
}

void take_object_key(FormOperationResult& result, const data::ObjectKey& key) {
  result.object_kind = key.kind;
  result.metadata_id = key.metadata_identity;
  result.storage_id = key.object_identity;
  result.document_type_id = key.qualifier;
}

}  // namespace

FormOperationResult FormGateway::execute_operation(const FormOperationRequest& request) {
  FormOperationResult result;
  result.revision = request.revision;
  result.request_sequence = request.request_sequence;
  if (!runtime_) {
    set_operation_error(result, kNoRuntimeCode, kNoRuntimeMessage);
    return result;
  }
  const object_runtime::ListTarget target = runtime_->resolve_list_target(
      request.target_kind.empty() ? request.object_kind : request.target_kind,
      request.target_identifier.empty() ? request.metadata_id : request.target_identifier);
  if (!target.ok) {
    set_operation_error(result, target.code, target.message);
    return result;
  }
  const ObjectRights rights = find_object_rights(rights_, target.kind, target.identifier);
  const bool document = target.kind == u"document";
  if (!document && target.kind != u"catalog") {
    set_operation_error(result,
                        target.kind == u"account" ? u"account-read-only" : kTargetUnsupportedCode,
                        u"вид объекта не поддерживает изменение");
    return result;
  }
  Classified c = classify_operation(request.operation);
  if (refuse_by_group(result, request, c, document, rights)) return result;
  if (refuse_by_payload(result, request, c, document)) return result;

  const int32_t value_kind =
      document ? value::kind::document_reference : value::kind::catalog_reference;
  const std::optional<value::Reference> reference =
      gateway_object_reference(value_kind, target, request.storage_id, request.document_type_id);

  if (c.group == OperationGroup::copy) {
    if (!reference || reference->empty) {
      set_operation_error(result, kIdentityRequiredCode,
                          u"для копирования нужна корректная ссылочная identity исходного объекта");
      return result;
    }
    const object_runtime::ObjectState source =
        document ? runtime_->load_document(*reference) : runtime_->load_catalog_object(*reference);
    if (!source.ok || (document ? !source.document : !source.catalog)) {
      set_operation_error(result, source.ok ? std::u16string(kKindMismatchCode) : source.code,
                          source.message);
      return result;
    }
    result.record = document ? make_document_copy(*source.document, rights)
                             : make_catalog_copy(*source.catalog, rights);
    result.ok = true;
    result.object_kind = result.record.object_kind;
    result.metadata_id = result.record.metadata_id;
    result.storage_id = result.record.storage_id;
    result.document_type_id = result.record.document_type_id;
    result.revision = 0;
    result.message = u"Создана несохранённая копия";
    return result;
  }

  if (!reference) {
    set_operation_error(result, kInvalidReferenceCode,
                        u"операция получила противоречивую ссылочная identity");
    return result;
  }
  object_runtime::ObjectCommand command;
  command.kind = c.kind;
  command.confirmed = request.confirmed;
  const bool create = c.kind == ObjectCommandKind::create;
  constexpr char16_t kBadLineMessage[] = u"форма содержит противоречивую identity строки документа";

  if (document) {
    object_runtime::DocumentObjectState part;
    if (!create && c.kind != ObjectCommandKind::physical_delete) {
      object_runtime::ObjectState loaded;
      {
        profiling::PhaseSpan span("gateway.load-before");
        loaded = runtime_->load_document(*reference);
      }
      if (!loaded.ok || !loaded.document) {
        set_operation_error(result, loaded.ok ? std::u16string(kKindMismatchCode) : loaded.code,
                            loaded.message);
        return result;
      }
      part = std::move(*loaded.document);
      const bool posted = part.flags[object_runtime::object_flag::posted] != 0;
      part.repost_on_write = false;
      if (is_update_kind(c.group) && request.repost && posted) {
        if (refuse_without_right(result, rights.post != 0)) return result;
        part.repost_on_write = true;
      }
      part.revision = request.revision;
      overlay_field_entries(part.fields, request.fields);
      if (!request.lines.empty() || request.lines_complete) {
        std::optional<std::vector<object_runtime::DocumentLineState>> lines =
            lines_from_rows(request.lines, target.identifier);
        if (!lines) {
          set_operation_error(result, kInvalidReferenceCode, kBadLineMessage);
          return result;
        }
        if (request.lines_complete) {
          part.lines = std::move(*lines);
          part.lines_complete = true;
        } else {
          for (const object_runtime::DocumentLineState& line : *lines) {
            object_runtime::DocumentLineState* match = nullptr;
            for (object_runtime::DocumentLineState& stored : part.lines) {
              if (!line.reference.storage.empty() &&
                  stored.reference.storage == line.reference.storage) {
                match = &stored;
                break;
              }
            }
            if (match == nullptr) {
              set_operation_error(result, u"document-line-overlay-identity-unknown",
                                  u"неполная страница содержит неизвестную строку документа");
              return result;
            }
            merge_field_values(match->fields, line.fields);
          }
        }
      }
      if (c.group == OperationGroup::toggle_mark) {
        command.kind = part.flags[object_runtime::object_flag::marked] != 0
                           ? ObjectCommandKind::unmark_delete
                           : ObjectCommandKind::mark_delete;
      }
    } else {
      part.reference = *reference;
      if (create) part.flags[0] = 1;
      part.revision = request.revision;
      overlay_field_entries(part.fields, request.fields);
      std::optional<std::vector<object_runtime::DocumentLineState>> lines =
          lines_from_rows(request.lines, target.identifier);
      if (!lines) {
        set_operation_error(result, kInvalidReferenceCode, kBadLineMessage);
        return result;
      }
      part.lines = std::move(*lines);
      part.lines_complete = true;
    }
    object_runtime::DocumentPostingParts& parts = part.posting_parts;
    parts.accounting_record = request.accounting_record;
    parts.accounting_flag = request.accounting_flag;
    parts.form_extra = request.form_extra;
    parts.accounting_marks = request.accounting_marks;
    parts.table_parts = request.periodic_entries;
    parts.postings_changed = request.postings_changed;
    parts.postings = request.postings;
    command.document = std::move(part);
  } else {
    object_runtime::CatalogObjectState part;
    if (c.group == OperationGroup::toggle_mark) {
      object_runtime::ObjectState loaded = runtime_->load_catalog_object(*reference);
      if (!loaded.ok || !loaded.catalog) {
        set_operation_error(result, loaded.ok ? std::u16string(kKindMismatchCode) : loaded.code,
                            loaded.message);
        return result;
      }
      part.reference = loaded.catalog->reference;
      part.fields = std::move(loaded.catalog->fields);
      part.revision = loaded.catalog->revision;
      part.flags = loaded.catalog->flags;
      command.kind = part.flags[object_runtime::object_flag::marked] != 0
                         ? ObjectCommandKind::unmark_delete
                         : ObjectCommandKind::mark_delete;
    } else {
      part.reference = *reference;
      if (create) part.flags[0] = 1;
      part.revision = request.revision;
      overlay_field_entries(part.fields, request.fields);
    }
    part.is_group = c.create_group;
    part.periodic_entries = request.periodic_entries;
    command.catalog = std::move(part);
  }
  if (c.group == OperationGroup::toggle_mark) {
    const bool allowed = command.kind == ObjectCommandKind::mark_delete ? rights.mark_delete != 0
                                                                        : rights.unmark_delete != 0;
    if (refuse_without_right(result, allowed)) return result;
  }

  object_runtime::ObjectState state;
  {
    profiling::PhaseSpan span("gateway.runtime-execute");
    state = runtime_->execute_object_command(command, request.context);
  }
  result.ok = state.ok;
  result.committed = state.committed;
  result.storage_may_have_changed = state.storage_may_have_changed;
  result.revision = state.revision;
  result.message = state.ok ? std::u16string(u"Объект записан") : state.message;
  if (!state.ok) {
    result.record.code = state.code;
    result.record.message = state.message;
    return result;
  }
  if (state.catalog) {
    take_object_key(result, object_runtime::make_object_key(state.catalog->reference));
    result.record = record_from_catalog(*state.catalog, rights);
  } else if (state.document) {
    take_object_key(result, object_runtime::make_object_key(state.document->reference));
    result.record = record_from_document_header(*state.document, rights);
  } else {
    const value::Reference& written =
        command.catalog ? command.catalog->reference : command.document->reference;
    take_object_key(result, object_runtime::make_object_key(written));
    result.record.object_kind = result.object_kind;
    result.record.metadata_id = result.metadata_id;
    result.record.storage_id = result.storage_id;
    result.record.document_type_id = result.document_type_id;
    result.record.revision = state.revision;
    result.record.code = state.code;
  }
  if (create && (state.catalog || state.document) && created_code_needs_trim(request.fields)) {
    trim_created_code(result.record, object_runtime::standard_field::code);
  }
  return result;
}

}  // namespace pelmora77::application
