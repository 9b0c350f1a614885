// The native read-back (operation 25): checks, the canonical record, the request and the
// reconciliation of the probe's answer.
#include "data/dbf/reads/objects/native_readback.h"

#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

namespace {

NativeReadbackResult refusal(std::u16string code, std::u16string message) {
  NativeReadbackResult result;
  result.code = std::move(code);
  result.message = std::move(message);
  return result;
}

const FieldValue* find_record_value(const ObjectRecord& record, const field::LogicalFieldRef& ref) {
  for (size_t i = 0; i < record.fields.size() && i < record.values.size(); ++i) {
    if (record.fields[i].field == ref) return &record.values[i];
  }
  return nullptr;
}

}  // namespace

NativeReadbackResult IDataBackendHooks::probe_attributes(const NativeReadbackRequest&) {
  return refusal(u"native-readback-unavailable", u"native readback hook не подключён");
}

bool binding_accepts_reference(const BindingEntry& member, const value::V7Value& value) {
  if (!value.holds_well_formed_reference()) return false;
  if (value.reference.object_kind != member.type_detail_1) return false;
  return member.type_detail_2.empty() || value.reference.metadata == member.type_detail_2;
}

NativeReadbackResult DbfApplicationDataProvider::read_back_native_object(
    const ObjectKey& key, const std::vector<field::LogicalFieldRef>& fields) {
  const std::shared_ptr<IDataBackendHooks> hooks = backend_hooks();
  if (!hooks) return refusal(u"native-readback-unavailable", u"native readback hook не подключён");
  const bool catalog = key.kind == u"catalog";
  if (!catalog && key.kind != u"document") {
    return refusal(u"native-readback-unsupported",
                   u"native readback поддерживает справочник или документ");
  }
  if (key.metadata_identity.empty() || key.object_identity.empty() || fields.empty()) {
    return refusal(u"native-readback-request-invalid", u"ключ объекта или список полей не задан");
  }
  if (!model_ || !bindings_) {
    return refusal(u"native-readback-unavailable", u"metadata binding snapshot не подключён");
  }
  const ObjectRecord record = read_object(key);
  if (record.code != u"ok") {
    return refusal(record.code, record.message.empty() ? u"объект не прочитан" : record.message);
  }
  const application::MetadataObject* object = nullptr;
  for (const application::MetadataObject& candidate : model_->objects) {
    if (candidate.kind == key.kind && candidate.id == key.metadata_identity) {
      object = &candidate;
      break;
    }
  }
  if (object == nullptr || object->name.empty()) {
    return refusal(u"metadata-object-name-required", u"logical metadata object name отсутствует");
  }
  NativeReadbackRequest request;
  request.object_kind = key.kind;
  request.metadata_identity = key.metadata_identity;
  request.object_identity = key.object_identity;
  request.qualifier = key.qualifier;
  request.object_name = object->name;
  if (catalog) {
    const FieldValue* code = find_record_value(record, field::LogicalFieldRef::standard_field(1));
    if (code != nullptr) request.catalog_code = code->stored.empty() ? code->display : code->stored;
    if (request.catalog_code.empty()) {
      return refusal(u"native-readback-selector-unavailable",
                     u"код справочника отсутствует в canonical record");
    }
  } else {
    const FieldValue* number = find_record_value(record, field::LogicalFieldRef::standard_field(7));
    const FieldValue* date = find_record_value(record, field::LogicalFieldRef::standard_field(8));
    if (number == nullptr || date == nullptr) {
      return refusal(u"native-readback-selector-unavailable",
                     u"номер или дата документа отсутствуют в canonical record");
    }
    request.document_number = number->display;
    request.document_date = date->display;
  }
  const int32_t kind_code = catalog ? object_kind::catalog : object_kind::document_header;
  for (const field::LogicalFieldRef& ref : fields) {
    const BindingEntry* entry =
        ref.is_consistent() ? bindings_->find(kind_code, key.metadata_identity, ref) : nullptr;
    if (entry == nullptr || entry->name.empty()) {
      return refusal(u"native-readback-binding-unresolved",
                     u"логическое поле не имеет подтверждённого native member");
    }
    request.members.push_back(*entry);
  }
  NativeReadbackResult answer = hooks->probe_attributes(request);
  if (answer.succeeded && answer.found && answer.fields.size() == request.members.size()) {
    for (size_t i = 0; i < answer.fields.size(); ++i) {
      NativeFieldReadback& field = answer.fields[i];
      const FieldValue* canonical = find_record_value(record, request.members[i].field);
      if (!field.aggregate || canonical == nullptr ||
          !binding_accepts_reference(request.members[i], canonical->value)) {
        continue;
      }
      field.value = canonical->value;
      field.has_value = true;
      field.status = u"native-projection-observed-provider-reference";
      field.detail.clear();
    }
  }
  return answer;
}

}  // namespace pelmora77::data
