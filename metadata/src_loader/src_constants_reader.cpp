// The constants file: a strict layout of constant blocks with their properties and an optional
// migration block each; every declared constant must be described exactly once.
#include <map>

#include "metadata/model/name_keys.h"
#include "metadata/src_loader/src_tree_files.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {
namespace {

const std::u16string constant_prefix = u"Константа.";

// Reading state of the constants file.
struct ConstantsState {
  bool header = false;
  int32_t depth = 0;
  ConstantDefinition* current = nullptr;
  bool migration_pending = false;
  bool migration_opened = false;
  bool in_migration = false;
  bool area_set = false;
};

bool apply_constant_property(ConstantDefinition& constant, const std::u16string& key,
                             const std::u16string& value, ConstantsState& state) {
  const auto yes_no = [&](bool& target) { return parse_src_yes_no(value, target); };
  const auto number = [&](int32_t& target) {
    uint32_t parsed = 0;
    if (!parse_src_small_number(value, parsed)) return false;
    target = static_cast<int32_t>(parsed);
    return true;
  };
  if (key == u"Синоним") {
    constant.synonym = value;
  } else if (key == u"Комментарий") {
    constant.comment = value;
  } else if (key == u"Тип") {
    constant.type_code = type_letter_for_word(value);
  } else if (key == u"Агрегатный тип") {
    constant.aggregate_type = value;
  } else if (key == u"Периодическая") {
    return yes_no(constant.periodic);
  } else if (key == u"Неотрицательный") {
    return yes_no(constant.non_negative);
  } else if (key == u"Разделять триады") {
    return yes_no(constant.digit_grouping);
  } else if (key == u"Длина") {
    return number(constant.length);
  } else if (key == u"Точность") {
    return number(constant.precision);
  } else if (key == u"Параметры миграции") {
    if (!value.empty() || state.migration_opened || state.migration_pending) return false;
    state.migration_pending = true;
  } else {
    return false;
  }
  return true;
}

bool read_constant_line(const SrcTextLine& line, const std::u16string& resource,
                        const std::map<std::u16string, std::u16string>& declared,
                        std::map<std::u16string, bool>& described, ApplicationModel& model,
                        ConstantsState& state) {
  const std::u16string& content = line.content;
  if (!state.header) {
    state.header = content == u"Константы:" && line.tabs == 0;
    return state.header;
  }
  if (content == u"{") {
    if (state.depth >= 3) return false;
    if (state.depth == 2) {
      if (!state.migration_pending) return false;
      state.migration_pending = false;
      state.migration_opened = true;
      state.in_migration = true;
    }
    ++state.depth;
    return true;
  }
  if (content == u"}") {
    switch (state.depth) {
      case 0:
        return false;
      case 3:
        if (!state.in_migration || !state.area_set) return false;
        state.in_migration = false;
        break;
      case 2:
        if (state.migration_pending) return false;
        state.current = nullptr;
        state.area_set = false;
        break;
      default:
        break;
    }
    --state.depth;
    return true;
  }
  const size_t colon = content.find(u':');
  if (state.depth == 1) {
    if (line.tabs != 1 || content.size() < 2 || content.back() != u':') return false;
    const std::u16string name = trim_src_text(content.substr(0, content.size() - 1));
    const auto entry = declared.find(name);
    if (entry == declared.end() || described[name]) return false;
    described[name] = true;
    ConstantDefinition constant;
    constant.id = entry->second;
    constant.name = name;
    constant.presentation = name;
    constant.location = {resource, line.position};
    model.constants.push_back(std::move(constant));
    state.current = &model.constants.back();
    state.migration_opened = false;
    state.migration_pending = false;
    return true;
  }
  if (colon == std::u16string::npos || state.current == nullptr) return false;
  const std::u16string key = trim_src_text(content.substr(0, colon));
  const std::u16string value = decode_src_value(content.substr(colon + 1));
  if (state.depth == 2 && line.tabs == 2) {
    return apply_constant_property(*state.current, key, value, state);
  }
  if (state.depth == 3 && line.tabs == 3 && state.in_migration && !state.area_set &&
      key == u"Область распространения" && !value.empty()) {
    state.current->distribution_area = value;
    state.area_set = true;
    return true;
  }
  return false;
}

// Reference kind and target from the type code or the aggregate type; false for a type that
// names an object the model lacks.
bool resolve_constant_reference(const ApplicationModel& model, ConstantDefinition& constant) {
  if (constant.type_code == u"B") constant.reference_kind = u"catalog";
  const std::u16string& type = constant.aggregate_type;
  if (is_src_metadata_id(type)) {
    for (const auto& object : model.objects) {
      if (object.id == type && (object.kind == u"catalog" || object.kind == u"document")) {
        constant.reference_kind = object.kind;
        constant.reference_target = type;
        constant.reference_resolved = true;
        return true;
      }
    }
    for (const auto& enumeration : model.enumerations) {
      if (enumeration.id == type) {
        constant.reference_kind = u"enumeration";
        constant.reference_target = type;
        constant.reference_resolved = true;
        return true;
      }
    }
    return false;
  }
  const auto segments = split_identity(type);
  if (segments.size() == 2 && segments[0] == u"Справочник") {
    const MetadataObject* catalog = model.find_object_folded(u"catalog", segments[1]);
    if (catalog == nullptr) return false;
    constant.reference_kind = u"catalog";
    constant.reference_target = catalog->id;
    constant.reference_resolved = true;
  } else if (segments.size() == 2 && segments[0] == u"Перечисление") {
    const EnumerationDefinition* enumeration = model.find_enumeration(segments[1]);
    if (enumeration == nullptr) return false;
    constant.reference_kind = u"enumeration";
    constant.reference_target = enumeration->id;
    constant.reference_resolved = true;
  } else if (segments.size() >= 3 && segments[0] == u"Бухгалтерия" &&
             segments[1] == u"ПланСчетов") {
    constant.reference_kind = u"account";
    constant.reference_target = segments.back();
    constant.reference_resolved = false;
  }
  return true;
}

}  // namespace

bool read_src_constants(source::SrcWorkspace& tree, const SrcIdentityIndex& index,
                        ApplicationModel* model) {
  if (model == nullptr) return false;
  std::map<std::u16string, std::u16string> declared;
  for (const auto& [identity, id] : index) {
    if (identity.compare(0, constant_prefix.size(), constant_prefix) == 0) {
      declared[identity.substr(constant_prefix.size())] = id;
    }
  }
  std::u16string text;
  std::u16string resource = u"Константы/Константы.mdp";
  if (!source::read_src_resource(tree, u"Константы/Константы.mdp", &text, &resource)) {
    text.clear();
  }
  if (trim_src_text(text).empty()) {
    for (const auto& [name, id] : declared) {
      ConstantDefinition constant;
      constant.id = id;
      constant.name = name;
      constant.presentation = name;
      constant.location = {resource, 0};
      model->constants.push_back(std::move(constant));
    }
    model->constants_loaded = true;
    return true;
  }
  // Definitions are appended while reading; reserve so that the current pointer stays put.
  model->constants.reserve(model->constants.size() + declared.size() + 1);
  std::map<std::u16string, bool> described;
  ConstantsState state;
  const size_t first = model->constants.size();
  for (const auto& line : split_src_lines(text)) {
    if (line.content.empty()) continue;
    if (!read_constant_line(line, resource, declared, described, *model, state)) return false;
  }
  if (!state.header || state.depth != 0 || described.size() != declared.size()) return false;
  for (size_t i = first; i < model->constants.size(); ++i) {
    ConstantDefinition& constant = model->constants[i];
    constant.presentation = constant.synonym.empty() ? constant.name : constant.synonym;
    if (!resolve_constant_reference(*model, constant)) return false;
  }
  model->constants_loaded = true;
  return true;
}

}  // namespace pelmora77::application
