// The gateway's reads: list pages, cards of catalog elements, accounts and documents, document
// headers and document line pages, each after the target resolved and the read right checked.
#include <utility>

#include "core/value/runtime/context_reference.h"
#include "data/form_gateway/form_gateway.h"
#include "data/form_gateway/gateway_texts.h"

namespace pelmora77::application {
namespace {

ObjectSessionRecord failed_read(std::u16string code, std::u16string message = {}) {
  ObjectSessionRecord record;
  record.code = std::move(code);
  record.message = std::move(message);
  return record;
}

// Step 7 of a document card: the key completes what the runtime's reference left empty.
void complete_document_key(ObjectSessionRecord& record, const object_runtime::ListTarget& target,
                           const data::ObjectKey& key) {
  record.object_kind = target.kind;
  record.metadata_id = target.identifier;
  if (record.storage_id.empty()) record.storage_id = key.object_identity;
  if (record.document_type_id.empty()) {
    record.document_type_id = key.qualifier.empty() ? target.identifier : key.qualifier;
  }
}

}  // namespace

std::optional<value::Reference> gateway_object_reference(int32_t value_kind,
                                                         const object_runtime::ListTarget& target,
                                                         const std::u16string& storage_id,
                                                         const std::u16string& document_type_id) {
  std::u16string type_scope;
  if (target.kind == u"document") {
    type_scope = document_type_id.empty() ? target.identifier : document_type_id;
  }
  return make_context_reference(value_kind, target.kind, target.identifier, storage_id,
                                std::move(type_scope), {});
}

ObjectSessionRecord FormGateway::read_list_page(const FormListRequest& request) {
  if (!runtime_) return failed_read(kNoRuntimeCode, kNoRuntimeMessage);
  object_runtime::ListTarget target =
      runtime_->resolve_list_target(request.kind, request.identifier);
  if (!target.ok) return failed_read(target.code, target.message);
  const ObjectRights rights = find_object_rights(rights_, target.kind, target.identifier);
  if (rights.read == 0) return failed_read(kAccessDeniedText, kReadDeniedMessage);
  object_runtime::ListPageRequest page_request;
  page_request.target = std::move(target);
  page_request.common = request.common;
  page_request.owner = request.owner;
  page_request.has_owner = request.has_owner;
  page_request.parent = request.parent;
  page_request.has_parent = request.has_parent;
  page_request.storage_columns_only = request.storage_columns_only;
  page_request.include_extra = request.include_extra;
  const object_runtime::ListPage page = runtime_->read_list_page(page_request);
  ObjectSessionRecord record = make_list_page_record(page, rights);
  if (record.code == u"ok") record.revision = 1;
  return record;
}

ObjectSessionRecord FormGateway::load_card(const data::ObjectKey& key) {
  if (key.kind == u"document") return load_document_card(key);
  return load_object_card(key, {}, 200);
}

ObjectSessionRecord FormGateway::read_document_header(const data::ObjectKey& key) {
  if (!runtime_) return failed_read(kNoRuntimeCode);
  if (key.kind != u"document") return failed_read(kTargetUnsupportedCode);
  const object_runtime::ListTarget target =
      runtime_->resolve_list_target(key.kind, key.metadata_identity);
  if (!target.ok) return failed_read(target.code, target.message);
  if (target.kind != u"document") return failed_read(kTargetUnsupportedCode);
  if (find_object_rights(rights_, target.kind, target.identifier).read == 0) {
    return failed_read(kAccessDeniedText);
  }
  const std::optional<value::Reference> reference = gateway_object_reference(
      value::kind::document_reference, target, key.object_identity, key.qualifier);
  if (!reference || reference->empty) return failed_read(kIdentityRequiredCode);
  const object_runtime::DocumentHeader header = runtime_->read_document_header(*reference);
  if (!header.ok || !header.header) return failed_read(header.code, header.message);
  return record_from_document_header(*header.header, ObjectRights{});
}

ObjectSessionRecord FormGateway::load_document_card(const data::ObjectKey& key) {
  if (!runtime_) return failed_read(kNoRuntimeCode, kNoRuntimeMessage);
  const object_runtime::ListTarget target =
      runtime_->resolve_list_target(key.kind, key.metadata_identity);
  if (!target.ok) return failed_read(target.code, target.message);
  if (target.kind != u"document") {
    return failed_read(u"document-target-required", u"полная загрузка доступна только документу");
  }
  if (!key.qualifier.empty() && key.qualifier != target.identifier) {
    return failed_read(u"document-identity-mismatch",
                       u"тип документа в ключе не совпадает с метаданными карточки");
  }
  const ObjectRights rights = find_object_rights(rights_, target.kind, target.identifier);
  if (rights.read == 0) return failed_read(kAccessDeniedText, kReadDeniedMessage);
  const std::optional<value::Reference> reference = gateway_object_reference(
      value::kind::document_reference, target, key.object_identity, key.qualifier);
  if (!reference || reference->empty) {
    return failed_read(kIdentityRequiredCode,
                       u"для полной загрузки документа нужна корректная ссылочная identity");
  }
  const object_runtime::ObjectState state = runtime_->load_document(*reference);
  if (!state.ok) return failed_read(state.code, state.message);
  if (!state.document) return failed_read(kKindMismatchCode);
  ObjectSessionRecord record = record_from_document(*state.document, rights);
  complete_document_key(record, target, key);
  return record;
}

ObjectSessionRecord FormGateway::load_object_card(const data::ObjectKey& key,
                                                  const std::u16string& cursor,
                                                  uint32_t page_size) {
  if (!runtime_) return failed_read(kNoRuntimeCode, kNoRuntimeMessage);
  const object_runtime::ListTarget target =
      runtime_->resolve_list_target(key.kind, key.metadata_identity);
  if (!target.ok) return failed_read(target.code, target.message);
  const ObjectRights rights = find_object_rights(rights_, target.kind, target.identifier);
  if (rights.read == 0) return failed_read(kAccessDeniedText, kReadDeniedMessage);
  const std::optional<int32_t> value_kind = object_value_kind(target.kind);
  if (!value_kind) {
    return failed_read(kTargetUnsupportedCode, u"вид объекта не поддерживает открытие карточки");
  }
  const std::optional<value::Reference> reference =
      gateway_object_reference(*value_kind, target, key.object_identity, key.qualifier);
  if (!reference || reference->empty) {
    return failed_read(kIdentityRequiredCode,
                       u"для открытия объекта нужна корректная ссылочная identity");
  }
  object_runtime::ObjectState state;
  if (target.kind == u"document") {
    state = runtime_->read_document_table_page(*reference, cursor, page_size, std::nullopt);
  } else if (target.kind == u"catalog") {
    state = runtime_->load_catalog_object(*reference);
  } else {
    state = runtime_->load_account(*reference);
  }
  if (!state.ok) return failed_read(state.code, state.message);
  if (target.kind == u"document" && state.document) {
    ObjectSessionRecord record = record_from_document(*state.document, rights);
    complete_document_key(record, target, key);
    return record;
  }
  if (target.kind == u"catalog" && state.catalog)
    return record_from_catalog(*state.catalog, rights);
  if (target.kind == u"account" && state.account) return record_from_account(*state.account);
  return failed_read(kKindMismatchCode);
}

}  // namespace pelmora77::application
