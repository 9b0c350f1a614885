// Object-list sections, form designations and document kind traits of the metadata text.
#include "metadata/model/object_list_traits.h"

#include <atomic>
#include <exception>
#include <limits>
#include <string>

#include "metadata/md/metadata_text.h"
#include "metadata/model/form_designations.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

namespace {

// One process-wide sequence: every call gets its own designation key.
std::atomic<uint64_t> g_designation_sequence{0};

struct ListSection {
  const char16_t* key;
  const char16_t* kind;
  size_t choice_child;
  size_t main_child;
};

constexpr ListSection kListSections[] = {
    {u"SbCnts", u"catalog", 13, 14},         {u"Catalogs", u"catalog", 13, 14},
    {u"Journalisters", u"journal", 6, 7},    {u"Journals", u"journal", 6, 7},
    {u"DocumentJournals", u"journal", 6, 7}, {u"CalcJournalList", u"calculation_journal", 13, 14},
};

std::u16string decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

void reset_designations(MetadataObject& object, const std::u16string& key) {
  FormDesignationSet& set = object.form_designations;
  set = FormDesignationSet{};
  set.kind = object.kind;
  set.object_name = object.id;
  set.authority = u"MD";
  set.designation_key = key;
  set.main_form.state = FormDesignationState::incomplete;
  set.choice_form.state = FormDesignationState::incomplete;
  set.supported = object.kind != u"calculation_journal";
}

MetadataObject& find_or_add(ApplicationModel& model, const ListSection& section,
                            const std::vector<const MetadataNode*>& s, const MetadataNode& entry,
                            const std::u16string& stream) {
  for (MetadataObject& object : model.objects) {
    if (object.kind == section.kind && object.id == s[0]->text) return object;
  }
  MetadataObject object;
  object.id = s[0]->text;
  object.name = s[1]->text;
  object.kind = section.kind;
  object.presentation = pick_display_text(s);
  object.location = {stream, entry.offset};
  model.objects.push_back(std::move(object));
  return model.objects.back();
}

void read_catalog_traits(MetadataObject& object, const std::vector<const MetadataNode*>& s) {
  if (object.kind != u"catalog" || s.size() < 13) return;
  object.level_count = parse_stoi(s[12]->text);
  object.hierarchical = object.level_count > 1;
  object.description_length = parse_stoi(s[9]->text);
  object.code_is_text = s[7]->text == u"1";
  object.edit_mode = parse_stoi(s[11]->text);
  const std::u16string& presentation = s[10]->text;
  if (presentation == u"1") {
    object.main_presentation_text = u"В виде кода";
    object.presentation_field = u"CODE";
  } else if (presentation == u"2") {
    object.main_presentation_text = u"В виде наименования";
    object.presentation_field = u"DESCR";
  } else {
    object.main_presentation_text = presentation;
    object.presentation_field.clear();
  }
  if (s.size() < 18) return;
  object.one_form_for_item_and_group = s[15]->text == u"1";
  object.unique_codes = s[16]->text == u"1";
  object.groups_on_top = s[17]->text == u"1";
}

void read_list_entry(ApplicationModel& model, const ListSection& section, const MetadataNode& entry,
                     const std::u16string& stream, const std::u16string& key) {
  const std::vector<const MetadataNode*> s = leading_strings(entry);
  if (s.size() < 2 || !is_decimal_digits(s[0]->text)) return;
  MetadataObject& object = find_or_add(model, section, s, entry, stream);
  if (s.size() >= 4) {
    object.comment = s[2]->text;
    object.synonym = s[3]->text;
  }
  read_catalog_traits(object, s);
  reset_designations(object, key);
  FormDesignationSet& set = object.form_designations;
  if (const MetadataNode* forms = find_child_list(entry, u"Form")) {
    for (size_t i = 1; i < forms->children.size(); ++i) {
      const MetadataNode& form = forms->children[i];
      const std::vector<const MetadataNode*> f = leading_strings(form);
      if (f.size() < 2) continue;
      set.forms.push_back({f[0]->text, f[1]->text, f[0]->text, {stream, form.offset}});
    }
  }
  const auto bind = [&](size_t index, FormRole role) {
    if (index >= entry.children.size() || entry.children[index].is_list) return;
    const MetadataNode& child = entry.children[index];
    set_form_designation(set, role, child.text, {stream, child.offset});
  };
  bind(section.choice_child, FormRole::choice);
  bind(section.main_child, FormRole::main);
  apply_form_designations(object);
}

void read_list_sections(ApplicationModel& model, const MetadataStreamText& source,
                        const std::u16string& key) {
  const MetadataNode root = parse_metadata_root(source.text);
  for (const ListSection& section : kListSections) {
    const MetadataNode* list = find_child_list(root, section.key);
    if (list == nullptr) continue;
    for (size_t i = 1; i < list->children.size(); ++i) {
      read_list_entry(model, section, list->children[i], source.name, key);
    }
  }
}

void copy_journal_form_names(ApplicationModel& model) {
  for (JournalDefinition& journal : model.journals) {
    journal.form_name.clear();
    for (const MetadataObject& object : model.objects) {
      if (object.kind == u"journal" && object.id == journal.id) {
        journal.form_name = object.main_form_name;
      }
    }
  }
}

}  // namespace

void read_form_designations(ApplicationModel& model, const MetadataStreamText& source) {
  const std::u16string key = u"MD:" + source.name + u":" + decimal(++g_designation_sequence);
  for (MetadataObject& object : model.objects) {
    if (object.kind != u"catalog" && object.kind != u"journal") continue;
    reset_designations(object, key);
    apply_form_designations(object);
  }
  if (!source.truncated && source.text.size() <= kMetadataTextLimit) {
    try {
      read_list_sections(model, source, key);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception&) {
      model.add_diagnostic(u"form-designations-incomplete",
                           u"MD: структура назначений форм не прочитана.", {source.name, 0});
    }
  }
  copy_journal_form_names(model);
}

namespace {

struct TraitReading {
  ApplicationModel& model;
  const std::u16string& stream;
  const MetadataNode& entry;

  void malformed() {
    model.add_diagnostic(u"document-lifecycle-traits-invalid",
                         u"MD: некорректное поле свойств вида документа.", {stream, entry.offset});
  }
  const MetadataNode* child(size_t index) const {
    return index < entry.children.size() ? &entry.children[index] : nullptr;
  }
  const std::u16string* string_child(size_t index) const {
    const MetadataNode* node = child(index);
    return node != nullptr && !node->is_list ? &node->text : nullptr;
  }
  void flag(size_t index, bool& field) {
    const MetadataNode* node = child(index);
    if (node == nullptr) return;
    if (!node->is_list && (node->text == u"0" || node->text == u"1")) {
      field = node->text == u"1";
      return;
    }
    field = false;
    malformed();
  }
};

const MetadataObject* find_document(const ApplicationModel& model, const std::u16string& id) {
  return model.find_object(u"document", id);
}

void read_number_length(TraitReading& r, MetadataObject& document) {
  const std::u16string* text = r.string_child(4);
  if (text == nullptr || !is_decimal_digits(*text)) return;
  int64_t value = 0;
  for (char16_t c : *text) {
    value = value * 10 + (c - u'0');
    if (value > std::numeric_limits<int32_t>::max()) {
      r.malformed();
      return;
    }
  }
  document.number_length = static_cast<int32_t>(value);
}

void read_traits_of(TraitReading& r, MetadataObject& document) {
  document.traits_read = true;
  if (const std::u16string* numberer = r.string_child(11)) {
    document.numberer_declared = !numberer->empty() && *numberer != u"0";
  }
  r.flag(21, document.posting_allowed);
  r.flag(12, document.operational_accounting);
  r.flag(13, document.calculation);
  r.flag(14, document.bookkeeping);
  r.flag(16, document.basis_for_any);
  r.flag(18, document.auto_line_numbering);
  r.flag(19, document.auto_delete_movements);
  r.flag(20, document.operation_editable);
  if (const std::u16string* period = r.string_child(5)) {
    if (period->size() == 1 && (*period)[0] >= u'0' && (*period)[0] <= u'4') {
      document.number_periodicity = (*period)[0] - u'0';
    } else {
      r.malformed();
    }
  }
  if (const std::u16string* numbering = r.string_child(7)) {
    if (*numbering == u"1" || *numbering == u"2") {
      document.auto_numbering = *numbering == u"2";
    } else {
      r.malformed();
    }
  }
  r.flag(10, document.unique_number_control);
  if (const std::u16string* journal = r.string_child(8)) {
    const bool none = journal->empty() || *journal == u"0";
    document.journal_reference = *journal == u"0" ? std::u16string() : *journal;
    document.journal_resolved = none || r.model.find_object(u"journal", *journal) != nullptr;
  }
  if (const MetadataNode* basis = r.child(15); basis != nullptr && basis->is_list) {
    document.basis_list_complete = true;
    for (const std::u16string& id : read_refers_list(*basis)) {
      const MetadataObject* target = find_document(r.model, id);
      if (target == nullptr) {
        document.basis_list_complete = false;
        continue;
      }
      document.basis_links.push_back(
          {u"Документ." + target->name, target->id, {r.stream, basis->offset}});
    }
  }
  if (const std::u16string* mode = r.string_child(17)) {
    if (*mode == u"0" || *mode == u"1" || *mode == u"2") {
      document.operation_creation_mode = static_cast<uint8_t>((*mode)[0] - u'0' + 1);
    } else {
      r.malformed();
    }
  }
  read_number_length(r, document);
  if (const std::u16string* text_number = r.string_child(6)) {
    if (*text_number == u"1" || *text_number == u"2") {
      document.number_is_text = *text_number == u"1";
    } else {
      r.malformed();
    }
  }
}

void read_all_traits(ApplicationModel& model, const MetadataStreamText& source) {
  if (source.truncated || source.text.size() > kMetadataTextLimit) {
    throw std::runtime_error("incomplete MD");
  }
  const MetadataNode root = parse_metadata_root(source.text);
  const MetadataNode* documents = find_child_list(root, u"Documents");
  if (documents == nullptr) return;
  for (size_t i = 1; i < documents->children.size(); ++i) {
    const MetadataNode& entry = documents->children[i];
    if (!entry.is_list || entry.children.size() < 22 || entry.children[0].is_list) continue;
    MetadataObject* document = nullptr;
    for (MetadataObject& object : model.objects) {
      if (object.kind == u"document" && object.id == entry.children[0].text) {
        document = &object;
        break;
      }
    }
    if (document == nullptr) continue;
    TraitReading reading{model, source.name, entry};
    read_traits_of(reading, *document);
  }
}

}  // namespace

void read_document_kind_traits(ApplicationModel& model, const MetadataStreamText& source) {
  try {
    read_all_traits(model, source);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    model.add_diagnostic(u"document-lifecycle-traits-incomplete",
                         u"MD: структура свойств видов документов не прочитана.", {source.name, 0});
  }
}

}  // namespace pelmora77::application
