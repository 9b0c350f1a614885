// Reading an object's structure file line by line with a brace counter of its own: properties of
// the object at one tab, attribute sections and basis sections as nested blocks.
#include "metadata/src_loader/object_structure_reader.h"

#include <functional>
#include <set>

#include "metadata/model/form_designations.h"
#include "metadata/model/name_keys.h"
#include "metadata/src_model/src_property_tree.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {
namespace {

// The state of one read: where the blocks that matter opened (0 = not open) and what is pending.
struct StructureReadState {
  int32_t counter = 0;
  int32_t section_level = 0;
  bool section_table_part = false;
  bool section_pending = false;
  bool pending_table_part = false;
  int32_t basis_level = 0;
  bool basis_pending = false;
  bool basis_seen = false;
  int32_t links_level = 0;
  bool links_pending = false;
  bool links_seen = false;
  MetadataParameter* current = nullptr;
  std::set<std::u16string> described;
  bool bad = false;
};

bool set_yes_no(const std::u16string& value, bool& target, StructureReadState& state) {
  if (!parse_src_yes_no(value, target)) state.bad = true;
  return true;
}

void set_number(const std::u16string& value, int32_t& target, StructureReadState& state) {
  uint32_t number = 0;
  if (!parse_src_small_number(value, number)) {
    state.bad = true;
    return;
  }
  target = static_cast<int32_t>(number);
}

// Value -> code of a property that accepts only the listed words.
bool set_choice(const std::u16string& value,
                std::initializer_list<std::pair<const char16_t*, int32_t>> choices, int32_t& target,
                StructureReadState& state) {
  for (const auto& [word, code] : choices) {
    if (value == word) {
      target = code;
      return true;
    }
  }
  state.bad = true;
  return false;
}

void set_numberer(const SrcIdentityIndex& index, MetadataObject& object,
                  const std::u16string& value, StructureReadState& state) {
  object.numberer_declared = true;
  if (value.empty()) {
    object.numberer_id.clear();
    object.numberer_name.clear();
    object.numberer_resolved = false;
    return;
  }
  const auto segments = split_identity(value);
  const auto entry = index.find(value);
  if (segments.size() != 2 || segments[0] != u"Нумератор" || entry == index.end()) {
    state.bad = true;
    return;
  }
  object.numberer_id = entry->second;
  object.numberer_name = segments[1];
  object.numberer_resolved = true;
}

void set_owner(const SrcIdentityIndex& index, MetadataObject& object, const std::u16string& value,
               StructureReadState& state) {
  const auto segments = split_identity(value);
  const auto entry = index.find(value);
  if (segments.size() != 2 || kind_from_russian_word(segments[0]) != u"catalog" ||
      entry == index.end()) {
    state.bad = true;
    return;
  }
  object.owner_kind = u"catalog";
  object.owner_id = entry->second;
  object.owner_name = segments[1];
}

void set_form(MetadataObject& object, FormRole role, const std::u16string& value,
              const SrcLocation& location) {
  set_form_designation(object.form_designations, role, value, location);
  apply_form_designations(object);
}

// One "key: value" line at one tab; keys of other kinds and unknown keys are ignored.
void apply_object_property(const SrcIdentityIndex& index, MetadataObject& object,
                           const std::u16string& key, const std::u16string& value,
                           const SrcLocation& location, StructureReadState& state) {
  const bool catalog = object.kind == u"catalog";
  const bool document = object.kind == u"document";
  const bool journal = object.kind == u"journal";
  if (key == u"Синоним") {
    object.synonym = value;
  } else if (key == u"Комментарий") {
    object.comment = value;
  } else if (key == u"Количество уровней") {
    set_number(value, object.level_count, state);
    object.hierarchical = object.level_count > 1;
  } else if (key == u"Разрешить проведение") {
    set_yes_no(value, object.posting_allowed, state);
  } else if (key == u"Основное представление") {
    object.main_presentation_text = value;
    if (value.find(u"кода") != std::u16string::npos) {
      object.presentation_field = u"CODE";
    } else if (value.find(u"наименования") != std::u16string::npos) {
      object.presentation_field = u"DESCR";
    } else {
      object.presentation_field.clear();
    }
  } else if (key == u"Основная форма" && (catalog || journal)) {
    set_form(object, FormRole::main, value, location);
  } else if ((key == u"Форма для выбора" && catalog) || (key == u"Форма выбора" && journal)) {
    set_form(object, FormRole::choice, value, location);
  } else if (document) {
    if (key == u"Длина номера") {
      set_number(value, object.number_length, state);
    } else if (key == u"Тип номера") {
      int32_t text = 0;
      if (set_choice(value, {{u"Текстовый", 1}, {u"Числовой", 0}}, text, state)) {
        object.number_is_text = text == 1;
      }
    } else if (key == u"Периодичность") {
      set_choice(value,
                 {{u"По всем данного вида", 0},
                  {u"За всё время", 0},
                  {u"Непериодический", 0},
                  {u"Во всех пределах", 0},
                  {u"В пределах года", 1},
                  {u"В пределах квартала", 2},
                  {u"В пределах месяца", 3},
                  {u"В пределах дня", 4}},
                 object.number_periodicity, state);
    } else if (key == u"Автоматическая нумерация") {
      set_yes_no(value, object.auto_numbering, state);
    } else if (key == u"Контроль уникальности номеров") {
      set_yes_no(value, object.unique_number_control, state);
    } else if (key == u"Автонумерация строк") {
      set_yes_no(value, object.auto_line_numbering, state);
    } else if (key == u"Автоудаление движений") {
      set_yes_no(value, object.auto_delete_movements, state);
    } else if (key == u"Редактировать операцию") {
      set_yes_no(value, object.operation_editable, state);
    } else if (key == u"Нумератор") {
      set_numberer(index, object, value, state);
    } else if (key == u"Основание для любого") {
      set_yes_no(value, object.basis_for_any, state);
      object.basis_for_any_location = location;
    } else if (key == u"Оперативный учет" || key == u"Оперативный учёт") {
      set_yes_no(value, object.operational_accounting, state);
    } else if (key == u"Расчет" || key == u"Расчёт") {
      set_yes_no(value, object.calculation, state);
    } else if (key == u"Бухгалтерский учет" || key == u"Бухгалтерский учёт") {
      set_yes_no(value, object.bookkeeping, state);
    } else if (key == u"Создавать операцию") {
      int32_t mode = 0;
      if (set_choice(value, {{u"Всегда", 1}, {u"Выборочно", 2}, {u"Только при проведении", 3}},
                     mode, state)) {
        object.operation_creation_mode = static_cast<uint8_t>(mode);
      }
    } else if (key == u"Является основанием для" || key == u"Ввод на основании") {
      if (!value.empty() || state.basis_seen) state.bad = true;
      state.basis_seen = true;
      state.basis_pending = true;
    }
  } else if (catalog) {
    if (key == u"Длина кода") {
      set_number(value, object.code_length, state);
    } else if (key == u"Длина наименования") {
      set_number(value, object.description_length, state);
    } else if (key == u"Тип кода") {
      int32_t text = 0;
      if (set_choice(value, {{u"Текстовый", 1}, {u"Числовой", 0}}, text, state)) {
        object.code_is_text = text == 1;
      }
    } else if (key == u"Способ редактирования") {
      set_choice(value, {{u"В списке", 0}, {u"В диалоге", 1}, {u"Обоими способами", 2}},
                 object.edit_mode, state);
    } else if (key == u"Одна форма для элемента и группы") {
      set_yes_no(value, object.one_form_for_item_and_group, state);
    } else if (key == u"Уникальность кодов") {
      set_yes_no(value, object.unique_codes, state);
    } else if (key == u"Группы сверху") {
      set_yes_no(value, object.groups_on_top, state);
    } else if (key == u"Автонумерация" || key == u"Атонумерация") {
      set_yes_no(value, object.catalog_auto_numbering, state);
    } else if (key == u"Серии кодов") {
      int32_t series = 0;
      if (set_choice(value,
                     {{u"Во всем справочнике", 0},
                      {u"Во всём справочнике", 0},
                      {u"В пределах подчинения", 1}},
                     series, state)) {
        object.code_series = series == 1;
      }
    } else if (key == u"Владелец") {
      set_owner(index, object, value, state);
    }
  }
  if (key == u"Атрибуты" || key == u"Поля" || key == u"Атрибуты шапки" ||
      (key == u"Поля журнала" && journal)) {
    state.section_pending = true;
    state.pending_table_part = false;
  } else if (key == u"Атрибуты табличной части") {
    state.section_pending = true;
    state.pending_table_part = true;
  }
}

void apply_attribute_property(MetadataParameter& attribute, const std::u16string& key,
                              const std::u16string& value, StructureReadState& state) {
  static const std::map<std::u16string, bool MetadataParameter::*> flags = {
      {u"Периодический", &MetadataParameter::periodic},
      {u"Сортировка", &MetadataParameter::sorting},
      {u"Отбор", &MetadataParameter::selection},
      {u"Неотрицательный", &MetadataParameter::non_negative},
      {u"Разделять триады", &MetadataParameter::digit_grouping},
      {u"Для элемента", &MetadataParameter::for_item},
      {u"Для группы", &MetadataParameter::for_group},
      {u"Итог по колонке", &MetadataParameter::column_total},
      {u"Ручное изменение истории", &MetadataParameter::manual_history_change},
      {u"Изменение истории документами", &MetadataParameter::history_by_documents},
  };
  if (key == u"Тип") {
    attribute.type_code = type_letter_for_word(value);
  } else if (key == u"Длина") {
    set_number(value, attribute.length, state);
  } else if (key == u"Точность") {
    set_number(value, attribute.precision, state);
  } else if (key == u"Синоним") {
    attribute.synonym = value;
    attribute.title = value;
  } else if (key == u"Комментарий") {
    attribute.comment = value;
  } else if (key == u"Агрегатный тип") {
    attribute.aggregate_type = value;
  } else if (const auto flag = flags.find(key); flag != flags.end()) {
    set_yes_no(value, attribute.*(flag->second), state);
  }
}

void default_untyped_attributes(MetadataObject& object) {
  for (auto& attribute : object.attributes) {
    if (attribute.type_code.empty() && attribute.aggregate_type.empty()) {
      attribute.type_code = u"U";
    }
  }
}

void apply_defaults(MetadataObject& object) {
  if (object.kind == u"document") {
    object.number_length = 5;
    object.operation_creation_mode = 1;
    object.traits_read = true;
  } else if (object.kind == u"catalog") {
    object.catalog_auto_numbering = true;
    object.code_length = 0;
    object.code_series = true;
    object.main_presentation_text = u"В виде наименования";
    object.presentation_field = u"DESCR";
  }
}

void split_key_value(const std::u16string& content, std::u16string& key, std::u16string& value) {
  const size_t colon = content.find(u':');
  key = trim_src_text(content.substr(0, colon));
  value = decode_src_value(content.substr(colon + 1));
}

void read_line(const SrcIdentityIndex& index, MetadataObject& object, const SrcTextLine& line,
               const std::u16string& resource, StructureReadState& state) {
  const std::u16string& content = line.content;
  if (content == u"{") {
    ++state.counter;
    if (state.links_pending) {
      state.links_level = state.counter;
      state.links_pending = false;
    } else if (state.basis_pending) {
      state.basis_level = state.counter;
      state.basis_pending = false;
    } else if (state.section_pending) {
      state.section_level = state.counter;
      state.section_table_part = state.pending_table_part;
      state.section_pending = false;
      state.current = nullptr;
    }
    return;
  }
  if (content == u"}") {
    if (state.section_level > 0) {
      if (state.counter == state.section_level + 1) state.current = nullptr;
      if (state.counter == state.section_level) {
        state.section_level = 0;
        state.current = nullptr;
      }
    }
    if (state.links_level > 0 && state.links_level == state.counter) state.links_level = 0;
    if (state.basis_level > 0 && state.basis_level == state.counter) state.basis_level = 0;
    if (state.counter > 0) --state.counter;
    return;
  }
  const bool has_colon = content.find(u':') != std::u16string::npos;
  const SrcLocation location{resource, line.position};
  if (line.tabs == 1 && has_colon) {
    std::u16string key;
    std::u16string value;
    split_key_value(content, key, value);
    apply_object_property(index, object, key, value, location, state);
    return;
  }
  const bool document = object.kind == u"document";
  if (document && state.basis_level > 0 && line.tabs == state.basis_level &&
      state.counter == state.basis_level) {
    if (content == u"Ссылки:") {
      if (state.links_seen) state.bad = true;
      state.links_seen = true;
      state.links_pending = true;
    }
    return;
  }
  if (document && state.links_level > 0 && line.tabs == state.links_level &&
      state.counter == state.links_level && !has_colon) {
    const auto segments = split_identity(content);
    const auto entry = index.find(content);
    if (segments.size() != 2 || segments[0] != u"Документ" || entry == index.end()) {
      state.bad = true;
      return;
    }
    for (const auto& link : object.basis_links) {
      if (link.target_identity == entry->second) {
        state.bad = true;
        return;
      }
    }
    object.basis_links.push_back({content, entry->second, location});
    return;
  }
  if (state.section_level > 0 && line.tabs == state.section_level &&
      state.counter == state.section_level && content.size() >= 2 && content.back() == u':') {
    const std::u16string name = trim_src_text(content.substr(0, content.size() - 1));
    if (!state.described.insert(name).second) state.bad = true;
    state.current = nullptr;
    for (auto& attribute : object.attributes) {
      if (attribute.name == name) {
        state.current = &attribute;
        attribute.table_part = state.section_table_part;
        break;
      }
    }
    return;
  }
  if (state.current != nullptr && has_colon && line.tabs == state.section_level + 1 &&
      state.counter == state.section_level + 1) {
    std::u16string key;
    std::u16string value;
    split_key_value(content, key, value);
    apply_attribute_property(*state.current, key, value, state);
  }
}

}  // namespace

bool read_object_structure(const SrcIdentityIndex& index, source::SrcWorkspace& tree,
                           MetadataObject& object, bool strict,
                           std::optional<std::u16string>* journal_name) {
  if (object.kind == u"catalog" || object.kind == u"journal") {
    init_src_form_designations(object.form_designations, object.kind, object.id,
                               SrcDesignationContext{tree.root, {}});
  }
  const std::u16string path = object_structure_path(object);
  std::u16string text;
  std::u16string resource;
  const bool read = !path.empty() && source::read_src_resource(tree, path, &text, &resource);
  if (read && journal_name != nullptr && object.kind == u"document") {
    *journal_name = read_document_journal_name(text);
  }
  if (!read || trim_src_text(text).empty()) {
    default_untyped_attributes(object);
    return true;
  }
  apply_defaults(object);
  StructureReadState state;
  for (const auto& line : split_src_lines(text)) read_line(index, object, line, resource, state);

  default_untyped_attributes(object);
  if (!object.synonym.empty()) object.presentation = object.synonym;
  if (object.kind == u"document") {
    if (state.basis_seen && !state.links_seen) state.bad = true;
    object.basis_list_complete = !state.bad && state.basis_level == 0 && state.links_level == 0 &&
                                 !state.basis_pending && !state.links_pending;
  }
  if (state.bad) return false;
  if (!strict) return true;
  for (const auto& attribute : object.attributes) {
    if (state.described.count(attribute.name) == 0) return false;
    if (attribute.length < attribute.precision) return false;
  }
  return true;
}

std::u16string read_document_journal_name(const std::u16string& text) {
  static const std::u16string key = u"Журнал документов:";
  for (const auto& line : split_src_lines(text)) {
    if (line.content.compare(0, key.size(), key) != 0) continue;
    std::u16string name = trim_src_text(line.content.substr(key.size()));
    if (name.compare(0, 7, u"Журнал.") == 0) name = name.substr(7);
    return name;
  }
  return {};
}

std::u16string read_document_journal_file(source::SrcWorkspace& tree,
                                          const MetadataObject& document) {
  const std::u16string path = object_structure_path(document);
  std::u16string text;
  if (path.empty() || !source::read_src_resource(tree, path, &text)) return {};
  return read_document_journal_name(text);
}

void assign_documents_to_journals(JournalMembers& members, source::SrcWorkspace& tree,
                                  ApplicationModel& model,
                                  const std::map<std::u16string, std::u16string>& known) {
  for (auto& document : model.objects) {
    if (document.kind != u"document") continue;
    const auto entry = known.find(document.id);
    const std::u16string journal =
        entry != known.end() ? entry->second : read_document_journal_file(tree, document);
    document.journal_reference.clear();
    document.journal_resolved = true;
    if (journal.empty()) continue;
    members[journal].push_back(document.id);
    const MetadataObject* target = model.find_object_by_name(u"journal", journal);
    if (target != nullptr) {
      document.journal_reference = target->id;
    } else {
      document.journal_resolved = false;
    }
  }
}

}  // namespace pelmora77::application
