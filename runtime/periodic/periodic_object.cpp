// The periodic object: registration, creation, binding, argument conversions and the readers of
// the current record.
#include <atomic>
#include <memory>
#include <utility>

#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/context_reference.h"
#include "core/value/runtime/runtime_responses.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "metadata/model/type_names.h"
#include "runtime/module/constant_members.h"
#include "runtime/periodic/periodic_internal.h"
#include "runtime/registry/global_context.h"

namespace pelmora77::periodic {

namespace detail {

namespace {

using module::make_error_response;
using module::make_value_response;
using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

constexpr const char* kGroup = "periodic.runtime.read.v1";
constexpr const char* kObjectType = "periodic";
constexpr const char* kCurrentRequired = "periodic-current-required";

bool identity_form_complete(const value::Reference& reference) {
  const bool zero_sign = reference.id_suffix == std::array<uint8_t, 3>{};
  switch (reference.identity_mode) {
    case value::identity_mode::none:
      return reference.empty && reference.storage.empty() && reference.numeric_id == 0 && zero_sign;
    case value::identity_mode::storage:
      return !reference.empty && !reference.storage.empty() && reference.numeric_id == 0 &&
             zero_sign;
    case value::identity_mode::numeric:
      return reference.empty == (reference.numeric_id == 0) && reference.storage.empty();
    default:
      return false;
  }
}

RuntimeResponse retained(const value::V7Value& value, const char* failure) {
  RuntimeValue out;
  if (!value::retain_v7_value(value, &out)) return make_error_response(failure);
  return make_value_response(std::move(out));
}

// The current record, when there is one.
const constant::HistoryRecord* current_record(const ObjectState& object) {
  if (!object.has_current || object.current_index >= object.selected.size()) return nullptr;
  return &object.selected[object.current_index];
}

// The empty value of the bound target (Значение read without a current record).
std::optional<value::V7Value> empty_target_value(const ObjectState& object) {
  const metadata::MetadataUniverse* universe = object.state->universe;
  if (!universe || !object.target_name) return std::nullopt;
  int32_t type = application::type_class::other;
  if (!object.owner) {
    const application::ConstantDefinition* constant = universe->find_constant(*object.target_name);
    if (!constant || !constant->periodic) return std::nullopt;
    type = application::classify_type_name(*constant);
  } else {
    const application::MetadataObject* catalog = find_owner_catalog(*universe, *object.owner);
    const application::MetadataParameter* attribute =
        catalog ? find_periodic_attribute(*catalog, *object.target_name) : nullptr;
    if (!attribute) return std::nullopt;
    type = application::classify_type_name(*attribute);
  }
  if (type == application::type_class::number)
    return value::make_number_value(value::Decimal(false, "0", 0));
  return value::make_undefined_v7_value();
}

RuntimeResponse create(ContextState& state, const RuntimeRequest& request) {
  if (!request.arguments.empty()) return make_error_response("periodic-create-arity-mismatch");
  static std::atomic<uint64_t> counter{1};
  const std::string handle = "periodic/" + std::to_string(counter.fetch_add(1));
  ObjectState object;
  object.state = &state;
  state.objects.emplace(handle, std::move(object));
  RuntimeValue value = RuntimeValue::from_text_with_context(kObjectType, handle);
  value.set_value_kind(value::kind::periodic_attribute);
  return make_value_response(std::move(value));
}

RuntimeResponse use_object(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) return module::make_scope_mismatch_response();
  const std::vector<RuntimeValue>& arguments = request.arguments;
  std::optional<std::u16string> name;
  std::optional<value::Reference> owner;
  if (arguments.size() == 1) {
    Argument<value::Reference> as_owner = owner_argument(arguments[0]);
    if (as_owner.accepted) {
      owner = std::move(as_owner.value);
    } else {
      Argument<std::u16string> as_name = name_argument(arguments[0]);
      if (!as_name.accepted) return make_error_response("periodic-use-object-argument-invalid");
      name = std::move(as_name.value);
    }
  } else if (arguments.size() == 2) {
    Argument<std::u16string> as_name = name_argument(arguments[0]);
    Argument<value::Reference> as_owner = owner_argument(arguments[1]);
    if (!as_name.accepted || !as_owner.accepted)
      return make_error_response("periodic-use-object-argument-invalid");
    name = std::move(as_name.value);
    owner = std::move(as_owner.value);
  } else {
    return make_error_response("periodic-use-object-arity-mismatch");
  }
  if (name && name->empty()) name.reset();
  if (!name && !owner) return make_error_response("periodic-target-required");
  if (owner && !is_complete_catalog_reference(*owner))
    return make_error_response("periodic-object-invalid");
  object->target_name = std::move(name);
  object->owner = std::move(owner);
  object->pending_value.reset();
  object->pending_date.reset();
  object->assigned_type.reset();
  object->length = 0;
  object->precision = 0;
  clear_selection(*object);
  return integer_response(1);
}

RuntimeResponse value_member(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) {
    if (!request.assigns && request.arguments.empty()) return make_error_response(kCurrentRequired);
    return module::make_scope_mismatch_response();
  }
  if (request.assigns) return assign_value(*object, request);
  if (!request.arguments.empty()) return make_error_response("periodic-value-arity-mismatch");
  if (const constant::HistoryRecord* record = current_record(*object)) {
    if (record->value_unresolved) return make_error_response("periodic-current-value-unresolved");
    return retained(record->value, "periodic-current-value-invalid");
  }
  const std::optional<value::V7Value> empty = empty_target_value(*object);
  if (!empty) return make_error_response(kCurrentRequired);
  return retained(*empty, "periodic-empty-value-invalid");
}

RuntimeResponse date_member(ContextState& state, const RuntimeRequest& request) {
  ObjectState* object = find_object(state, request);
  if (!object) {
    if (!request.assigns && request.arguments.empty()) return make_error_response(kCurrentRequired);
    return module::make_scope_mismatch_response();
  }
  if (request.assigns) return assign_date(*object, request);
  if (!request.arguments.empty()) return make_error_response("periodic-date-arity-mismatch");
  const constant::HistoryRecord* record = current_record(*object);
  if (!record) return make_error_response(kCurrentRequired);
  return retained(value::make_date_value(record->date), "periodic-current-date-invalid");
}

enum class CurrentPart { object, document, attribute, line };

RuntimeResponse current_member(ContextState& state, const RuntimeRequest& request,
                               CurrentPart part) {
  ObjectState* object = find_object(state, request);
  const constant::HistoryRecord* record = object ? current_record(*object) : nullptr;
  if (!record) return make_error_response(kCurrentRequired);
  switch (part) {
    case CurrentPart::object: {
      if (!record->owner) return make_error_response("periodic-current-object-unavailable");
      value::V7Value owner;
      owner.kind = value::kind::catalog_reference;
      owner.has_reference = true;
      owner.reference = *record->owner;
      return retained(owner, "periodic-current-object-invalid");
    }
    case CurrentPart::document: {
      value::V7Value document;
      document.kind = value::kind::document_reference;
      document.has_reference = true;
      if (record->document && !record->document_missing) {
        document.reference = *record->document;
      } else {
        std::optional<value::Reference> empty = make_context_reference(
            value::kind::document_reference, u"document", u"*", {}, u"*", {});
        if (!empty) return make_error_response("periodic-current-document-empty-invalid");
        document.reference = std::move(*empty);
      }
      return retained(document, "periodic-current-document-invalid");
    }
    case CurrentPart::attribute: {
      value::V7Value name;
      name.kind = value::kind::string;
      name.text = record->name;
      return retained(name, "periodic-current-attribute-invalid");
    }
    case CurrentPart::line:
      return integer_response(record->line);
  }
  return make_error_response(kCurrentRequired);
}

struct EntrySpec {
  std::vector<const char*> names;
  uint32_t least;
  uint32_t most;
  bool changes;
  std::function<RuntimeResponse(ContextState&, const RuntimeRequest&)> body;
};

std::vector<EntrySpec> member_entries() {
  const auto current = [](CurrentPart part) {
    return [part](ContextState& state, const RuntimeRequest& request) {
      return current_member(state, request, part);
    };
  };
  return {
      {{"ИспользоватьОбъект", "UseObject"}, 1, 2, false, use_object},
      {{"ОбратныйПорядок", "BackwardOrder"}, 0, 1, false, backward_order},
      {{"ВыбратьЗначения", "SelectValues"}, 0, 2, false, select_values},
      {{"ВыбратьПоДокументу", "SelectByDoc"}, 1, 1, false, select_by_document},
      {{"ПолучитьЗначение", "GetValue"}, 0, 0, false, get_value},
      {{"НайтиЗначение", "FindValue"}, 1, 2, false, find_value},
      {{"ЗначениеНаДату", "ValueOnDate"}, 1, 1, false, value_on_date},
      {{"НазначитьТип", "SetType"}, 1, 3, true, set_type},
      {{"Записать", "Write"}, 0, 0, true, write_member},
      {{"Значение", "Value"}, 0, 1, true, value_member},
      {{"ДатаЗнач", "DateVal"}, 0, 1, true, date_member},
      {{"ТекущийОбъект", "CurrentObj"}, 0, 0, false, current(CurrentPart::object)},
      {{"ТекущийДокумент", "CurrentDocument"}, 0, 0, false, current(CurrentPart::document)},
      {{"ТекущийРеквизит", "CurrentAttrubute"}, 0, 0, false, current(CurrentPart::attribute)},
      {{"НомерСтроки", "LineNurn", "LineNum"}, 0, 0, false, current(CurrentPart::line)},
      {{"Удалить", "Delete"}, 0, 0, true, delete_member},
  };
}

}  // namespace

ObjectState* find_object(ContextState& state, const RuntimeRequest& request) {
  const auto found = state.objects.find(request.owner);
  return found == state.objects.end() ? nullptr : &found->second;
}

Argument<std::u16string> name_argument(const RuntimeValue& argument) {
  value::V7Value converted;
  if (!value::restore_v7_value(argument, &converted) || converted.has_reference) return {};
  if (converted.kind != value::kind::scalar && converted.kind != value::kind::string &&
      converted.kind != value::kind::text)
    return {};
  return {true, converted.text};
}

Argument<value::Reference> owner_argument(const RuntimeValue& argument) {
  if (argument.kind() == module::runtime_kind::none && !argument.typed()) return {true, {}};
  value::V7Value converted;
  if (!value::restore_v7_value(argument, &converted) || !converted.has_reference) return {};
  if (converted.kind != value::kind::catalog_reference &&
      converted.kind != value::kind::catalog_object)
    return {};
  return {true, converted.reference};
}

Argument<value::V7Date> date_argument(const RuntimeValue& argument) {
  if (argument.kind() == module::runtime_kind::none && !argument.typed()) return {true, {}};
  value::V7Value converted;
  if (!value::restore_v7_value(argument, &converted) || converted.has_reference) return {};
  value::V7Date date;
  if (!value::read_date_value(converted, date)) return {};
  return {true, date};
}

bool is_complete_catalog_reference(const value::Reference& reference) {
  return reference.object_kind == u"catalog" && !reference.metadata.empty() &&
         reference.logical.empty() && identity_form_complete(reference);
}

bool is_complete_document_reference(const value::Reference& reference) {
  return !reference.empty && reference.object_kind == u"document" && !reference.metadata.empty() &&
         reference.logical.empty() && identity_form_complete(reference) &&
         !reference.type_scope.empty();
}

const application::MetadataObject* find_owner_catalog(const metadata::MetadataUniverse& universe,
                                                      const value::Reference& owner) {
  for (const application::MetadataObject* catalog : universe.catalogs()) {
    if (catalog && (catalog->id == owner.metadata || catalog->name == owner.metadata))
      return catalog;
  }
  return nullptr;
}

const application::MetadataParameter* find_periodic_attribute(
    const application::MetadataObject& catalog, const std::u16string& name) {
  for (const application::MetadataParameter& attribute : catalog.attributes) {
    if (attribute.name == name && attribute.periodic && !attribute.manual_history_change)
      return &attribute;
  }
  return nullptr;
}

RuntimeResponse integer_response(int64_t value) {
  return make_value_response(RuntimeValue::from_integer(value));
}

void clear_selection(ObjectState& object) {
  object.selected.clear();
  object.next_index = 0;
  object.has_current = false;
  object.selection_active = false;
}

}  // namespace detail

bool register_periodic_runtime_object(module::GlobalContext& global,
                                      module::PeriodicConstantContextState* constants,
                                      const metadata::MetadataUniverse* universe, Writer writer) {
  using module::RuntimeMethodRegistry;
  using module::RuntimeRequest;
  if (!constants || !universe) return true;
  if (!global.add_group(detail::kGroup)) return false;
  auto state = std::make_shared<ContextState>(constants, universe, std::move(writer));
  RuntimeMethodRegistry& registry = global.registry();
  bool all = true;
  for (const char* type : {"Периодический", "Periodic"}) {
    RuntimeMethodRegistry::MethodEntry entry;
    entry.kind = module::request_kind::create_object;
    entry.owner = type;
    entry.member = "create_object";
    entry.min_arguments = 0;
    entry.max_arguments = 0;
    entry.group = detail::kGroup;
    entry.handler = [state](const RuntimeRequest& request) {
      return detail::create(*state, request);
    };
    all = registry.add_method(std::move(entry)) && all;
  }
  for (detail::EntrySpec& spec : detail::member_entries()) {
    for (const char* name : spec.names) {
      RuntimeMethodRegistry::MethodEntry entry;
      entry.kind = module::request_kind::object_member;
      entry.owner = detail::kObjectType;
      entry.member = name;
      entry.min_arguments = spec.least;
      entry.max_arguments = spec.most;
      entry.changes_state = spec.changes;
      entry.group = detail::kGroup;
      entry.handler = [state, body = spec.body](const RuntimeRequest& request) {
        return body(*state, request);
      };
      all = registry.add_method(std::move(entry)) && all;
    }
  }
  return all;
}

}  // namespace pelmora77::periodic
