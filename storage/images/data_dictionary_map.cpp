// Lookups of the data dictionary map and the test whether its tables lie in the base folder.
#include "storage/images/data_dictionary_map.h"

#include "platform/file_system.h"

namespace pelmora77::data {
namespace {

const std::u16string* find_in(const std::unordered_map<std::u16string, std::u16string>& map,
                              const std::u16string& identifier) {
  const auto found = map.find(identifier);
  return found == map.end() ? nullptr : &found->second;
}

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

bool is_absolute(const std::u16string& path) {
  if (!path.empty() && is_separator(path[0])) return true;
  return path.size() >= 3 && path[1] == u':' && is_separator(path[2]);
}

// The folder part of a path without its trailing separators ("C:\" keeps its separator).
std::u16string parent_folder(const std::u16string& path) {
  size_t end = path.size();
  while (end > 0 && !is_separator(path[end - 1])) --end;
  while (end > 1 && is_separator(path[end - 1]) && path[end - 2] != u':') --end;
  return path.substr(0, end);
}

std::u16string without_trailing_separators(std::u16string folder) {
  while (folder.size() > 1 && is_separator(folder.back()) && folder[folder.size() - 2] != u':') {
    folder.pop_back();
  }
  return folder;
}

// Separators compared as one; the rest of the text exactly.
bool same_folder(const std::u16string& left, const std::u16string& right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (is_separator(left[i]) && is_separator(right[i])) continue;
    if (left[i] != right[i]) return false;
  }
  return true;
}

bool in_folder(const std::u16string& path, const std::u16string& absolute_base) {
  std::u16string full = path;
  if (!is_absolute(path)) full = absolute_base + u"/" + path;
  return same_folder(parent_folder(full), absolute_base);
}

}  // namespace

const std::u16string* DataDictionaryMap::find_catalog_table(
    const std::u16string& identifier) const {
  return find_in(catalog_tables, identifier);
}

const std::u16string* DataDictionaryMap::find_document_table(
    const std::u16string& identifier) const {
  return find_in(document_tables, identifier);
}

const std::u16string* DataDictionaryMap::find_document_lines_table(
    const std::u16string& identifier) const {
  return find_in(document_line_tables, identifier);
}

bool storage_sources_in_folder(const DataDictionaryMap& sources,
                               const std::u16string& base_folder) {
  std::u16string absolute;
  if (!platform::absolute_path(base_folder, &absolute) || absolute.empty()) return false;
  absolute = without_trailing_separators(absolute);
  for (const auto* map :
       {&sources.catalog_tables, &sources.document_tables, &sources.document_line_tables}) {
    for (const auto& [name, path] : *map) {
      if (!in_folder(path, absolute)) return false;
    }
  }
  return sources.journal_table.empty() || in_folder(sources.journal_table, absolute);
}

}  // namespace pelmora77::data
