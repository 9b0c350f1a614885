// Journal definitions from the journal's declared attributes and its structure file.
#include "metadata/src_loader/src_journal_definition.h"

#include <algorithm>
#include <vector>

#include "metadata/model/name_keys.h"
#include "metadata/src_loader/src_identity_index.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {
namespace {

JournalColumnDefinition column_of(const MetadataParameter& attribute,
                                  const std::u16string& index_path) {
  JournalColumnDefinition column;
  column.id = attribute.id;
  column.name = attribute.name;
  column.display_name = attribute.title.empty() ? attribute.alias : attribute.title;
  column.location = {index_path, attribute.location.position};
  return column;
}

// What the file said about one column.
struct ColumnReading {
  bool described = false;
  bool incomplete = false;
  size_t source_lines = 0;
};

}  // namespace

JournalDefinition read_src_journal_definition(source::SrcWorkspace& tree,
                                              const ApplicationModel& model,
                                              const MetadataObject& journal,
                                              const std::u16string& index_path,
                                              const JournalMembers* members) {
  JournalDefinition definition;
  definition.id = journal.id;
  definition.name = journal.name;
  definition.display_name = journal.presentation;
  definition.form_name = journal.main_form_name;
  definition.location = {index_path, journal.location.position};

  if (members != nullptr) {
    const auto entry = members->find(journal.name);
    if (entry != members->end()) definition.member_document_ids = entry->second;
  } else {
    for (const auto& object : model.objects) {
      if (object.kind == u"document" && read_document_journal_file(tree, object) == journal.name) {
        definition.member_document_ids.push_back(object.id);
      }
    }
  }
  for (const auto& attribute : journal.attributes) {
    definition.columns.push_back(column_of(attribute, index_path));
  }
  for (const auto& attribute : model.common_attributes) {
    JournalColumnDefinition field = column_of(attribute, index_path);
    field.is_general = true;
    field.sources_resolved = true;
    JournalColumnSource source;
    source.field_id = attribute.id;
    source.field_name = attribute.name;
    source.field_ref = field::LogicalFieldRef::attribute_field(attribute.id);
    source.location = field.location;
    field.sources.push_back(std::move(source));
    definition.general_fields.push_back(std::move(field));
  }

  std::vector<ColumnReading> readings(definition.columns.size());
  bool membership_unresolved = false;
  std::u16string text;
  const std::u16string path = object_structure_path(journal);
  const bool read = !path.empty() && source::read_src_resource(tree, path, &text);
  if (read) {
    const auto find_document = [&](const std::u16string& name) {
      return model.find_object_by_name(u"document", name);
    };
    size_t current = readings.size();
    for (const auto& line : split_src_lines(text)) {
      const std::u16string& content = line.content;
      if (content == u"НЕ дополнительный: Да") continue;
      if (content == u"Журнал общий: Да" || content == u"Журнал общий: Нет") {
        definition.is_common = content == u"Журнал общий: Да";
        continue;
      }
      const bool document_line = content.compare(0, 9, u"Документ.") == 0;
      const auto segments = split_identity(content);
      if (document_line && segments.size() == 2) {
        const MetadataObject* document = find_document(segments[1]);
        if (document != nullptr) {
          definition.member_document_ids.push_back(document->id);
        } else {
          membership_unresolved = true;
        }
        continue;
      }
      if (line.tabs == 2 && content.size() >= 2 && content.back() == u':') {
        const std::u16string name = trim_src_text(content.substr(0, content.size() - 1));
        current = readings.size();
        for (size_t i = 0; i < definition.columns.size(); ++i) {
          if (definition.columns[i].name == name) {
            current = i;
            readings[i].described = true;
            break;
          }
        }
        continue;
      }
      if (current == readings.size() || !document_line) continue;
      ColumnReading& reading = readings[current];
      JournalColumnDefinition& column = definition.columns[current];
      ++reading.source_lines;
      if (segments.size() != 3) {
        reading.incomplete = true;
        continue;
      }
      const MetadataObject* document = find_document(segments[1]);
      if (document == nullptr) {
        reading.incomplete = true;
        membership_unresolved = true;
        continue;
      }
      auto& ids = definition.member_document_ids;
      if (std::find(ids.begin(), ids.end(), document->id) == ids.end()) ids.push_back(document->id);
      const MetadataParameter* attribute = nullptr;
      for (const auto& candidate : document->attributes) {
        if (candidate.name == segments[2]) {
          attribute = &candidate;
          break;
        }
      }
      if (attribute == nullptr || column.find_source(document->id) != nullptr) {
        reading.incomplete = true;
        continue;
      }
      JournalColumnSource source;
      source.document_id = document->id;
      source.field_id = attribute->id;
      source.field_name = attribute->name;
      source.field_ref = field::LogicalFieldRef::attribute_field(attribute->id);
      source.location = {index_path, attribute->location.position};
      column.sources.push_back(std::move(source));
    }
  }
  definition.columns_resolved = true;
  for (size_t i = 0; i < definition.columns.size(); ++i) {
    const ColumnReading& reading = readings[i];
    auto& column = definition.columns[i];
    column.sources_resolved = read && reading.described && !reading.incomplete &&
                              column.sources.size() == reading.source_lines;
    definition.columns_resolved = definition.columns_resolved && column.sources_resolved;
  }
  auto& ids = definition.member_document_ids;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  definition.membership_resolved = read && !trim_src_text(text).empty() && !membership_unresolved;
  return definition;
}

}  // namespace pelmora77::application
