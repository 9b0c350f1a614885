// Typed property values, field reference texts and the attribute type passes of the source-tree
// loader.
#include "metadata/src_model/src_property_values.h"

#include <stdexcept>

#include "metadata/model/field_references.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

namespace {

using field::LogicalFieldRef;

// Some source trees write the key with a doubled syllable; the model knows only one spelling.
constexpr char16_t kMisspelledSubcontoCountKey[] = u"Максимальное количествово субконто";
constexpr char16_t kSubcontoCountKey[] = u"Максимальное количество субконто";

bool is_reference_root(const std::u16string& segment) {
  return segment == u"Справочник" || segment == u"Документ" || segment == u"Перечисление" ||
         segment == u"Бухгалтерия" || segment == u"ОбщийРеквизитДокумента";
}

// A sign (optional) and decimal digits, the whole text, within the signed 64-bit range.
std::optional<int64_t> parse_whole_int64(const std::u16string& text) {
  size_t first_digit = 0;
  if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) first_digit = 1;
  if (first_digit == text.size()) return std::nullopt;
  for (size_t i = first_digit; i < text.size(); ++i) {
    if (!is_wide_digit(text[i])) return std::nullopt;
  }
  try {
    return parse_stoll(text);
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

bool names_a_form(const std::u16string& value) {
  const size_t dot = value.rfind(u'.');
  const std::u16string last = dot == std::u16string::npos ? value : value.substr(dot + 1);
  return last == u"Основная форма" || last == u"Форма выбора" || last == u"Форма для выбора";
}

bool model_knows_identifier(const ApplicationModel& model, const std::u16string& identifier) {
  for (const MetadataObject& object : model.objects) {
    if (object.id == identifier) return true;
    for (const MetadataParameter& attribute : object.attributes) {
      if (attribute.id == identifier) return true;
    }
  }
  for (const MetadataParameter& attribute : model.common_attributes) {
    if (attribute.id == identifier) return true;
  }
  for (const AccountingIdentity& identity : model.accounting.identities) {
    if (identity.id == identifier) return true;
  }
  return false;
}

const MetadataParameter* find_named_attribute(const std::vector<MetadataParameter>& attributes,
                                              const std::u16string& name) {
  for (const MetadataParameter& attribute : attributes) {
    if (attribute.name == name && !attribute.id.empty()) return &attribute;
  }
  return nullptr;
}

std::optional<LogicalFieldRef> standard_field_for_id(const std::u16string& text) {
  if (text == u"-2670") return LogicalFieldRef::named_field(u"Содержание");
  static const struct {
    const char16_t* id;
    int32_t number;
  } kStandardIds[] = {
      {u"-2568", 1}, {u"-2569", 2}, {u"-2570", 7}, {u"-2571", 8}, {u"-2572", 9},
  };
  for (const auto& entry : kStandardIds) {
    if (text == entry.id) return LogicalFieldRef::standard_field(entry.number);
  }
  return std::nullopt;
}

bool is_aggregate_root(const std::u16string& segment) {
  return segment == u"Справочник" || segment == u"Документ" || segment == u"Перечисление";
}

bool resolve_aggregate_target(const ApplicationModel& model, MetadataParameter& attribute) {
  if (attribute.type_code == u"B") attribute.reference_kind = u"catalog";
  const std::vector<std::u16string> segments = split_identity(attribute.aggregate_type);
  if (segments.size() != 2 || !is_aggregate_root(segments[0])) return true;
  std::u16string kind;
  std::u16string id;
  if (!resolve_type_designation(attribute.aggregate_type, model, &kind, &id)) return false;
  attribute.reference_kind = std::move(kind);
  attribute.reference_target = std::move(id);
  attribute.reference_resolved = true;
  return true;
}

}  // namespace

bool add_src_property(const std::u16string& key, const std::u16string& value,
                      const std::u16string& context, int32_t position,
                      const ApplicationModel& model, std::vector<AccountingParameter>& parameters) {
  AccountingParameter parameter;
  parameter.name = key == kMisspelledSubcontoCountKey ? kSubcontoCountKey : key;
  parameter.location = SrcLocation{context, position};
  const auto append = [&]() {
    parameters.push_back(std::move(parameter));
    return true;
  };
  if (value == u"Да" || value == u"Нет") {
    parameter.kind = AccountingParameterKind::flag;
    parameter.flag_value = value == u"Да";
    return append();
  }
  if (const std::optional<int64_t> number = parse_whole_int64(value)) {
    parameter.kind = AccountingParameterKind::number;
    parameter.int_value = *number;
    return append();
  }
  if (!is_reference_root(split_identity(value).front())) {
    parameter.kind = AccountingParameterKind::text;
    parameter.value = value;
    return append();
  }
  if (const std::optional<LogicalFieldRef> field = resolve_src_field_reference(value, model)) {
    parameter.kind = AccountingParameterKind::reference;
    parameter.reference_kind = u"field";
    parameter.display_value = field->name;
    return append();
  }
  std::u16string kind;
  std::u16string id;
  if (resolve_type_designation(value, model, &kind, &id)) {
    parameter.kind = AccountingParameterKind::reference;
    parameter.reference_kind = std::move(kind);
    parameter.display_value = std::move(id);
    return append();
  }
  if (names_a_form(value)) {
    parameter.kind = AccountingParameterKind::text;
    parameter.value = value;
    return append();
  }
  return false;
}

std::optional<field::LogicalFieldRef> resolve_src_field_reference(const std::u16string& text,
                                                                  const ApplicationModel& model) {
  if (std::optional<LogicalFieldRef> standard = standard_field_for_id(text)) return standard;
  if (is_src_metadata_id(text)) {
    if (!model_knows_identifier(model, text)) return std::nullopt;
    return LogicalFieldRef::attribute_field(text);
  }
  for (const AccountingIdentity& identity : model.accounting.identities) {
    if (identity.identity == text) return LogicalFieldRef::attribute_field(identity.id);
  }
  const std::vector<std::u16string> segments = split_identity(text);
  if (segments.size() == 3 && (segments[0] == u"Справочник" || segments[0] == u"Документ")) {
    const MetadataObject* object = model.find_object_folded(
        segments[0] == u"Справочник" ? u"catalog" : u"document", segments[1]);
    if (object == nullptr) return std::nullopt;
    const MetadataParameter* attribute = find_named_attribute(object->attributes, segments[2]);
    if (attribute == nullptr) return std::nullopt;
    return LogicalFieldRef::attribute_field(attribute->id);
  }
  if (segments.size() == 2 && segments[0] == u"ОбщийРеквизитДокумента") {
    const MetadataParameter* attribute = find_named_attribute(model.common_attributes, segments[1]);
    if (attribute == nullptr) return std::nullopt;
    return LogicalFieldRef::attribute_field(attribute->id);
  }
  return std::nullopt;
}

bool resolve_aggregate_targets(ApplicationModel* model) {
  if (model == nullptr) return false;
  for (MetadataObject& object : model->objects) {
    for (MetadataParameter& attribute : object.attributes) {
      if (!resolve_aggregate_target(*model, attribute)) return false;
    }
  }
  for (MetadataParameter& attribute : model->common_attributes) {
    if (!resolve_aggregate_target(*model, attribute)) return false;
  }
  return true;
}

bool resolve_attribute_charts(const ApplicationModel& model,
                              std::vector<MetadataParameter>& attributes) {
  for (MetadataParameter& attribute : attributes) {
    if (attribute.type_code != u"Счет" && attribute.type_code != u"T" &&
        attribute.reference_kind != u"account") {
      continue;
    }
    const std::u16string& chart_name =
        attribute.reference_target.empty() ? attribute.type_code : attribute.reference_target;
    const ChartOfAccountsDefinition* chart = model.find_chart_of_accounts(chart_name);
    if (chart == nullptr || chart->id.empty()) return false;
    attribute.reference_kind = u"account";
    attribute.reference_target = chart->id;
    attribute.reference_resolved = true;
  }
  return true;
}

}  // namespace pelmora77::application
