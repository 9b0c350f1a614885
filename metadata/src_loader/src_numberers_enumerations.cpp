// The numberers file (a property tree of numberer nodes) and the enumerations file (read line by
// line; values nest under "Значения перечисления:").
#include <map>
#include <set>

#include "metadata/model/name_keys.h"
#include "metadata/src_loader/src_tree_files.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {
namespace {

bool apply_numberer_property(NumbererDefinition& numberer, const SrcPropertyNode& node) {
  const std::u16string& value = node.value;
  if (!node.children.empty()) return false;
  if (node.key == u"Комментарий") {
    numberer.comment = value;
  } else if (node.key == u"Синоним") {
    numberer.synonym = value;
  } else if (node.key == u"Периодичность") {
    static const std::set<std::u16string> periods = {u"За всё время", u"В пределах года",
                                                     u"В пределах квартала", u"В пределах месяца",
                                                     u"В пределах дня"};
    if (periods.count(value) == 0) return false;
    numberer.periodicity = value;
  } else if (node.key == u"Длина номера") {
    uint32_t length = 0;
    if (!parse_src_small_number(value, length)) return false;
    numberer.number_length = static_cast<int32_t>(length);
  } else if (node.key == u"Тип номера") {
    if (value != u"Текстовый" && value != u"Числовой") return false;
    numberer.is_text_number = value == u"Текстовый";
  } else if (node.key == u"Автонумерация") {
    return parse_src_yes_no(value, numberer.auto_numbering);
  } else if (node.key == u"Контроль уникальности") {
    return parse_src_yes_no(value, numberer.unique_check);
  } else {
    return false;
  }
  return true;
}

const std::u16string enumeration_prefix = u"Перечисление.";

bool has_prefix(const std::u16string& text, const std::u16string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Without the file: every declared enumeration and value, in key order.
bool declare_enumerations(const SrcIdentityIndex& index, const std::u16string& resource,
                          ApplicationModel& model) {
  for (const auto& [identity, id] : index) {
    const auto segments = split_identity(identity);
    if (segments.size() != 2 || segments[0] != u"Перечисление") continue;
    EnumerationDefinition enumeration;
    enumeration.id = id;
    enumeration.name = segments[1];
    enumeration.location = {resource, 0};
    model.enumerations.push_back(std::move(enumeration));
  }
  for (const auto& [identity, id] : index) {
    const auto segments = split_identity(identity);
    if (segments.size() != 3 || segments[0] != u"Перечисление") continue;
    EnumerationDefinition* owner = nullptr;
    for (auto& enumeration : model.enumerations) {
      if (enumeration.name == segments[1]) {
        owner = &enumeration;
        break;
      }
    }
    if (owner == nullptr) return false;
    EnumerationValue value;
    value.id = id;
    value.name = segments[2];
    value.location = {resource, 0};
    owner->values.push_back(std::move(value));
  }
  return !model.enumerations.empty();
}

template <typename Record>
void apply_description_key(Record& record, const std::u16string& key, const std::u16string& value) {
  if (key == u"Синоним") {
    record.synonym = value;
  } else if (key == u"Комментарий") {
    record.comment = value;
  } else if (key == u"Представление") {
    record.presentation = value;
  }
}

}  // namespace

bool read_src_numberers(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                        ApplicationModel* model) {
  if (model == nullptr) return false;
  static const std::u16string prefix = u"Нумератор.";
  std::map<std::u16string, std::u16string> declared;
  for (const auto& [identity, id] : index) {
    if (has_prefix(identity, prefix) &&
        identity.find(u'.', prefix.size()) == std::u16string::npos) {
      declared[identity.substr(prefix.size())] = id;
    }
  }
  if (declared.empty()) {
    model->numberers_read = true;
    return true;
  }
  std::u16string text;
  std::u16string resource;
  if (!source::read_src_resource(tree, u"Нумераторы/Нумераторы.mdp", &text, &resource) ||
      trim_src_text(text).empty()) {
    return false;
  }
  SrcPropertyNode root;
  if (!parse_src_property_tree(text, &root, BareLines::refused) || root.children.size() != 1 ||
      root.children[0].key != u"Нумераторы") {
    return false;
  }
  std::set<std::u16string> described;
  for (const auto& node : root.children[0].children) {
    const auto entry = declared.find(node.key);
    if (entry == declared.end() || !described.insert(node.key).second) return false;
    NumbererDefinition numberer;
    numberer.id = entry->second;
    numberer.name = node.key;
    numberer.periodicity = u"За всё время";
    numberer.number_length = 5;
    numberer.location = {resource, node.position};
    for (const auto& property : node.children) {
      if (!apply_numberer_property(numberer, property)) return false;
    }
    model->numberers.push_back(std::move(numberer));
  }
  model->numberers_read = described.size() == declared.size();
  return model->numberers_read;
}

bool read_src_enumerations(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                           ApplicationModel* model) {
  if (model == nullptr) return false;
  bool any = false;
  for (const auto& entry : index) any |= has_prefix(entry.first, enumeration_prefix);
  if (!any) return true;
  std::u16string text;
  std::u16string resource = u"Перечисления/Перечисления.mdp";
  if (!source::read_src_resource(tree, u"Перечисления/Перечисления.mdp", &text, &resource) ||
      trim_src_text(text).empty()) {
    return declare_enumerations(index, resource, *model);
  }
  EnumerationDefinition* current = nullptr;
  EnumerationValue* value = nullptr;
  bool value_list = false;
  for (const auto& line : split_src_lines(text)) {
    const std::u16string& content = line.content;
    const bool header = content.size() >= 2 && content.back() == u':';
    const std::u16string name =
        header ? trim_src_text(content.substr(0, content.size() - 1)) : std::u16string();
    if (line.tabs == 1 && header) {
      const auto entry = index.find(enumeration_prefix + name);
      if (entry == index.end()) return false;
      EnumerationDefinition enumeration;
      enumeration.id = entry->second;
      enumeration.name = name;
      enumeration.location = {resource, line.position};
      model->enumerations.push_back(std::move(enumeration));
      current = &model->enumerations.back();
      value = nullptr;
      value_list = false;
      continue;
    }
    if (current != nullptr && line.tabs == 2 && content == u"Значения перечисления:") {
      value_list = true;
      continue;
    }
    if (value_list && line.tabs == 3 && header) {
      const auto entry = index.find(enumeration_prefix + current->name + u"." + name);
      if (entry == index.end()) return false;
      EnumerationValue item;
      item.id = entry->second;
      item.name = name;
      item.location = {resource, line.position};
      current->values.push_back(std::move(item));
      value = &current->values.back();
      continue;
    }
    const size_t colon = content.find(u':');
    if (colon == std::u16string::npos) continue;
    const std::u16string key = trim_src_text(content.substr(0, colon));
    const std::u16string text_value = decode_src_value(content.substr(colon + 1));
    if (value != nullptr && line.tabs >= 4) {
      apply_description_key(*value, key, text_value);
    } else if (current != nullptr && !value_list && line.tabs > 1) {
      apply_description_key(*current, key, text_value);
    }
  }
  return !model->enumerations.empty();
}

}  // namespace pelmora77::application
