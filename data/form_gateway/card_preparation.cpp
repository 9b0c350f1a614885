// Card preparation helpers (see the header).
#include "data/form_gateway/card_preparation.h"

#include <utility>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "metadata/forms/control_classes.h"
#include "metadata/forms/object_form.h"

namespace pelmora77::application {
namespace {

value::V7Value holding(int32_t kind, value::Reference reference) {
  value::V7Value value;
  value.kind = kind;
  value.has_reference = true;
  value.reference = std::move(reference);
  return value;
}

value::V7Value plain_default(int32_t type_code) {
  value::V7Value value;
  switch (type_code) {
    case form::value_type_string:
      value.kind = value::kind::string;
      break;
    case form::value_type_number:
      value.kind = value::kind::number;
      value.number = u"0";
      break;
    case form::value_type_date:
      return value::make_date_value(value::V7Date{});
    case form::value_type_boolean:
      value.kind = value::kind::boolean;
      break;
    case form::value_type_object_reference:
    case form::value_type_enumeration:
    case form::value_type_account:
      value.kind = value::kind::undefined;
      break;
    default:
      value.kind = value::kind::scalar;
      break;
  }
  return value;
}

bool card_is_group(const std::vector<FieldEntry>& fields) {
  const auto folder = find_group_field(fields);
  if (folder == fields.end() || folder->value.kind != value::kind::number) return false;
  value::Decimal number;
  return value::read_number_value(folder->value, number) && value::format_decimal(number) == "1";
}

bool passes_filter(const CardAttribute& attribute, const std::vector<std::u16string>* filter) {
  if (filter == nullptr) return true;
  for (const std::u16string& name : *filter) {
    if (name == attribute.name || name == attribute.identifier) return true;
  }
  return false;
}

void add_missing_entries(const MetadataObject& catalog, const ObjectSessionRecord& record,
                         const std::vector<FieldEntry>& request_fields,
                         const std::vector<std::u16string>* filter,
                         object_runtime::CatalogObjectState& element) {
  const bool group = card_is_group(record.fields);
  for (const MetadataParameter& parameter : catalog.attributes) {
    const CardAttribute attribute = card_attribute_from(parameter);
    if (!attribute.recorded()) continue;
    if (!(group ? attribute.for_groups : attribute.for_elements)) continue;
    if (!passes_filter(attribute, filter)) continue;
    bool present = false;
    for (const object_runtime::PeriodicEntry& entry : element.periodic_entries) {
      present = present || entry.attribute == attribute.identifier;
    }
    if (present) continue;
    std::optional<value::V7Value> value;
    if (auto found = find_attribute_field(request_fields, attribute.identifier);
        found != request_fields.end()) {
      value = found->value;
    } else if (auto own = find_attribute_field(record.fields, attribute.identifier);
               own != record.fields.end()) {
      value = own->value;
    } else {
      value = attribute_default_value(attribute, ChoiceHint{});
    }
    object_runtime::PeriodicEntry entry;
    entry.reference = element.reference;
    entry.attribute = attribute.identifier;
    if (value) entry.value = std::move(*value);
    element.periodic_entries.push_back(std::move(entry));
  }
}

bool prepares_catalog(const MetadataObject& catalog, const ObjectSessionRecord& record) {
  return record.object_kind == u"catalog" && catalog.kind == u"catalog" && !catalog.name.empty();
}

}  // namespace

CardAttribute card_attribute_from(const MetadataParameter& parameter) {
  CardAttribute attribute;
  attribute.identifier = parameter.id;
  attribute.name = parameter.name;
  attribute.type_text = parameter.type_code;
  attribute.reference_kind = parameter.reference_kind;
  attribute.reference_name = parameter.reference_target;
  attribute.record_flags = {parameter.periodic, !parameter.table_part,
                            parameter.history_by_documents};
  attribute.for_elements = parameter.for_item;
  attribute.for_groups = parameter.for_group;
  return attribute;
}

std::optional<value::V7Value> empty_reference_value(const std::u16string& kind,
                                                    const std::u16string& metadata_name) {
  const std::optional<int32_t> value_kind = object_value_kind(kind);
  if (!value_kind || metadata_name.empty()) return std::nullopt;
  std::optional<value::Reference> reference = make_context_reference(
      *value_kind, kind, metadata_name, {}, kind == u"document" ? metadata_name : u"", {});
  if (!reference) return std::nullopt;
  return holding(*value_kind, std::move(*reference));
}

std::optional<value::V7Value> attribute_default_value(const CardAttribute& attribute,
                                                      const ChoiceHint& hint) {
  int32_t type_code = attribute.type_code;
  if (type_code == 0) type_code = form::resolve_value_type_name(u"", attribute.type_text);
  if (hint.present) return empty_reference_value(hint.kind, hint.metadata_name);
  // An enumeration (or another kind without an empty reference of its own) goes on to its type
  // code below instead of ending without a default.
  if (!attribute.reference_kind.empty() && !attribute.reference_name.empty()) {
    if (std::optional<value::V7Value> empty =
            empty_reference_value(attribute.reference_kind, attribute.reference_name)) {
      return empty;
    }
  }
  if (type_code == form::value_type_object_reference && attribute.reference_name.empty()) {
    const std::u16string word =
        value::to_lower_case(attribute.reference_kind.data(), attribute.reference_kind.size());
    if (word == u"catalog" || word == u"b" || word == u"11" || word == u"справочник") {
      return empty_reference_value(u"catalog", u"*");
    }
    if (word == u"document" || word == u"o" || word == u"документ") {
      return empty_reference_value(u"document", u"*");
    }
  } else if (type_code == form::value_type_enumeration && !attribute.reference_name.empty()) {
    if (std::optional<value::Reference> reference =
            value::make_enumeration_reference(attribute.reference_name, {})) {
      return holding(value::kind::enumeration, std::move(*reference));
    }
  } else if (type_code == form::value_type_subconto_kind) {
    if (std::optional<value::Reference> reference =
            make_subconto_kind_reference({}, {}, {}, {}, {}, {}, value::kind::subconto_kind)) {
      return holding(value::kind::subconto_kind, std::move(*reference));
    }
  }
  return plain_default(type_code);
}

std::optional<value::Reference> make_subconto_kind_reference(
    std::u16string object_kind, std::u16string metadata, std::u16string type_detail,
    std::u16string logical, std::u16string storage, std::u16string type_scope, int32_t value_kind) {
  value::Reference reference;
  reference.object_kind = object_kind.empty() ? u"subconto-kind" : std::move(object_kind);
  reference.metadata = metadata.empty() ? u"ВидСубконто" : std::move(metadata);
  reference.type_detail = std::move(type_detail);
  reference.logical = std::move(logical);
  reference.empty = storage.empty();
  reference.identity_mode =
      storage.empty() ? value::identity_mode::none : value::identity_mode::storage;
  reference.storage = std::move(storage);
  reference.type_scope = std::move(type_scope);
  if (reference.object_kind != u"subconto-kind") return std::nullopt;
  if (!value::reference_is_well_formed(value_kind, reference)) return std::nullopt;
  return reference;
}

std::vector<FieldEntry>::const_iterator find_group_field(const std::vector<FieldEntry>& entries) {
  const field::LogicalFieldRef folder =
      field::LogicalFieldRef::standard_field(object_runtime::standard_field::is_folder);
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->field == folder) return it;
  }
  return entries.end();
}

std::vector<FieldEntry>::const_iterator find_attribute_field(const std::vector<FieldEntry>& entries,
                                                             const std::u16string& identifier) {
  const field::LogicalFieldRef wanted = field::LogicalFieldRef::attribute_field(identifier);
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->field == wanted) return it;
  }
  return entries.end();
}

void prepare_stored_catalog_attributes(const MetadataObject& catalog,
                                       const ObjectSessionRecord& record,
                                       const std::vector<FieldEntry>& request_fields,
                                       const std::vector<std::u16string>* filter,
                                       object_runtime::CatalogObjectState& element) {
  if (!prepares_catalog(catalog, record) || record.storage_id.empty()) return;
  add_missing_entries(catalog, record, request_fields, filter, element);
}

void prepare_new_catalog_attributes(const MetadataObject& catalog,
                                    const ObjectSessionRecord& record,
                                    const std::vector<FieldEntry>& request_fields,
                                    const std::vector<std::u16string>* filter,
                                    object_runtime::CatalogObjectState& element) {
  if (!prepares_catalog(catalog, record) || !record.storage_id.empty()) return;
  add_missing_entries(catalog, record, request_fields, filter, element);
}

void overlay_row_drafts(std::vector<RowEntry>& rows, const std::vector<RowDraft>& drafts) {
  for (RowEntry& row : rows) {
    for (const RowDraft& draft : drafts) {
      if (draft.row_key != row.line_key) continue;
      bool replaced = false;
      for (FieldEntry& entry : row.fields) {
        if (!(entry.field == draft.edit.field)) continue;
        entry.value = draft.edit.value;
        replaced = true;
        break;
      }
      if (!replaced) row.fields.push_back(draft.edit);
    }
  }
}

}  // namespace pelmora77::application
