// Reads `1Zu7.DD` line by line: table records open a table, field records add to the current
// one, everything else is ignored; then document header and lines tables are paired by their
// object identifier.
#include "data/dbf/session/dictionary_reader.h"

#include <map>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "platform/file.h"

namespace pelmora77::data {

namespace {

bool is_ascii_letter_or_digit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool begins_with(const std::u16string& text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

void classify(DictionaryTable& table) {
  const std::u16string upper = to_upper_wide(table.name);
  struct Rule {
    std::u16string_view prefix;
    int32_t kind;
    const char16_t* kind_name;
  };
  static constexpr Rule kPrefixed[] = {{u"SC", table_kind::catalog, u"catalog"},
                                       {u"DH", table_kind::document, u"document"},
                                       {u"DT", table_kind::document_lines, u"document-lines"}};
  for (const Rule& rule : kPrefixed) {
    if (!begins_with(upper, rule.prefix)) continue;
    table.kind = rule.kind;
    table.kind_name = rule.kind_name;
    const std::u16string rest = upper.substr(2);
    if (text::is_all_digits(rest)) table.object_id = rest;
    return;
  }
  if (upper == u"1SJOURN") {
    table.kind = table_kind::journal;
    table.kind_name = u"journal";
    return;
  }
  table.kind = table_kind::system;
  table.kind_name = u"system";
}

bool is_record(const std::u16string& line, char16_t letter) {
  const char16_t lower = static_cast<char16_t>(letter - u'A' + u'a');
  return (line[0] == letter || line[0] == lower) && line[1] == u'=';
}

void read_table_record(const std::u16string& line, std::vector<DictionaryTable>& tables) {
  const size_t bar = line.find(u'|');
  if (bar == std::u16string::npos) return;
  DictionaryTable table;
  table.name = trim_white_space(line.substr(2, bar - 2));
  if (!is_dictionary_identifier(table.name)) return;
  const size_t second = line.find(u'|', bar + 1);
  table.description = trim_white_space(line.substr(
      bar + 1, second == std::u16string::npos ? std::u16string::npos : second - bar - 1));
  classify(table);
  tables.push_back(std::move(table));
}

void read_field_record(const std::u16string& line, DictionaryTable& table) {
  const size_t bar = line.find(u'|');
  DictionaryField field;
  field.name = trim_white_space(
      line.substr(2, bar == std::u16string::npos ? std::u16string::npos : bar - 2));
  if (!is_dictionary_identifier(field.name)) return;
  field.name = to_upper_wide(field.name);
  std::u16string* columns[] = {&field.description, &field.type, &field.length, &field.precision};
  size_t start = bar;
  for (size_t piece = 0; start != std::u16string::npos && piece < 4; ++piece) {
    const size_t next = line.find(u'|', start + 1);
    std::u16string text = line.substr(
        start + 1, next == std::u16string::npos ? std::u16string::npos : next - start - 1);
    *columns[piece] = piece == 0 ? std::move(text) : trim_white_space(text);
    start = next;
  }
  table.fields.push_back(std::move(field));
}

void pair_document_tables(std::vector<DictionaryTable>& tables) {
  std::map<std::u16string, size_t> documents;
  std::map<std::u16string, size_t> lines;
  for (size_t index = 0; index < tables.size(); ++index) {
    const DictionaryTable& table = tables[index];
    if (table.object_id.empty()) continue;
    if (table.kind == table_kind::document) documents[table.object_id] = index;
    if (table.kind == table_kind::document_lines) lines[table.object_id] = index;
  }
  for (const auto& [id, document] : documents) {
    const auto found = lines.find(id);
    if (found == lines.end()) continue;
    tables[document].lines_table = tables[found->second].name;
    tables[found->second].header_table = tables[document].name;
  }
}

}  // namespace

bool is_dictionary_identifier(const std::u16string& text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!is_ascii_letter_or_digit(c) && c != u'_') return false;
  }
  return true;
}

std::vector<DictionaryTable> parse_table_layouts(const std::string& bytes) {
  // A byte-order mark read as Windows-1251 would be three letters in front of the first table
  // record and lose that table; it is dropped before decoding.
  std::string_view content(bytes);
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  const std::u16string text = text::decode_cp1251(content);
  std::vector<DictionaryTable> tables;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = trim_white_space(text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line[0] == 0xFEFF) line.erase(0, 1);
    if (line.size() < 2) continue;
    if (is_record(line, u'T')) {
      read_table_record(line, tables);
    } else if (is_record(line, u'F') && !tables.empty()) {
      read_field_record(line, tables.back());
    }
  }
  pair_document_tables(tables);
  return tables;
}

constexpr uint64_t max_dictionary_bytes = uint64_t{256} << 20;

std::vector<DictionaryTable> build_table_layouts(const std::u16string& path) {
  platform::ReadOnlyFile file;
  if (!file.open(path)) return {};
  const std::optional<uint64_t> size = file.size();
  // No real dictionary comes near this bound; a larger file is treated as unreadable rather
  // than read with a size the 32-bit program cannot hold.
  if (!size || *size > max_dictionary_bytes) return {};
  std::string bytes(static_cast<size_t>(*size), '\0');
  const std::optional<size_t> read = file.read_at(0, bytes.data(), bytes.size());
  if (!read) return {};
  bytes.resize(*read);
  return parse_table_layouts(bytes);
}

}  // namespace pelmora77::data
