// Reader of links, numberers, distribution areas and selection criteria of the metadata text.
#include "metadata/model/links_and_numberers.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "core/failure.h"
#include "metadata/md/metadata_text.h"
#include "metadata/model/name_keys.h"
#include "platform/text_conversion.h"

namespace pelmora77::application {

namespace {

// A link that cannot be read: the code names it, the detail is the text the diagnostic shows
// (in UTF-8; the metadata text is decoded from Windows-1251, so an id always converts back).
[[noreturn]] void fail(const char* code, const std::u16string& text) {
  throw Failure(code, platform::utf16_to_utf8(text));
}

std::u16string widen(const char* text) {
  std::u16string wide;
  for (const char* p = text; *p != 0; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

void fill_main_form_ids(ApplicationModel& model) {
  for (MetadataObject& object : model.objects) {
    if (object.main_form_id.empty()) object.main_form_id = object.id;
  }
}

MetadataObject* find_mutable(ApplicationModel& model, const std::u16string& kind,
                             const std::u16string& id) {
  for (MetadataObject& object : model.objects) {
    if (object.kind == kind && object.id == id) return &object;
  }
  return nullptr;
}

void read_journal_attributes(ApplicationModel& model, const MetadataNode& root,
                             const std::u16string& stream) {
  const MetadataNode* journals = find_child_list(root, u"Journalisters");
  if (journals == nullptr) return;
  for (size_t i = 1; i < journals->children.size(); ++i) {
    const MetadataNode& entry = journals->children[i];
    const std::vector<const MetadataNode*> strings = leading_strings(entry);
    if (strings.empty()) continue;
    MetadataObject* journal = find_mutable(model, u"journal", strings[0]->text);
    const MetadataNode* columns = find_child_list(entry, u"JournalFld");
    if (journal == nullptr || columns == nullptr) continue;
    for (size_t c = 1; c < columns->children.size(); ++c) {
      const MetadataNode& column = columns->children[c];
      const std::vector<const MetadataNode*> fields = leading_strings(column);
      if (fields.size() < 4) continue;
      MetadataParameter attribute;
      attribute.id = fields[0]->text;
      attribute.name = fields[1]->text;
      attribute.alias = fields[1]->text;
      attribute.title = fields[3]->text;
      attribute.synonym = fields[3]->text;
      attribute.comment = fields[2]->text;
      attribute.type_code = u"U";
      attribute.location = {stream, column.offset};
      journal->attributes.push_back(std::move(attribute));
    }
  }
}

const char16_t* periodicity_text(int32_t code) {
  static const char16_t* const kTexts[] = {u"За всё время", u"В пределах года",
                                           u"В пределах квартала", u"В пределах месяца",
                                           u"В пределах дня"};
  if (code < 0 || code > 4) fail("md-numberer-period-invalid", u"numberer period");
  return kTexts[code];
}

void read_numberers(ApplicationModel& model, const MetadataNode& root,
                    const std::u16string& stream) {
  model.numberers.clear();
  if (const MetadataNode* section = find_child_list(root, u"DocNumDef")) {
    for (size_t i = 1; i < section->children.size(); ++i) {
      const MetadataNode& entry = section->children[i];
      const std::vector<const MetadataNode*> s = leading_strings(entry);
      if (s.size() < 9 || !is_decimal_digits(s[0]->text))
        fail("md-numberer-schema-invalid", u"numberer schema");
      NumbererDefinition numberer;
      numberer.id = s[0]->text;
      numberer.name = s[1]->text;
      numberer.comment = s[2]->text;
      numberer.synonym = s[3]->text;
      numberer.number_length = parse_stoi(s[4]->text);
      numberer.periodicity = periodicity_text(parse_stoi(s[5]->text));
      numberer.is_text_number = s[6]->text == u"1";
      numberer.auto_numbering = s[7]->text == u"2";
      numberer.unique_check = s[8]->text == u"1";
      numberer.location = {stream, entry.offset};
      model.numberers.push_back(std::move(numberer));
    }
  }
  model.numberers_read = true;
}

void read_distribution_areas(ApplicationModel& model, const MetadataNode& root) {
  const MetadataNode* section = find_child_list(root, u"Consts");
  if (section == nullptr) return;
  for (size_t i = 1; i < section->children.size(); ++i) {
    const MetadataNode& entry = section->children[i];
    const std::vector<const MetadataNode*> strings = leading_strings(entry);
    if (strings.empty()) continue;
    ConstantDefinition* constant = nullptr;
    for (ConstantDefinition& candidate : model.constants) {
      if (candidate.id == strings[0]->text) {
        constant = &candidate;
        break;
      }
    }
    if (constant == nullptr) continue;
    for (size_t c = 11; c < entry.children.size(); ++c) {
      const std::vector<const MetadataNode*> parts = leading_strings(entry.children[c]);
      if (parts.size() < 2) continue;
      const std::u16string& letter = parts[1]->text;
      if (letter == u"L") constant->distribution_area = u"Место создания";
      if (letter == u"M") constant->distribution_area = u"Место создания и центр";
      if (letter == u"W") constant->distribution_area = u"Все информационные базы";
    }
  }
}

void bind_document_numberers(ApplicationModel& model, const MetadataNode& root) {
  const MetadataNode* section = find_child_list(root, u"Documents");
  if (section == nullptr) return;
  for (size_t i = 1; i < section->children.size(); ++i) {
    const std::vector<const MetadataNode*> s = leading_strings(section->children[i]);
    if (s.size() < 12) continue;
    MetadataObject* document = find_mutable(model, u"document", s[0]->text);
    if (document == nullptr || s[11]->text == u"0") continue;
    document->numberer_id = s[11]->text;
    document->numberer_resolved = false;
    for (const NumbererDefinition& numberer : model.numberers) {
      if (numberer.id != s[11]->text) continue;
      document->numberer_resolved = true;
      document->numberer_name = numberer.name;
      break;
    }
  }
}

const char16_t* object_prefix(const std::u16string& kind) {
  if (kind == u"catalog") return u"Справочник.";
  if (kind == u"document") return u"Документ.";
  return u"Журнал.";
}

std::u16string resolve_selection_target(const ApplicationModel& model, const std::u16string& id) {
  for (const MetadataObject& object : model.objects) {
    if (object.id == id) return object_prefix(object.kind) + object.name;
    for (const MetadataParameter& attribute : object.attributes) {
      if (attribute.id == id)
        return object_prefix(object.kind) + object.name + u"." + attribute.name;
    }
  }
  for (const MetadataParameter& attribute : model.common_attributes) {
    if (attribute.id == id) return u"ОбщийРеквизитДокумента." + attribute.name;
  }
  for (const SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    if (kind.id == id) return u"Бухгалтерия.ВидСубконто." + kind.name;
  }
  fail("md-selection-target-unknown", u"selection-target-id=" + id);
}

void read_selection_criteria(ApplicationModel& model, const MetadataNode& root,
                             const std::u16string& stream) {
  model.selection_criteria.clear();
  const MetadataNode* section = find_child_list(root, u"DocSelRefObj");
  if (section == nullptr) return;
  for (size_t i = 1; i < section->children.size(); ++i) {
    const MetadataNode& entry = section->children[i];
    const std::vector<const MetadataNode*> s = leading_strings(entry);
    if (s.size() < 7 || !is_decimal_digits(s[0]->text))
      fail("md-selection-schema-invalid", u"selection schema");
    SelectionCriterionDefinition criterion;
    criterion.id = s[0]->text;
    criterion.name = s[1]->text;
    criterion.comment = s[2]->text;
    criterion.synonym = s[3]->text;
    criterion.filter_empty_values = s[4]->text == u"1";
    criterion.type = s[5]->text;
    if (s[6]->text != u"0") criterion.aggregate_type = s[6]->text;
    criterion.location = {stream, entry.offset};
    for (const std::u16string& id : read_refers_list(entry)) {
      criterion.references.push_back({resolve_selection_target(model, id), id, criterion.location});
    }
    model.selection_criteria.push_back(std::move(criterion));
  }
}

void read_all_links_and_numberers(ApplicationModel& model, const MetadataStreamText& source) {
  if (source.truncated || source.text.size() > kMetadataTextLimit) {
    fail("md-text-incomplete", u"incomplete MD");
  }
  const MetadataNode root = parse_metadata_root(source.text);
  fill_main_form_ids(model);
  read_journal_attributes(model, root, source.name);
  read_numberers(model, root, source.name);
  read_distribution_areas(model, root);
  bind_document_numberers(model, root);
  read_selection_criteria(model, root, source.name);
  model.links_read = true;
  fill_main_form_ids(model);
}

}  // namespace

void read_links_and_numberers(ApplicationModel& model, const MetadataStreamText& source) {
  std::u16string failure;
  try {
    read_all_links_and_numberers(model, source);
    return;
  } catch (const Failure& error) {
    failure = platform::utf8_to_utf16(error.detail());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    failure = widen(error.what());
  }
  model.links_read = false;
  model.numberers_read = false;
  model.add_diagnostic(u"md-definition-traits-incomplete",
                       u"MD: структура связей и нумераторов не прочитана: " + failure,
                       {source.name, 0});
}

}  // namespace pelmora77::application
