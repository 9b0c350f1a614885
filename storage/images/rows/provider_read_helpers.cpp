// Single-pass helpers of the provider's reads.
#include "storage/images/rows/provider_read_helpers.h"

#include <cctype>

namespace pelmora77::data {
namespace {

std::string_view trim_read_text(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::filesystem::path without_trailing_separator(std::filesystem::path path) {
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

}  // namespace

std::string DecodedRow::text_of(std::string_view field_name) const {
  if (fields == nullptr || row == nullptr) return {};
  for (size_t index = 0; index < fields->size() && index < row->values.size(); ++index) {
    const std::string& name = (*fields)[index].name;
    if (name.size() != field_name.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < name.size() && equal; ++i) {
      equal = std::toupper(static_cast<unsigned char>(name[i])) ==
              std::toupper(static_cast<unsigned char>(field_name[i]));
    }
    if (equal) return row->values[index].raw;
  }
  return {};
}

std::string journal_chronology_entry(const DecodedRow& row, std::string_view lower_date,
                                     std::string_view upper_date, JournalKeyKind key_kind,
                                     std::string_view kind) {
  const std::string date_text = row.text_of("DATE");
  const std::string_view date = trim_read_text(date_text);
  if (date.size() != 8 || date < lower_date || !(date < upper_date)) return {};
  const std::string time = row.text_of("TIME");
  const std::string document = row.text_of("IDDOC");
  if (trim_read_text(time).empty() || trim_read_text(document).empty()) return {};
  std::string key;
  if (key_kind == JournalKeyKind::by_document_kind) {
    const std::string document_kind = row.text_of("IDDOCDEF");
    const std::string_view trimmed_kind = trim_read_text(document_kind);
    if (trimmed_kind.empty() || trimmed_kind == trim_read_text(kind)) return {};
    key += document_kind;
  }
  key += date;
  key += time;
  key += document;
  return key;
}

std::filesystem::path resolve_under_base(const std::filesystem::path& base,
                                         const std::filesystem::path& path) {
  if (path.is_absolute()) return path.lexically_normal();
  return (base / path).lexically_normal();
}

bool is_path_under_base(const std::filesystem::path& base, const std::filesystem::path& path) {
  const std::filesystem::path resolved = resolve_under_base(base, path);
  if (!resolved.has_filename()) return false;
  return resolved.parent_path() == without_trailing_separator(base);
}

void collect_resolved_path(const std::filesystem::path& base, const std::filesystem::path& path,
                           std::vector<std::filesystem::path>& list) {
  list.push_back(resolve_under_base(base, path));
}

std::vector<uint32_t> collect_row_numbers(
    const std::vector<std::pair<std::string, uint32_t>>& pairs) {
  std::vector<uint32_t> rows;
  rows.reserve(pairs.size());
  for (const auto& pair : pairs) rows.push_back(pair.second);
  return rows;
}

}  // namespace pelmora77::data
