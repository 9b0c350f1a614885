// The scanner of the built-in language's source text: keywords in both languages, the statement
// splitter that turns module text into logical statements, the expression tokenizer and the small
// text tests that the preparation, the executor and the checker share.
//
// Promises: every function is pure over UTF-8 bytes (only find_loop_keyword and
// find_keyword_across_lines change the statement they are given), never throws for malformed
// text (bad literals and characters become error tokens) and compares names case-insensitively
// through the folding of the text layer, under which invalid UTF-8 matches nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pelmora77::module {

// Token kinds of an expression.
namespace token_kind {
inline constexpr int32_t number = 0;
inline constexpr int32_t string = 1;
inline constexpr int32_t date = 2;
inline constexpr int32_t identifier = 3;
inline constexpr int32_t plus = 4;
inline constexpr int32_t minus = 5;
inline constexpr int32_t multiply = 6;
inline constexpr int32_t divide = 7;
inline constexpr int32_t remainder = 8;
inline constexpr int32_t less = 9;
inline constexpr int32_t less_equal = 10;
inline constexpr int32_t equal = 11;
inline constexpr int32_t not_equal = 12;
inline constexpr int32_t greater_equal = 13;
inline constexpr int32_t greater = 14;
inline constexpr int32_t dot = 15;
inline constexpr int32_t open_paren = 16;
inline constexpr int32_t close_paren = 17;
inline constexpr int32_t comma = 18;
inline constexpr int32_t end = 19;
inline constexpr int32_t error = 20;
}  // namespace token_kind

struct SourceToken {
  int32_t kind = token_kind::end;
  std::string text;
};

// Logical statements and, parallel to them, whether each was ended by ";".
// Where a statement lies in the text: byte offsets, end exclusive. Joined lines reach from the
// first one's start to the last one's end.
struct StatementPlace {
  size_t start = 0;
  size_t end = 0;
};

struct StatementList {
  std::vector<std::string> statements;
  std::vector<bool> ended_by_semicolon;
  std::vector<StatementPlace> places;  // one per statement
};

inline bool is_identifier_byte(unsigned char c) {
  return c == '_' || c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}
inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string fold(std::string_view text);  // text::utf8_copy_or_empty

// The canonical Russian spelling of a keyword, or empty when the word is none.
std::string canonical_keyword(std::string_view word);
std::string canonicalize_keywords(std::string_view line);
// The folded Russian form equals the word (already folded), or the word equals `english`.
bool keyword_matches(std::string_view folded_word, std::string_view russian,
                     std::string_view english = {});
bool starts_with_keyword(std::string_view statement, std::string_view keyword);
std::string_view strip_comment(std::string_view line);
std::string trim_blanks(std::string_view text);
// The UTF-16 text without leading and trailing SPACE (U+0020 only: TAB and line ends stay).
std::u16string_view trim_spaces_utf16(std::u16string_view text);
std::string_view trim_blanks_view(std::string_view text);
// Position of the top-level "=" of an assignment.
std::optional<size_t> find_assignment(std::string_view statement);
// Length of the first word when it is "Перем"/"Var".
std::optional<size_t> is_variable_declaration(std::string_view statement);
StatementList split_statements(std::string_view text);
// A canonical statement that holds a block header and more text on one line ("Если А Тогда
// Перейти ~М", "Для И = 1 По 3 Цикл С = С + И", "Исключение Сообщить(1)", "Иначе Пока ...")
// as the header and the statements that follow it, in the order written; any other statement
// as itself. Keywords inside string literals are not looked at.
std::vector<std::string> split_compound_statement(std::string_view statement);
std::vector<SourceToken> tokenize_expression(std::string_view text);
std::optional<std::string> single_string_literal(std::string_view text);
// For an identifier at `index` followed by "(": the number of its arguments; valid = false for
// an empty argument before "," or a missing ")".
std::pair<int32_t, bool> count_call_arguments(const std::vector<SourceToken>& tokens, size_t index);
// The folded name of a label statement ("~Имя:") or of a jump target.
std::optional<std::string> parse_label(std::string_view text, bool require_colon);
// Position of " Цикл" in a loop header; a header ending in "Цикл" gets a SPACE inserted.
int64_t find_loop_keyword(std::string& header);
bool is_all_digits(std::string_view text);
bool is_identifier_text(std::string_view text);

// Statement helpers.
bool starts_with_word_exact(std::string_view text, std::string_view word);
bool starts_with_word_folded(std::string_view text, std::string_view word);
bool is_keyword_statement(std::string_view statement, std::string_view keyword);
bool equals_folded(std::string_view folded_text, std::string_view bytes);
bool ends_with_word_at(std::string_view text, std::string_view suffix);
bool is_open_loop_header(std::string_view text);
bool is_loop_header(std::string_view statement);
bool is_name_list(std::string_view text);
void collect_identifiers(std::string_view text, std::unordered_set<std::string>& words,
                         std::unordered_set<std::string>& indexed_words);
// The source line of a statement: comment stripped, blanks trimmed.
std::string source_line(std::string_view statement);
// Removes one trailing ";".
std::string_view drop_semicolon(std::string_view text);
// The closing keyword of a statement (" Тогда", " Цикл"), which may stand on following
// statements: those are joined into `statement` and `line_index` moves to the last one joined.
int64_t find_keyword_across_lines(std::string& statement, std::string_view first,
                                  std::string_view second, const std::vector<std::string>& lines,
                                  size_t& line_index);

}  // namespace pelmora77::module
