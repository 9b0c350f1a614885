// Reader of the document journals of the metadata text.
#include "metadata/model/journal_semantics.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <utility>

#include "metadata/md/metadata_text.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

namespace {

struct DocumentField {
  std::u16string field_id;
  std::u16string field_name;
  std::u16string document_id;
  SrcLocation location;
};

struct Reading {
  const std::u16string& stream;
  JournalSemantics& result;
  std::vector<ModelDiagnostic> document_findings;
  std::vector<ModelDiagnostic> journal_findings;
  std::vector<ModelDiagnostic> primary_findings;
  std::map<std::u16string, DocumentField> fields;
  std::set<std::u16string> known_documents;
  std::vector<std::pair<std::u16string, std::u16string>> primary_pairs;
  std::vector<std::vector<std::u16string>> explicit_members;  // per journal
  std::vector<bool> has_explicit_block;                       // per journal
};

ModelDiagnostic finding(const std::u16string& stream, const char16_t* code, std::u16string message,
                        int32_t position) {
  return {code, std::move(message), {stream, position}};
}

void stop(JournalSemantics& result, const std::u16string& stream, const char16_t* code,
          const char16_t* status) {
  result.status_text = status;
  result.diagnostics.push_back(finding(stream, code, status, 0));
}

bool has_digit_id(const std::vector<const MetadataNode*>& strings, size_t minimum) {
  return strings.size() >= minimum && is_decimal_digits(strings[0]->text);
}

void index_document_fields(Reading& reading, const MetadataNode& entry,
                           const std::u16string& document_id) {
  for (const char16_t* key : {u"Head Fields", u"Table Fields"}) {
    const MetadataNode* list = find_child_list(entry, key);
    if (list == nullptr) continue;
    for (size_t i = 1; i < list->children.size(); ++i) {
      const MetadataNode& field = list->children[i];
      const std::vector<const MetadataNode*> strings = leading_strings(field);
      if (!has_digit_id(strings, 2)) continue;
      reading.fields.emplace(
          strings[0]->text,
          DocumentField{
              strings[0]->text, strings[1]->text, document_id, {reading.stream, field.offset}});
    }
  }
}

void read_documents(Reading& reading, const MetadataNode& documents) {
  for (size_t i = 1; i < documents.children.size(); ++i) {
    const MetadataNode& entry = documents.children[i];
    const std::vector<const MetadataNode*> strings = leading_strings(entry);
    if (!has_digit_id(strings, 9)) {
      reading.document_findings.push_back(finding(
          reading.stream, u"journal-document-record-invalid",
          u"Запись вида документа не содержит подтверждённый ID основного журнала.", entry.offset));
      continue;
    }
    const std::u16string& id = strings[0]->text;
    reading.primary_pairs.emplace_back(id, strings[8]->text);
    reading.known_documents.insert(id);
    index_document_fields(reading, entry, id);
  }
}

// The first child list (other than the column and form lists) holding a "Refers" list gives the
// explicit members of the journal.
void read_explicit_members(Reading& reading, const MetadataNode& entry) {
  std::vector<std::u16string> members;
  bool has_block = false;
  for (const MetadataNode& child : entry.children) {
    if (!child.is_list) continue;
    if (list_has_key(child, u"JournalFld") || list_has_key(child, u"Form")) continue;
    if (find_descendant_list(child, u"Refers") == nullptr) continue;
    members = read_refers_list(child);
    has_block = true;
    break;
  }
  reading.explicit_members.push_back(std::move(members));
  reading.has_explicit_block.push_back(has_block);
}

void read_columns(Reading& reading, const MetadataNode& entry, JournalDefinition& journal) {
  const MetadataNode* columns = find_child_list(entry, u"JournalFld");
  if (columns == nullptr) {
    journal.columns_resolved = false;
    journal.diagnostics.push_back(finding(reading.stream, u"journal-columns-block-missing",
                                          u"В MD отсутствует блок JournalFld.",
                                          journal.location.position));
    return;
  }
  for (size_t i = 1; i < columns->children.size(); ++i) {
    const MetadataNode& node = columns->children[i];
    const std::vector<const MetadataNode*> strings = leading_strings(node);
    if (!has_digit_id(strings, 2)) {
      journal.columns_resolved = false;
      journal.diagnostics.push_back(finding(reading.stream, u"journal-column-record-invalid",
                                            u"Запись графы отбора журнала повреждена.",
                                            node.offset));
      continue;
    }
    JournalColumnDefinition column;
    column.id = strings[0]->text;
    column.name = strings[1]->text;
    column.display_name = pick_display_text(strings);
    column.location = {reading.stream, node.offset};
    column.sources_resolved = true;
    for (const std::u16string& field_id : read_refers_list(node)) {
      const auto found = reading.fields.find(field_id);
      if (found == reading.fields.end()) {
        column.sources_resolved = false;
        journal.columns_resolved = false;
        journal.diagnostics.push_back(
            finding(reading.stream, u"journal-selection-field-unresolved",
                    u"Графа журнала ссылается на неизвестный реквизит документа: " + field_id,
                    node.offset));
        continue;
      }
      const DocumentField& field = found->second;
      JournalColumnSource source;
      source.document_id = field.document_id;
      source.field_id = field.field_id;
      source.field_name = field.field_name;
      source.field_ref = field::LogicalFieldRef::attribute_field(field.field_id);
      source.location = field.location;
      column.sources.push_back(std::move(source));
      add_unique_text(journal.member_document_ids, field.document_id);
    }
    journal.columns.push_back(std::move(column));
  }
}

void read_journals(Reading& reading, const MetadataNode& journals,
                   const std::vector<JournalColumnDefinition>& general_fields) {
  for (size_t i = 1; i < journals.children.size(); ++i) {
    const MetadataNode& entry = journals.children[i];
    const std::vector<const MetadataNode*> strings = leading_strings(entry);
    if (!has_digit_id(strings, 9)) {
      reading.journal_findings.push_back(
          finding(reading.stream, u"journal-record-invalid",
                  u"Запись журнала не содержит обязательные сериализованные поля.", entry.offset));
      continue;
    }
    JournalDefinition journal;
    journal.id = strings[0]->text;
    journal.name = strings[1]->text;
    journal.display_name = pick_display_text(strings);
    journal.is_common = strings[5]->text == u"1";
    journal.general_fields = general_fields;
    journal.location = {reading.stream, entry.offset};
    journal.columns_resolved = true;
    read_explicit_members(reading, entry);
    read_columns(reading, entry, journal);
    reading.result.journals.push_back(std::move(journal));
  }
}

void link_primary_journals(Reading& reading) {
  std::map<std::u16string, JournalDefinition*> by_id;
  for (JournalDefinition& journal : reading.result.journals) by_id.emplace(journal.id, &journal);
  for (const auto& [document_id, journal_id] : reading.primary_pairs) {
    if (journal_id.empty() || journal_id == u"0") continue;
    const auto found = by_id.find(journal_id);
    if (found == by_id.end()) {
      reading.primary_findings.push_back(
          finding(reading.stream, u"document-primary-journal-unresolved",
                  u"Вид документа ссылается на отсутствующий журнал: " + journal_id, 0));
      continue;
    }
    add_unique_text(found->second->member_document_ids, document_id);
  }
}

void resolve_membership(Reading& reading) {
  for (size_t i = 0; i < reading.result.journals.size(); ++i) {
    JournalDefinition& journal = reading.result.journals[i];
    bool contradicted = false;
    for (const std::u16string& member : reading.explicit_members[i]) {
      if (reading.known_documents.count(member) != 0) {
        add_unique_text(journal.member_document_ids, member);
        continue;
      }
      contradicted = true;
      journal.diagnostics.push_back(
          finding(reading.stream, u"journal-document-member-unresolved",
                  u"Журнал ссылается на отсутствующий вид документа: " + member,
                  journal.location.position));
    }
    std::sort(journal.member_document_ids.begin(), journal.member_document_ids.end());
    const bool confirmed = reading.has_explicit_block[i] || !journal.member_document_ids.empty();
    journal.membership_resolved = !contradicted && confirmed;
    if (!contradicted && !confirmed) {
      journal.diagnostics.push_back(finding(reading.stream, u"journal-membership-block-missing",
                                            u"В MD отсутствует подтверждённый состав журнала.",
                                            journal.location.position));
    }
  }
}

void append_all(std::vector<ModelDiagnostic>& to, const std::vector<ModelDiagnostic>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

JournalSemantics read_journal_semantics(const std::u16string& text,
                                        const MetadataStreamText& source) {
  JournalSemantics result;
  const std::u16string& stream = source.name;
  if (text.size() > kMetadataTextLimit) {
    stop(result, stream, u"journal-metadata-limit",
         u"семантика журналов не распознана: поток метаданных превышает лимит");
    return result;
  }
  MetadataNode root;
  try {
    root = parse_metadata_root(text);
  } catch (const std::exception&) {
    stop(result, stream, u"journal-metadata-structure-invalid",
         u"семантика журналов не распознана: структура Main MetaData Stream повреждена");
    return result;
  }
  const MetadataNode* documents = find_child_list(root, u"Documents");
  const MetadataNode* journals = find_child_list(root, u"Journalisters");
  if (documents == nullptr || journals == nullptr) {
    stop(result, stream, u"journal-sections-missing",
         u"семантика журналов не распознана: Documents/Journalisters отсутствуют");
    return result;
  }
  std::vector<JournalColumnDefinition> general_fields;
  if (const MetadataNode* general = find_child_list(root, u"GenJrnlFldDef")) {
    for (size_t i = 1; i < general->children.size(); ++i) {
      JournalColumnDefinition field = read_general_journal_field(general->children[i], stream);
      if (!field.id.empty()) general_fields.push_back(std::move(field));
    }
  }
  Reading reading{stream, result, {}, {}, {}, {}, {}, {}, {}, {}};
  read_documents(reading, *documents);
  read_journals(reading, *journals, general_fields);
  link_primary_journals(reading);
  resolve_membership(reading);
  append_all(result.diagnostics, reading.document_findings);
  append_all(result.diagnostics, reading.journal_findings);
  append_all(result.diagnostics, reading.primary_findings);
  for (const JournalDefinition& journal : result.journals) {
    append_all(result.diagnostics, journal.diagnostics);
  }
  if (result.journals.empty() && journals->children.size() > 1) {
    stop(result, stream, u"journal-definitions-missing",
         u"семантика журналов не распознана: определения журналов отсутствуют");
    return result;
  }
  result.recognised = true;
  return result;
}

}  // namespace pelmora77::application
