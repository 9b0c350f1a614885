// Line scanners over module source text: procedure and function headers and ends, forward
// declarations, module-level variable declarations and export markers, and the split of a
// module into its declarations and its top-level statements. The global module is started and
// searched with them, without a parser.
//
// Promises: keywords are compared exactly (letter case significant; each Russian keyword also
// accepts its lower-case English alias), except the export marker, which is found in any letter
// case; every function works on UTF-8 text and never fails: what it does not recognise it
// leaves alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/dates/calendar_date.h"

namespace pelmora77::module {

// The lines of a module text in order, without their line feeds (a CR before a line feed stays).
std::vector<std::string_view> split_source_lines(std::string_view text);

std::string trim_ascii_whitespace(std::string text);

bool line_starts_with_keyword(std::string_view line, std::string_view keyword);
bool is_procedure_header_line(std::string_view line);
bool is_procedure_end_line(std::string_view line);
bool has_forward_declaration(std::string_view line);

struct VariableDeclarationMatch {
  size_t word_end = 0;
  bool found = false;
};
VariableDeclarationMatch match_variable_declaration(std::string_view line);

// Byte position of the first " Экспорт" or " Export" in any letter case (tabs count as spaces).
std::optional<size_t> find_export_marker(std::string line);

// The name of a procedure header: the text between the first space or tab and the first "("
// after it, trimmed.
std::string procedure_header_name(std::string_view trimmed_line);

std::vector<std::string> expand_variable_item(const std::string& item);
std::vector<std::string> collect_module_variables(std::string_view text);

struct ModuleSourceParts {
  std::string declarations;
  std::string statements;
};
ModuleSourceParts split_module_text(std::string_view text, bool keep_procedures);
std::string module_top_level_statements(std::string_view text);
bool find_procedure_in_text(std::string_view text, std::string_view name, bool require_export);

// "hh.mm.ss".
std::string time_of_day_text(const value::V7Date& date);

}  // namespace pelmora77::module
