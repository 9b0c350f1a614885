// The base's data dictionary as the data side uses it: which DBF file holds each catalog, each
// document kind's header and line rows, and the journal. The map is a value: the session keeps
// one, every provider and storage generation copies it. Keys are compared exactly.
#pragma once

#include <string>
#include <unordered_map>

namespace pelmora77::data {

struct DataDictionaryMap {
  // catalog object identifier (decimal digits) -> full path of the catalog's DBF file
  std::unordered_map<std::u16string, std::u16string> catalog_tables;
  // document kind identifier -> full path of the document header DBF file
  std::unordered_map<std::u16string, std::u16string> document_tables;
  // document kind identifier -> full path of the document's line-rows DBF file
  std::unordered_map<std::u16string, std::u16string> document_line_tables;
  // full path of the journal DBF; empty when not confirmed
  std::u16string journal_table;

  const std::u16string* find_catalog_table(const std::u16string& identifier) const;
  const std::u16string* find_document_table(const std::u16string& identifier) const;
  const std::u16string* find_document_lines_table(const std::u16string& identifier) const;
};

// True when every table of the map (and the journal table when named) lies directly in the base
// folder, so that a watch on that folder alone sees every change; a relative path is taken
// relative to the base folder. False at the first table elsewhere, and when the base folder
// cannot be made absolute.
bool storage_sources_in_folder(const DataDictionaryMap& sources, const std::u16string& base_folder);

}  // namespace pelmora77::data
