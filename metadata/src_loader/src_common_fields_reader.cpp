// Common document fields, document selection criteria, and the attribute and presentation field
// nodes of the accounting structure: all read as property trees.
#include <set>

#include "metadata/model/field_references.h"
#include "metadata/model/name_keys.h"
#include "metadata/src_loader/src_tree_files.h"
#include "metadata/src_model/src_property_values.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {
namespace {

const std::u16string common_fields_path = u"ОбщиеПоляДокументов/ОбщиеПоляДокументов.mdp";
const std::u16string selection_path = u"ГрафыОтбораДокументов/ГрафыОтбораДокументов.mdp";

void default_untyped(std::vector<MetadataParameter>& attributes) {
  for (auto& attribute : attributes) {
    if (attribute.type_code.empty() && attribute.aggregate_type.empty()) {
      attribute.type_code = u"U";
    }
  }
}

bool parse_number_into(const std::u16string& value, int32_t& target) {
  uint32_t number = 0;
  if (!parse_src_small_number(value, number)) return false;
  target = static_cast<int32_t>(number);
  return true;
}

// False only for a flag written other than "Да"/"Нет".
bool apply_common_field_property(MetadataParameter& attribute, const SrcPropertyNode& node) {
  const std::u16string& value = node.value;
  if (node.key == u"Тип") {
    attribute.type_code = type_letter_for_word(value);
  } else if (node.key == u"Агрегатный тип") {
    attribute.aggregate_type = value;
  } else if (node.key == u"Синоним") {
    attribute.synonym = value;
    attribute.title = value;
  } else if (node.key == u"Комментарий") {
    attribute.comment = value;
  } else if (node.key == u"Длина") {
    parse_number_into(value, attribute.length);
  } else if (node.key == u"Точность") {
    parse_number_into(value, attribute.precision);
  } else if (node.key == u"Отбор") {
    return parse_src_yes_no(value, attribute.selection);
  } else if (node.key == u"Неотрицательный") {
    return parse_src_yes_no(value, attribute.non_negative);
  } else if (node.key == u"Разделять триады") {
    return parse_src_yes_no(value, attribute.digit_grouping);
  }
  return true;
}

bool read_criterion(const SrcPropertyNode& node, const SrcIdentityIndex& index,
                    const std::u16string& resource, SelectionCriterionDefinition& criterion) {
  bool links = false;
  for (const auto& child : node.children) {
    if (child.key == u"Ссылки" && child.value.empty()) {
      if (links) return false;
      links = true;
      std::set<std::u16string> seen;
      for (const auto& reference : child.children) {
        if (reference.key.empty() || !reference.children.empty() || reference.value != u"1" ||
            !seen.insert(reference.key).second) {
          return false;
        }
        const auto entry = index.find(reference.key);
        if (entry == index.end()) return false;
        criterion.references.push_back(
            {reference.key, entry->second, {resource, reference.position}});
      }
      continue;
    }
    if (!child.children.empty()) return false;
    if (child.key == u"Комментарий") {
      criterion.comment = child.value;
    } else if (child.key == u"Синоним") {
      criterion.synonym = child.value;
    } else if (child.key == u"Тип") {
      criterion.type = type_letter_for_word(child.value);
    } else if (child.key == u"Агрегатный тип") {
      criterion.aggregate_type = child.value;
    } else if (child.key == u"Отбор пустых значений") {
      if (!child.value.empty() && child.value != u"Да" && child.value != u"Нет") return false;
      criterion.filter_empty_values = child.value == u"Да";
    } else {
      return false;
    }
  }
  return links;
}

}  // namespace

bool read_src_common_document_fields(source::SrcWorkspace& tree, ApplicationModel* model) {
  if (model == nullptr) return false;
  if (model->common_attributes.empty()) return true;
  std::u16string text;
  std::u16string resource;
  if (!source::read_src_resource(tree, common_fields_path, &text, &resource) ||
      trim_src_text(text).empty()) {
    default_untyped(model->common_attributes);
    model->add_diagnostic(
        u"src-common-document-fields-unavailable",
        u"Общие реквизиты документов объявлены без описания; используются доступные identity.",
        {common_fields_path, 0});
    return true;
  }
  SrcPropertyNode root;
  if (!parse_src_property_tree(text, &root, BareLines::refused) || root.children.size() != 1 ||
      root.children[0].key != u"Общие поля документов") {
    default_untyped(model->common_attributes);
    model->add_diagnostic(
        u"src-common-document-fields-partial",
        u"Описание общих реквизитов документов не распознано; используются доступные identity.",
        {resource, 0});
    return true;
  }
  for (const auto& node : root.children[0].children) {
    MetadataParameter* attribute = nullptr;
    for (auto& candidate : model->common_attributes) {
      if (candidate.name == node.key) {
        attribute = &candidate;
        break;
      }
    }
    if (attribute == nullptr) continue;
    attribute->location = {resource, node.position};
    for (const auto& property : node.children) {
      if (!apply_common_field_property(*attribute, property)) return false;
    }
  }
  default_untyped(model->common_attributes);
  return true;
}

bool read_src_selection_criteria(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                                 ApplicationModel* model) {
  if (model == nullptr) return false;
  static const std::u16string prefix = u"ГрафаОтбора.";
  std::map<std::u16string, std::u16string> declared;
  for (const auto& [identity, id] : index) {
    if (identity.compare(0, prefix.size(), prefix) != 0) continue;
    const std::u16string name = identity.substr(prefix.size());
    if (name.empty() || name.find(u'.') != std::u16string::npos) return false;
    declared[name] = id;
  }
  if (declared.empty()) {
    model->links_read = true;
    return true;
  }
  std::u16string text;
  std::u16string resource;
  if (!source::read_src_resource(tree, selection_path, &text, &resource) ||
      trim_src_text(text).empty()) {
    model->add_diagnostic(u"src-selection-graphs-unavailable",
                          u"Графы отбора объявлены без описания; доступ к их ссылкам недоступен.",
                          {resource.empty() ? selection_path : resource, 0});
    return true;
  }
  SrcPropertyNode root;
  if (!parse_src_property_tree(text, &root, BareLines::allowed) || root.children.size() != 1 ||
      root.children[0].key != u"Графы отбора") {
    return false;
  }
  std::set<std::u16string> described;
  for (const auto& node : root.children[0].children) {
    const auto entry = declared.find(node.key);
    if (entry == declared.end() || !described.insert(node.key).second) return false;
    SelectionCriterionDefinition criterion;
    criterion.id = entry->second;
    criterion.name = node.key;
    criterion.location = {resource, node.position};
    if (!read_criterion(node, index, resource, criterion)) return false;
    model->selection_criteria.push_back(std::move(criterion));
  }
  model->links_read = described.size() == declared.size();
  return model->links_read;
}

bool read_accounting_attribute_node(const SrcPropertyNode& node, const std::u16string& resource,
                                    const ApplicationModel& model, MetadataParameter* attribute,
                                    int32_t accounting_class) {
  if (attribute == nullptr) return false;
  attribute->name = node.key;
  attribute->alias = node.key;
  attribute->location = {resource, node.position};
  if (const AccountingIdentity* identity =
          find_accounting_identity(model, accounting_class, node.key, {})) {
    attribute->id = identity->id;
  } else {
    if (accounting_class == 2) return false;
    for (const auto& candidate : model.accounting.identities) {
      if (candidate.identity == u"Бухгалтерия." + node.key) {
        attribute->id = candidate.id;
        break;
      }
    }
  }
  static const std::map<std::u16string, bool MetadataParameter::*> flags = {
      {u"Отбор", &MetadataParameter::selection},
      {u"Разделять триады", &MetadataParameter::digit_grouping},
      {u"Неотрицательный", &MetadataParameter::non_negative},
      {u"Периодический", &MetadataParameter::periodic},
      {u"Изменение истории документами", &MetadataParameter::history_by_documents},
      {u"Ручное изменение истории", &MetadataParameter::manual_history_change},
  };
  for (const auto& child : node.children) {
    if (child.key == u"Синоним") {
      attribute->synonym = child.value;
    } else if (child.key == u"Комментарий") {
      attribute->comment = child.value;
    } else if (child.key == u"Тип") {
      attribute->type_code = child.value;
    } else if (child.key == u"Агрегатный тип") {
      attribute->aggregate_type = child.value;
    } else if (child.key == u"Длина") {
      if (!parse_number_into(child.value, attribute->length)) return false;
    } else if (child.key == u"Точность") {
      if (!parse_number_into(child.value, attribute->precision)) return false;
    } else if (const auto flag = flags.find(child.key); flag != flags.end()) {
      if (!parse_src_yes_no(child.value, (*attribute).*(flag->second))) return false;
    } else {
      return false;
    }
  }
  if (attribute->type_code == u"B") attribute->reference_kind = u"catalog";
  if (!attribute->aggregate_type.empty()) {
    std::u16string kind;
    std::u16string id;
    if (!resolve_type_designation(attribute->aggregate_type, model, &kind, &id)) return false;
    attribute->reference_kind = kind;
    attribute->reference_target = id;
    attribute->reference_resolved = true;
  }
  return !attribute->type_code.empty();
}

bool read_presentation_fields_node(const SrcPropertyNode& node, const std::u16string& resource,
                                   const ApplicationModel& model,
                                   std::vector<AccountingFieldBinding>* fields) {
  if (fields == nullptr || !node.value.empty()) return false;
  for (const auto& child : node.children) {
    if (child.key != u"Представление" || !child.value.empty()) return false;
    std::optional<std::u16string> field;
    AccountingFieldBinding binding;
    for (const auto& property : child.children) {
      if (!property.children.empty()) return false;
      if (property.key == u"Поле") {
        if (field.has_value()) return false;
        field = property.value;
      } else if (property.key == u"Заголовок") {
        binding.title = property.value;
      } else if (property.key == u"С новой строки") {
        bool new_line = false;
        if (!parse_src_yes_no(property.value, new_line)) return false;
        binding.new_line = new_line ? 1 : 0;
      } else {
        return false;
      }
    }
    if (!field.has_value()) return false;
    auto reference = resolve_src_field_reference(*field, model);
    if (!reference.has_value()) return false;
    binding.field_ref = std::move(*reference);
    binding.location = {resource, child.position};
    fields->push_back(std::move(binding));
  }
  return true;
}

}  // namespace pelmora77::application
