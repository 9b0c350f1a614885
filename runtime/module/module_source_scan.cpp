// Module source scanning: keyword tests, declaration and export scans, and the module split.
#include "runtime/module/module_source_scan.h"

#include <algorithm>
#include <cstdio>

#include "core/text/text.h"

namespace pelmora77::module {

namespace {

constexpr std::string_view kDelimiters = " \t(;\r\n";

struct KeywordAlias {
  std::string_view keyword;
  std::string_view alias;
};
constexpr KeywordAlias kAliases[] = {{"Процедура", "procedure"},
                                     {"Функция", "function"},
                                     {"КонецПроцедуры", "endprocedure"},
                                     {"КонецФункции", "endfunction"},
                                     {"Перем", "var"}};

bool exact_equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && a == b && text::is_valid_utf8(a);
}

std::string tabs_to_spaces(std::string_view line) {
  std::string copy(line);
  std::replace(copy.begin(), copy.end(), '\t', ' ');
  return copy;
}

std::string_view drop_one_semicolon(std::string_view text) {
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  return text;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string trimmed(std::string_view line) { return trim_ascii_whitespace(std::string(line)); }

}  // namespace

std::vector<std::string_view> split_source_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string trim_ascii_whitespace(std::string text) {
  constexpr std::string_view blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool line_starts_with_keyword(std::string_view line, std::string_view keyword) {
  size_t end = std::min(line.find_first_of(kDelimiters), line.size());
  const size_t comment = line.size() >= 2 ? line.find("//") : std::string_view::npos;
  end = std::min(end, comment);
  const std::string_view word = line.substr(0, end);
  if (exact_equal(word, keyword)) return true;
  for (const KeywordAlias& alias : kAliases) {
    if (alias.keyword == keyword) return exact_equal(word, alias.alias);
  }
  return false;
}

bool is_procedure_header_line(std::string_view line) {
  return line_starts_with_keyword(line, "Процедура") || line_starts_with_keyword(line, "Функция");
}

bool is_procedure_end_line(std::string_view line) {
  return line_starts_with_keyword(line, "КонецПроцедуры") ||
         line_starts_with_keyword(line, "КонецФункции");
}

bool has_forward_declaration(std::string_view line) {
  bool in_text = false;
  int depth = 0;
  size_t closed = std::string_view::npos;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_text) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          ++i;
          continue;
        }
        in_text = false;
      }
      continue;
    }
    if (c == '"') {
      in_text = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
      if (depth == 0) {
        closed = i;
        break;
      }
    }
  }
  if (closed == std::string_view::npos) return false;
  std::string_view rest = line.substr(closed + 1);
  size_t position = 0;
  while (position < rest.size()) {
    const size_t start = rest.find_first_not_of(" \t\r\n", position);
    if (start == std::string_view::npos) break;
    size_t end = rest.find_first_of(" \t\r\n", start);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view token = rest.substr(start, end - start);
    if (starts_with(token, "//")) return false;
    token = drop_one_semicolon(token);
    if (exact_equal(token, "Далее")) return true;
    position = end;
  }
  return false;
}

VariableDeclarationMatch match_variable_declaration(std::string_view line) {
  VariableDeclarationMatch match;
  if (!line_starts_with_keyword(line, "Перем") && !line_starts_with_keyword(line, "Var"))
    return match;
  match.found = true;
  match.word_end = std::min(line.find_first_of(kDelimiters), line.size());
  return match;
}

std::optional<size_t> find_export_marker(std::string line) {
  std::replace(line.begin(), line.end(), '\t', ' ');
  const std::string folded = text::utf8_copy_or_empty(line);
  if (folded.empty()) return std::nullopt;
  std::optional<size_t> found;
  for (const std::string_view marker :
       {std::string_view(" Экспорт"), std::string_view(" Export")}) {
    const size_t at = folded.find(text::utf8_copy_or_empty(marker));
    if (at != std::string::npos && (!found || at < *found)) found = at;
  }
  return found;
}

std::string procedure_header_name(std::string_view trimmed_line) {
  const size_t space = trimmed_line.find_first_of(" \t");
  if (space == std::string_view::npos) return {};
  const size_t open = trimmed_line.find('(', space);
  if (open == std::string_view::npos) return {};
  return trimmed(trimmed_line.substr(space, open - space));
}

std::vector<std::string> expand_variable_item(const std::string& item) {
  const size_t bracket = item.find('[');
  if (bracket == std::string::npos || bracket == 0 || item.back() != ']') return {item};
  const std::string inner = item.substr(bracket + 1, item.size() - bracket - 2);
  const std::string name = item.substr(0, bracket);
  if (inner.empty()) return {name};
  uint64_t size = 0;
  size_t digits = 0;
  bool overflow = false;
  while (digits < inner.size() && inner[digits] >= '0' && inner[digits] <= '9') {
    size = size * 10 + static_cast<uint64_t>(inner[digits] - '0');
    if (size > 0xFFFFFFFFull) overflow = true;
    ++digits;
  }
  if (digits == 0 || digits != inner.size() || overflow || size > 1024) return {item};
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(size) + 1);
  for (uint64_t i = 0; i <= size; ++i) names.push_back(name + "[" + std::to_string(i) + "]");
  return names;
}

std::vector<std::string> collect_module_variables(std::string_view text) {
  std::vector<std::string> names;
  bool inside = false;
  for (const std::string_view raw : split_source_lines(text)) {
    const std::string line = trimmed(raw);
    if (is_procedure_header_line(line)) {
      inside = !has_forward_declaration(line);
      continue;
    }
    if (!inside) {
      const VariableDeclarationMatch match = match_variable_declaration(line);
      if (!match.found) continue;
      std::string copy(drop_one_semicolon(tabs_to_spaces(line)));
      std::string items = copy.substr(std::min(match.word_end, copy.size()));
      if (const auto marker = find_export_marker(items)) items = items.substr(0, *marker);
      size_t start = 0;
      while (start <= items.size()) {
        size_t comma = items.find(',', start);
        if (comma == std::string::npos) comma = items.size();
        const std::string item = trimmed(std::string_view(items).substr(start, comma - start));
        if (!item.empty()) {
          for (std::string& name : expand_variable_item(item)) names.push_back(std::move(name));
        }
        start = comma + 1;
      }
      continue;
    }
    if (is_procedure_end_line(line)) inside = false;
  }
  return names;
}

ModuleSourceParts split_module_text(std::string_view text, bool keep_procedures) {
  ModuleSourceParts parts;
  bool inside = false;
  bool continuation = false;
  auto append = [](std::string& target, std::string_view line) {
    target.append(line);
    target.push_back('\n');
  };
  for (const std::string_view raw : split_source_lines(text)) {
    const std::string line = trimmed(raw);
    if (continuation) {
      if (line == "\"" || starts_with(line, "|\"") || ends_with(line, "\";")) continuation = false;
      continue;
    }
    if (!line.empty() && !starts_with(line, "//") && line.back() == '=') {
      continuation = true;
      continue;
    }
    if (is_procedure_header_line(line)) {
      if (!has_forward_declaration(line)) inside = true;
      if (keep_procedures) append(parts.declarations, raw);
      continue;
    }
    if (inside) {
      if (keep_procedures) append(parts.declarations, raw);
      if (is_procedure_end_line(line)) inside = false;
      continue;
    }
    if (match_variable_declaration(line).found) {
      append(parts.declarations, raw);
    } else if (!line.empty() && !starts_with(line, "//")) {
      append(parts.statements, raw);
    }
  }
  return parts;
}

std::string module_top_level_statements(std::string_view text) {
  return split_module_text(text, false).statements;
}

bool find_procedure_in_text(std::string_view text, std::string_view name, bool require_export) {
  for (const std::string_view raw : split_source_lines(text)) {
    const std::string line = trimmed(raw);
    if (!is_procedure_header_line(line)) continue;
    if (require_export && !find_export_marker(tabs_to_spaces(line))) continue;
    const std::string found = text::utf8_copy_or_empty(procedure_header_name(line));
    if (!found.empty() && found == name) return true;
  }
  return false;
}

std::string time_of_day_text(const value::V7Date& date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u.%02u.%02u", static_cast<unsigned>(date.hour),
                static_cast<unsigned>(date.minute), static_cast<unsigned>(date.second));
  return buffer;
}

}  // namespace pelmora77::module
