// Module context: member access through a named receiver, the empty value of a type designation,
// the number default of an empty input, the creators of object kinds a context cannot offer, and
// the context's document position.
#include <mutex>
#include <utility>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/module_context.h"
#include "runtime/module/thread_markers.h"
#include "runtime/module/value_conversions.h"

namespace pelmora77::module {

namespace {

// The receiver a name stands for: found (and which value), refused with a handled answer, or not
// found at all.
struct ReceiverLookup {
  std::optional<RuntimeValue> value;
  std::optional<RuntimeResponse> refusal;
};

ReceiverLookup find_named_receiver(ModuleContext& context, const RuntimeRequest& request) {
  ReceiverLookup lookup;
  for (const auto& [name, value] : request.snapshot_values) {
    if (name == request.name) {
      lookup.value = value;
      return lookup;
    }
  }
  RuntimeSessionState* session = context.session_state().get();
  const bool in_exported_method = session && exported_method_session() == session;
  if (!in_exported_method) {
    if (RuntimeValue* variable = context.find_module_variable(request.name)) {
      lookup.value = *variable;
      return lookup;
    }
    RuntimeResponse attribute = context.read_form_attribute(request.name);
    if (attribute.handled) {
      if (attribute.ok)
        lookup.value = std::move(attribute.value);
      else
        lookup.refusal = std::move(attribute);
      return lookup;
    }
  }
  if (!session) return lookup;
  const std::string folded = text::utf8_copy_or_empty(request.name);
  {
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    if (!session->global_variables.count(folded)) return lookup;
    if (!in_exported_method && !session->global_assignable_names.count(folded)) return lookup;
  }
  RuntimeRequest read;
  read.name = request.name;
  RuntimeResponse global;
  context.call(global, read);
  if (!global.handled)
    lookup.refusal = make_error_response("runtime-receiver-binding-unavailable");
  else if (!global.ok)
    lookup.refusal = std::move(global);
  else
    lookup.value = std::move(global.value);
  return lookup;
}

// The text a member of a metadata item object answers; none unless a handled, successful text.
std::optional<std::string> metadata_item_text(
    const std::function<RuntimeResponse(const RuntimeRequest&)>& call, const RuntimeValue& item,
    const char* member) {
  RuntimeRequest request;
  request.kind = request_kind::object_member;
  request.name = "metadata.item";
  request.owner = std::string(item.text());
  request.member = member;
  const RuntimeResponse response = call(request);
  if (!response.handled || !response.ok || response.value.kind() != runtime_kind::text)
    return std::nullopt;
  return std::string(response.value.text());
}

bool is_empty_input(const value::V7Value& value) {
  if (value.kind == value::kind::none || value.kind == value::kind::undefined ||
      value.kind == value::kind::empty)
    return true;
  const bool text_kind = value.kind == value::kind::scalar || value.kind == value::kind::string ||
                         value.kind == value::kind::text;
  return text_kind && !value.has_reference && value.text.empty();
}

}  // namespace

RuntimeResponse read_object_member(ModuleContext& context, const RuntimeRequest& request) {
  if (request.kind != request_kind::global_name || request.member.empty() ||
      request.member == "__set" || !request.owner.empty() || request.member == request.name)
    return RuntimeResponse();
  ReceiverLookup lookup = find_named_receiver(context, request);
  if (lookup.refusal) return std::move(*lookup.refusal);
  if (!lookup.value) return RuntimeResponse();
  const RuntimeValue& receiver = *lookup.value;
  if (receiver.kind() != runtime_kind::object || receiver.context().empty())
    return make_error_response("runtime-member-receiver-not-object");
  RuntimeRequest forwarded = request;
  forwarded.kind = request_kind::object_member;
  forwarded.name = std::string(receiver.context());
  forwarded.owner = std::string(receiver.text());
  if (forwarded.call_site.empty()) forwarded.call_site = request.name;
  RuntimeResponse response;
  context.call(response, forwarded);
  if (response.handled) return response;
  return make_error_response("runtime-member-unavailable");
}

std::optional<value::V7Value> ModuleContext::default_value_for_type(
    const RuntimeValue& designation) {
  if (designation.kind() != runtime_kind::object || designation.context() != "metadata.item")
    return empty_value_of_type(designation, universe_);
  // The context holds no metadata items of its own; their owner answers what type they name.
  if (!outer_member_call_) return std::nullopt;
  std::string type_text;
  if (std::optional<std::string> type =
          metadata_item_text(outer_member_call_, designation, "Тип")) {
    const std::optional<std::string> kind =
        metadata_item_text(outer_member_call_, designation, "Вид");
    if (!kind) return std::nullopt;
    type_text = *type;
    if (!kind->empty()) type_text += "." + *kind;
  } else {
    const std::optional<std::string> full =
        metadata_item_text(outer_member_call_, designation, "ПолныйИдентификатор");
    if (!full) return std::nullopt;
    type_text = *full;
  }
  if (type_text.empty()) return std::nullopt;
  return empty_value_of_type(RuntimeValue::from_text(type_text), universe_);
}

void apply_empty_number_default(const DeclaredType& type, value::V7Value& value,
                                const metadata::MetadataUniverse* universe) {
  if (!is_empty_input(value)) return;
  std::optional<value::V7Value> empty = empty_value_of_declared_type(type, universe);
  if (!empty || empty->kind != value::kind::number ||
      !value_matches_declared_type(type, *empty, universe))
    return;
  value = std::move(*empty);
}

bool register_unavailable_object_kinds(RuntimeMethodRegistry& registry,
                                       bool table_documents_available, bool queries_available) {
  struct Placeholder {
    const char* name;
    const char* code;
    bool wanted;
  };
  const Placeholder placeholders[] = {
      {"Запрос", "query-runtime-unavailable", !queries_available},
      {"Таблица", "table-document-runtime-unavailable", !table_documents_available},
      {"Table", "table-document-runtime-unavailable", !table_documents_available},
      {"ТабличныйДокумент", "table-document-runtime-unavailable", true},
      {"ВнешняяКомпонента", "external-component-runtime-unavailable", true},
  };
  bool registered = true;
  for (const Placeholder& placeholder : placeholders) {
    if (!placeholder.wanted) continue;
    RuntimeMethodRegistry::MethodEntry entry;
    entry.kind = request_kind::create_object;
    entry.owner = placeholder.name;
    entry.member = "create_object";
    entry.handler = [code = std::string(placeholder.code)](const RuntimeRequest&) {
      return make_error_response(code);
    };
    registered = registry.add_method(std::move(entry)) && registered;
  }
  return registered;
}

void ModuleContext::set_document_position(std::optional<std::string> position) {
  document_position_ = std::move(position);
  if (!table_input_session_) return;
  table_input_session_->document_position = document_position_;
  if (!document_position_) return;
  for (TableInputEntry& entry : table_input_session_->entries) {
    if (!entry.position) entry.position = document_position_;
  }
}

std::optional<std::string> document_position_object(const ModuleContext& context) {
  const RuntimeValue& subject = context.subject();
  if (subject.kind() != runtime_kind::object ||
      subject.value_kind() != value::kind::document_reference)
    return std::nullopt;
  return context.document_position();
}

}  // namespace pelmora77::module
