// Batch presentation resolution: the dispatcher and its catalog, document, enumeration and
// account branches.
#include "data/dbf/presentation/batch_presentation.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "core/value/applied/value_reference.h"
#include "data/accounts/account_texts.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/presentation/column_value_type.h"
#include "data/dbf/reads/lists/identity_lookup.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/values/text_helpers.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

PresentationRequestKey request_key_of(const presentation::PresentationReference& item) {
  const value::Reference& reference = item.reference;
  const bool by_name = item.value_kind == value::kind::enumeration && !reference.logical.empty();
  return {item.value_kind, reference.metadata, by_name ? reference.logical : reference.storage,
          reference.type_scope};
}

void set_texts(value::Presentation& presentation, const std::u16string& text) {
  presentation.primary = text;
  presentation.secondary = text;
  presentation.tertiary = text;
  presentation.resolved = false;
}

// Rows of a table whose key column holds these bytes (or this text): through the live-rows
// identity tag when the table has a usable one, else by reading the table.
database::TableSelection rows_with_key(const std::u16string& path,
                                       const std::vector<database::Field>& layout,
                                       const std::vector<std::string>& projection,
                                       const std::string& column, const std::string& key) {
  IdentityLookup lookup;
  lookup_identity_rows(lookup, path, layout, projection, column, key, nullptr);
  if (lookup.ok) return database::TableSelection{std::move(lookup.rows), lookup.record_numbers, 0};
  return database::select_table_where_exact(database::to_fs_path(path), projection, column, key);
}

int32_t field_index(const std::vector<database::Field>& fields, const char16_t* name) {
  return find_dbf_field(fields, name);
}

std::u16string cell_text(const database::Row& row, int32_t index) {
  if (index < 0) return {};
  return field_value_to_text(row.values[static_cast<size_t>(index)]);
}

std::u16string catalog_display_name(const application::MetadataObject& catalog) {
  if (!catalog.synonym.empty()) return catalog.synonym;
  if (!catalog.comment.empty()) return catalog.comment;
  return catalog.name;
}

}  // namespace

size_t PresentationRequestKeyHash::operator()(const PresentationRequestKey& key) const {
  const std::hash<std::u16string> text;
  size_t seed = text(key.identity);
  seed ^= text(key.metadata) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
  seed ^= text(key.kind_text) + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2);
  return seed ^ static_cast<size_t>(key.kind);
}

presentation::BatchResolution resolve_presentation_batch(
    const PresentationSource& source,
    const std::vector<presentation::PresentationReference>& refs) {
  PresentationRequestMap requests(8);
  requests.max_load_factor(1.0f);
  for (const presentation::PresentationReference& item : refs) {
    if (!value::reference_is_well_formed(item.value_kind, item.reference)) continue;
    if (item.reference.empty) continue;
    if (item.value_kind != value::kind::enumeration &&
        item.reference.identity_mode != value::identity_mode::storage) {
      continue;
    }
    requests.emplace(request_key_of(item), item);
  }
  presentation::BatchResolution result;
  if (requests.empty()) return result;
  resolve_catalog_presentations(source, requests, result);
  resolve_document_presentations(source, requests, result);
  resolve_enumeration_presentations(source, requests, result);
  resolve_account_presentations(source, requests, result);
  return result;
}

void append_presentation_item(presentation::BatchResolution& result,
                              const PresentationRequestMap& requests,
                              const PresentationRequestKey& key,
                              const value::Presentation& presentation) {
  if (presentation.primary.empty()) return;
  const auto found = requests.find(key);
  if (found == requests.end()) return;
  result.items.push_back({found->second.value_kind, found->second.reference, true, presentation});
}

void resolve_catalog_presentations(const PresentationSource& source,
                                   const PresentationRequestMap& requests,
                                   presentation::BatchResolution& result) {
  if (source.dictionary == nullptr || source.model == nullptr) return;
  std::map<std::u16string, std::set<std::u16string>> groups;
  for (const auto& [key, item] : requests) {
    if ((key.kind == value::kind::catalog_reference || key.kind == value::kind::catalog_object) &&
        !key.metadata.empty() && key.kind_text.empty()) {
      groups[key.metadata].insert(key.identity);
    }
  }
  for (const auto& [catalog_name, identities] : groups) {
    try {
      const std::u16string* path = source.dictionary->find_catalog_table(catalog_name);
      const application::MetadataObject* catalog =
          source.model->find_object(u"catalog", catalog_name);
      if (path == nullptr || catalog == nullptr) continue;
      const database::Table layout = database::read_table(database::to_fs_path(*path), false);
      ++result.storage_reads;
      if (field_index(layout.fields, u"ID") < 0) continue;
      std::vector<std::string> projection = {"ID"};
      if (field_index(layout.fields, u"DESCR") >= 0) projection.emplace_back("DESCR");
      if (field_index(layout.fields, u"CODE") >= 0) projection.emplace_back("CODE");
      const std::u16string display_name = catalog_display_name(*catalog);
      for (const std::u16string& identity : identities) {
        const std::optional<std::string> bytes = parse_dbf_identity(identity);
        const database::TableSelection rows = rows_with_key(*path, layout.fields, projection, "ID",
                                                            bytes ? *bytes : to_utf8(identity));
        const int32_t id = field_index(rows.table.fields, u"ID");
        if (id < 0) continue;
        const int32_t descr = field_index(rows.table.fields, u"DESCR");
        const int32_t code = field_index(rows.table.fields, u"CODE");
        for (const database::Row& row : rows.table.rows) {
          if (row.deleted) continue;
          const database::FieldValue id_value = row.values[static_cast<size_t>(id)];
          const std::u16string row_identity =
              bytes ? make_dbf_identity(id_value.raw) : field_value_to_text(id_value);
          std::u16string text = cell_text(row, descr);
          if (text.empty()) text = cell_text(row, code);
          if (text.empty()) continue;
          value::Presentation presentation;
          presentation.primary = text;
          presentation.secondary = text;
          presentation.tertiary = display_name + u": " + text;
          for (int32_t kind : {value::kind::catalog_reference, value::kind::catalog_object}) {
            append_presentation_item(result, requests, {kind, catalog_name, row_identity, {}},
                                     presentation);
          }
        }
      }
    } catch (...) {
      // This catalog stays unresolved; the next one is still presented.
    }
  }
}

std::u16string document_display_name(const application::MetadataObject& document) {
  if (!document.synonym.empty()) return document.synonym;
  if (!document.presentation.empty()) return document.presentation;
  return document.name;
}

std::u16string format_document_presentation(const std::u16string& name,
                                            const std::u16string& number,
                                            const std::u16string& date) {
  std::u16string text = name;
  if (!number.empty()) text += u" №" + number;
  if (!date.empty()) text += u" от " + date;
  return text;
}

void resolve_document_presentations(const PresentationSource& source,
                                    const PresentationRequestMap& requests,
                                    presentation::BatchResolution& result) {
  if (source.model == nullptr) return;
  std::map<std::u16string, std::set<std::u16string>> groups;
  for (const auto& [key, item] : requests) {
    if ((key.kind == value::kind::document_reference || key.kind == value::kind::document_object) &&
        !key.metadata.empty() && key.metadata == key.kind_text) {
      groups[key.metadata].insert(key.identity);
    }
  }
  for (const auto& [kind, identities] : groups) {
    const application::MetadataObject* document = source.model->find_object(u"document", kind);
    if (document == nullptr || source.dictionary == nullptr ||
        source.dictionary->journal_table.empty()) {
      continue;
    }
    try {
      ++result.storage_reads;
      const std::u16string& path = source.dictionary->journal_table;
      const database::Table layout = database::read_table(database::to_fs_path(path), false);
      const std::vector<std::string> projection = {"IDDOC", "IDDOCDEF", "DOCNO", "DATE"};
      const std::u16string name = document_display_name(*document);
      for (const std::u16string& identity : identities) {
        const std::optional<std::string> bytes = parse_dbf_identity(identity);
        const database::TableSelection rows = rows_with_key(
            path, layout.fields, projection, "IDDOC", bytes ? *bytes : to_utf8(identity));
        const int32_t iddoc = field_index(rows.table.fields, u"IDDOC");
        const int32_t kind_column = field_index(rows.table.fields, u"IDDOCDEF");
        if (iddoc < 0 || kind_column < 0) continue;
        const int32_t number_column = field_index(rows.table.fields, u"DOCNO");
        const int32_t date_column = field_index(rows.table.fields, u"DATE");
        for (const database::Row& row : rows.table.rows) {
          if (row.deleted) continue;
          if (base36_identity_to_decimal(cell_text(row, kind_column)) != kind) continue;
          const database::FieldValue id_value = row.values[static_cast<size_t>(iddoc)];
          const std::u16string row_identity =
              bytes ? make_dbf_identity(id_value.raw) : field_value_to_text(id_value);
          std::u16string date = cell_text(row, date_column);
          if (date.size() >= 10 && date[4] == u'-' && date[7] == u'-') {
            date = date.substr(8, 2) + u"." + date.substr(5, 2) + u"." + date.substr(0, 4);
          }
          const std::u16string text =
              format_document_presentation(name, cell_text(row, number_column), date);
          if (text.empty()) continue;
          value::Presentation presentation;
          set_texts(presentation, text);
          for (int32_t value_kind :
               {value::kind::document_reference, value::kind::document_object}) {
            append_presentation_item(result, requests, {value_kind, kind, row_identity, kind},
                                     presentation);
          }
        }
      }
    } catch (...) {
      // This document kind stays unresolved; the next one is still presented.
    }
  }
}

void resolve_enumeration_presentations(const PresentationSource& source,
                                       const PresentationRequestMap& requests,
                                       presentation::BatchResolution& result) {
  if (source.model == nullptr) return;
  for (const auto& [key, item] : requests) {
    if (key.kind != value::kind::enumeration || key.metadata.empty() || !key.kind_text.empty()) {
      continue;
    }
    std::u16string text;
    if (!item.reference.logical.empty()) {
      const application::EnumerationDefinition* enumeration =
          source.model->find_enumeration(key.metadata);
      if (enumeration != nullptr) {
        for (const application::EnumerationValue& value : enumeration->values) {
          const std::u16string& wanted = item.reference.logical;
          if (value.id == wanted || value.name == wanted || value.synonym == wanted ||
              value.presentation == wanted) {
            for (const std::u16string* candidate :
                 {&value.presentation, &value.synonym, &value.comment, &value.name}) {
              if (!candidate->empty()) {
                text = *candidate;
                break;
              }
            }
            break;
          }
        }
      }
    } else {
      text = source.model->enumeration_value_text(key.metadata, key.identity);
    }
    if (text.empty() || text == key.identity) continue;
    value::Presentation presentation;
    set_texts(presentation, text);
    append_presentation_item(result, requests, key, presentation);
  }
}

void resolve_account_presentations(const PresentationSource& source,
                                   const PresentationRequestMap& requests,
                                   presentation::BatchResolution& result) {
  try {
    std::unordered_map<std::u16string, PresentationRequestKey> accounts;
    for (const auto& [key, item] : requests) {
      if (key.kind != value::kind::account_reference || key.identity.empty()) continue;
      const std::vector<std::u16string> tokens = split_search_words(key.identity);
      if (tokens.size() < 2) continue;
      accounts.emplace(tokens[0] + u"\n" + tokens[1], key);
    }
    if (accounts.empty()) return;
    const std::filesystem::path path = database::to_fs_path(source.base_folder) / "1SACCS.DBF";
    const database::Table table =
        database::read_table_projected(path, {"ID", "PLANID", "SCHKOD", "SCHIM"});
    ++result.storage_reads;
    const int32_t id = field_index(table.fields, u"ID");
    const int32_t plan = field_index(table.fields, u"PLANID");
    const int32_t code_column = field_index(table.fields, u"SCHKOD");
    const int32_t name_column = field_index(table.fields, u"SCHIM");
    if (id < 0 || plan < 0 || code_column < 0) return;
    for (const database::Row& row : table.rows) {
      if (row.deleted) continue;
      const auto found = accounts.find(cell_text(row, plan) + u"\n" + cell_text(row, id));
      if (found == accounts.end()) continue;
      std::u16string code;
      for (char16_t c : cell_text(row, code_column)) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') code.push_back(c);
      }
      code = account::normalize_account_code(code);
      const std::u16string name = cell_text(row, name_column);
      value::Presentation presentation;
      presentation.primary = name;
      presentation.secondary = code;
      presentation.tertiary = name.empty() ? code : name;
      append_presentation_item(result, requests, found->second, presentation);
    }
  } catch (...) {
    // The accounts already presented stay; the rest are unresolved.
  }
}

}  // namespace pelmora77::data
