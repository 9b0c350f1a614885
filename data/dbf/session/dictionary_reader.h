// The data dictionary of an information base (`1Zu7.DD`): one "T=" record per DBF table followed
// by one "F=" record per field. The reader turns it into table descriptions in file order,
// classifies each table by its name (catalog, document, document lines, journal, system) and
// pairs every document header table with its lines table.
//
// Promises: a missing or unreadable file gives an empty list, malformed records are skipped;
// nothing here throws for bad input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::data {

// Table kind codes of the dictionary.
namespace table_kind {
inline constexpr int32_t catalog = 0;
inline constexpr int32_t document = 1;
inline constexpr int32_t document_lines = 2;
inline constexpr int32_t journal = 3;
inline constexpr int32_t system = 4;
}  // namespace table_kind

struct DictionaryField {
  std::u16string name;         // upper-cased
  std::u16string description;  // as written, not trimmed
  std::u16string type;
  std::u16string length;
  std::u16string precision;
};

struct DictionaryTable {
  std::u16string name;  // as written, trimmed
  std::u16string description;
  std::u16string kind_name;    // "catalog", "document", "document-lines", "journal", "system"
  std::u16string object_id;    // the digits after the two-letter prefix; empty when not all digits
  std::u16string lines_table;  // of a document header table: its lines table
  int32_t kind = table_kind::system;
  std::u16string header_table;  // of a document lines table: its header table
  std::vector<DictionaryField> fields;
};

// Not empty, and only ASCII letters, ASCII digits and '_'.
bool is_dictionary_identifier(const std::u16string& text);

// The tables of the dictionary file at `path`, in file order.
std::vector<DictionaryTable> build_table_layouts(const std::u16string& path);

// The same from the file's bytes (Windows-1251 text).
std::vector<DictionaryTable> parse_table_layouts(const std::string& bytes);

}  // namespace pelmora77::data
