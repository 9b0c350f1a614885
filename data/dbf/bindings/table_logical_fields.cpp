// Logical fields of a table's columns (see the header).
#include "data/dbf/bindings/table_logical_fields.h"

#include <map>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

namespace {

constexpr const char16_t* kDefaultCaption = u"Реквизит";

const application::MetadataParameter* find_parameter_in(
    const std::vector<application::MetadataParameter>& attributes, const std::u16string& id) {
  for (const application::MetadataParameter& attribute : attributes) {
    if (attribute.id == id) return &attribute;
  }
  return nullptr;
}

bool is_digits(const std::u16string& text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

std::u16string upper_ascii(const std::string& name) {
  std::u16string out;
  out.reserve(name.size());
  for (char c : name) {
    out.push_back(c >= 'a' && c <= 'z' ? static_cast<char16_t>(c - 'a' + 'A')
                                       : static_cast<char16_t>(static_cast<unsigned char>(c)));
  }
  return out;
}

// Upper-cased column name -> the one confirmed attribute binding of the object naming it, or
// null when two claim it.
std::map<std::u16string, const BindingEntry*> bound_columns(const BindingRegistry& bindings,
                                                            int32_t object_kind_code,
                                                            const std::u16string& identity) {
  std::map<std::u16string, const BindingEntry*> columns;
  for (size_t index : bindings.entries_of(object_kind_code, identity)) {
    const BindingEntry& entry = bindings.entries()[index];
    if (entry.field.kind != field::form::attribute || !entry.confirmed) continue;
    const auto [slot, inserted] = columns.emplace(to_upper_wide(entry.column), &entry);
    if (!inserted) slot->second = nullptr;
  }
  return columns;
}

}  // namespace

const application::MetadataParameter* find_column_attribute(
    const application::ApplicationModel& model, const std::u16string& object_kind_word,
    const std::u16string& object_identity, const std::u16string& attribute_identity) {
  if (!is_digits(attribute_identity)) return nullptr;
  if (const application::MetadataObject* object =
          model.find_object(object_kind_word, object_identity)) {
    if (const auto* found = find_parameter_in(object->attributes, attribute_identity)) return found;
  }
  if (object_kind_word == u"document" || object_kind_word == u"journal") {
    return find_parameter_in(model.common_attributes, attribute_identity);
  }
  if (object_kind_word == u"account" && model.find_chart_of_accounts(object_identity) != nullptr) {
    return find_parameter_in(model.accounting.account_attributes, attribute_identity);
  }
  return nullptr;
}

std::u16string decimal_suffix(const std::u16string& text, size_t position) {
  if (position >= text.size()) return {};
  std::u16string suffix = text.substr(position);
  return is_digits(suffix) ? suffix : std::u16string();
}

std::u16string attribute_storage_name(const application::MetadataParameter& attribute) {
  if (!attribute.alias.empty()) return attribute.alias;
  if (!attribute.title.empty()) return attribute.title;
  return attribute.name;
}

std::vector<TableLogicalField> describe_table_logical_fields(
    const std::vector<database::Field>& layout, int32_t object_kind_code,
    const std::u16string& object_identity, const application::ApplicationModel& model,
    const BindingRegistry& bindings) {
  const std::u16string kind_word =
      object_kind_code == object_kind::catalog ? u"catalog" : u"document";
  const auto columns = bound_columns(bindings, object_kind_code, object_identity);
  std::vector<TableLogicalField> result;
  result.reserve(layout.size());
  for (const database::Field& column : layout) {
    const std::u16string name = upper_ascii(column.name);
    if (const std::optional<int32_t> number = find_standard_field(name, object_kind_code)) {
      result.push_back(
          {field::LogicalFieldRef::standard_field(*number), standard_field_caption(*number)});
      continue;
    }
    if (const auto bound = columns.find(name); bound != columns.end() && bound->second != nullptr) {
      const BindingEntry& entry = *bound->second;
      const application::MetadataParameter* attribute =
          find_column_attribute(model, kind_word, object_identity, entry.field.name);
      std::u16string caption =
          attribute != nullptr ? attribute_storage_name(*attribute) : entry.name;
      if (caption.empty()) caption = kDefaultCaption;
      result.push_back({entry.field, std::move(caption)});
      continue;
    }
    if (object_kind_code != object_kind::journal || name.rfind(u"SP", 0) != 0) continue;
    const std::u16string identity = decimal_suffix(name, 2);
    if (identity.empty()) continue;
    if (const application::MetadataParameter* attribute =
            find_column_attribute(model, kind_word, object_identity, identity)) {
      result.push_back(
          {field::LogicalFieldRef::attribute_field(identity), attribute_storage_name(*attribute)});
    }
  }
  return result;
}

}  // namespace pelmora77::data
