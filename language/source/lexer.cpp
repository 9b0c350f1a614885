// Scanner, statement splitter and statement text tests of the built-in language.
#include "language/source/lexer.h"

#include <algorithm>
#include <array>

#include "core/text/text.h"

namespace pelmora77::module {

namespace {

struct KeywordSpelling {
  std::string_view russian;
  std::string_view english;
  std::string_view english_second;
};

constexpr std::array<KeywordSpelling, 21> kKeywords{{
    {"Процедура", "procedure", {}},
    {"Функция", "function", {}},
    {"КонецПроцедуры", "endprocedure", {}},
    {"КонецФункции", "endfunction", {}},
    {"Перем", "var", {}},
    {"Если", "if", {}},
    {"Тогда", "then", {}},
    {"ИначеЕсли", "elseif", "elsif"},
    {"Иначе", "else", {}},
    {"КонецЕсли", "endif", {}},
    {"Попытка", "try", {}},
    {"Исключение", "except", "exception"},
    {"КонецПопытки", "endtry", {}},
    {"Пока", "while", {}},
    {"Цикл", "do", {}},
    {"КонецЦикла", "enddo", {}},
    {"Для", "for", {}},
    {"По", "to", {}},
    {"Возврат", "return", {}},
    {"Прервать", "break", {}},
    {"Продолжить", "continue", {}},
}};

bool is_operator_start(char c) {
  return c == '%' || c == '*' || c == '+' || c == '-' || c == '/' || c == '<' || c == '=' ||
         c == '>';
}

// The last byte of `text` that is not blank and stands outside quoted literals, or 0.
char last_significant_byte(std::string_view text) {
  char last = 0;
  bool in_double = false;
  bool in_single = false;
  for (char c : text) {
    if (in_double) {
      if (c == '"') in_double = false;
      continue;
    }
    if (in_single) {
      if (c == '\'') in_single = false;
      continue;
    }
    if (c == '"') {
      in_double = true;
      last = 0;
      continue;
    }
    if (c == '\'') {
      in_single = true;
      last = 0;
      continue;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
  }
  return last;
}

bool has_open_parenthesis(std::string_view text) {
  int64_t depth = 0;
  bool in_double = false;
  bool in_single = false;
  for (char c : text) {
    if (in_double) {
      if (c == '"') in_double = false;
    } else if (in_single) {
      if (c == '\'') in_single = false;
    } else if (c == '"') {
      in_double = true;
    } else if (c == '\'') {
      in_single = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
  }
  return depth > 0;
}

std::string stripped_trimmed(std::string_view text) { return trim_blanks(strip_comment(text)); }

}  // namespace

std::string fold(std::string_view text) { return text::utf8_copy_or_empty(text); }

std::string canonical_keyword(std::string_view word) {
  const std::string folded = fold(word);
  if (folded.empty()) return {};
  for (const KeywordSpelling& k : kKeywords) {
    if (folded == fold(k.russian) || folded == k.english ||
        (!k.english_second.empty() && folded == k.english_second)) {
      return std::string(k.russian);
    }
  }
  return {};
}

std::string canonicalize_keywords(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 16);
  bool in_string = false;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '"') {
      out += c;
      if (in_string && i + 1 < line.size() && line[i + 1] == '"') {
        out += '"';
        i += 2;
        continue;
      }
      in_string = !in_string;
      ++i;
      continue;
    }
    if (in_string) {
      out += c;
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      out.append(line.substr(i));
      return out;
    }
    if (is_identifier_byte(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < line.size() && is_identifier_byte(static_cast<unsigned char>(line[end]))) ++end;
      const std::string_view word = line.substr(i, end - i);
      const std::string canonical = canonical_keyword(word);
      out.append(canonical.empty() ? std::string(word) : canonical);
      i = end;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

bool keyword_matches(std::string_view folded_word, std::string_view russian,
                     std::string_view english) {
  if (!folded_word.empty() && folded_word == fold(russian)) return true;
  return !english.empty() && folded_word == english;
}

bool starts_with_keyword(std::string_view statement, std::string_view keyword) {
  if (statement.size() < keyword.size()) return false;
  if (fold(statement.substr(0, keyword.size())) != fold(keyword)) return false;
  if (statement.size() == keyword.size()) return true;
  const char next = statement[keyword.size()];
  return next == ' ' || next == '\t' || next == '(';
}

std::string_view strip_comment(std::string_view line) {
  bool in_string = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      if (in_string && i + 1 < line.size() && line[i + 1] == '"') {
        ++i;
        continue;
      }
      in_string = !in_string;
    } else if (!in_string && c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string_view trim_blanks_view(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string trim_blanks(std::string_view text) { return std::string(trim_blanks_view(text)); }

std::optional<size_t> find_assignment(std::string_view s) {
  int64_t depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      continue;
    }
    if (c == '\'') {
      ++i;
      while (i < s.size() && s[i] != '\'') ++i;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (c == '=' && depth == 0) {
      if (i + 1 < s.size() && s[i + 1] == '=') continue;
      if (i > 0 && (s[i - 1] == '!' || s[i - 1] == '<' || s[i - 1] == '>')) continue;
      return i;
    }
  }
  return std::nullopt;
}

std::optional<size_t> is_variable_declaration(std::string_view statement) {
  size_t end = 0;
  while (end < statement.size() && statement[end] != ' ' && statement[end] != '\t' &&
         statement[end] != ';') {
    ++end;
  }
  const std::string word = fold(statement.substr(0, end));
  if (word == fold("Перем") || word == "var") return end;
  return std::nullopt;
}

bool is_name_list(std::string_view text) {
  std::string_view body = trim_blanks_view(strip_comment(text));
  if (!body.empty() && body.back() == ';') body = trim_blanks_view(body.substr(0, body.size() - 1));
  if (body.empty()) return false;
  size_t start = 0;
  while (start <= body.size()) {
    size_t comma = body.find(',', start);
    const bool last = comma == std::string_view::npos;
    std::string_view part = trim_blanks_view(body.substr(start, last ? body.npos : comma - start));
    if (part.empty()) return last && start == body.size() && start > 0;  // a trailing ","
    const size_t bracket = part.find('[');
    const std::string_view name = part.substr(0, bracket);
    if (name.empty() || !is_identifier_text(name)) return false;
    if (bracket != std::string_view::npos) {
      if (part.back() != ']' || part.size() - bracket <= 2) return false;
    }
    if (last) return true;
    start = comma + 1;
  }
  return true;
}

bool is_open_loop_header(std::string_view text) {
  const std::string folded = fold(text);
  if (!starts_with_word_exact(folded, fold("Пока")) && !starts_with_word_exact(folded, fold("Для")))
    return false;
  return folded.find(fold("цикл")) == std::string::npos;
}

StatementList split_statements(std::string_view text) {
  StatementList list;
  std::vector<std::string>& out = list.statements;
  std::vector<bool>& bits = list.ended_by_semicolon;
  std::vector<StatementPlace>& places = list.places;
  size_t accumulator_start = std::string_view::npos;  // offset of the accumulator's first byte
  std::string accumulator;
  bool accumulating = false;
  bool in_string = false;
  size_t line_start = 0;
  while (line_start <= text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = trim_blanks_view(text.substr(line_start, line_end - line_start));
    const bool at_end = line_end >= text.size();
    const size_t line_offset =
        line.empty() ? line_start : static_cast<size_t>(line.data() - text.data());
    const auto place_from = [&](size_t cut_at) {
      return accumulator_start != std::string_view::npos ? accumulator_start : line_offset + cut_at;
    };
    line_start = line_end + 1;
    if (!accumulating && !line.empty() && line[0] == '"' && !out.empty() && !bits.back() &&
        !trim_blanks_view(out.back()).empty() && trim_blanks_view(out.back()).back() == '=') {
      accumulator = out.back();
      accumulator += ' ';
      accumulating = true;
      accumulator_start = places.back().start;
      out.pop_back();
      bits.pop_back();
      places.pop_back();
    } else if (!accumulating && line == ";" && !out.empty() && !bits.back()) {
      bits.back() = true;
      if (at_end) break;
      continue;
    }
    size_t cut = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (c == '"') {
        if (in_string && i + 1 < line.size() && line[i + 1] == '"') {
          ++i;
          continue;
        }
        in_string = !in_string;
        continue;
      }
      if (in_string) continue;
      if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
      if (c == ';') {
        accumulator.append(line.substr(cut, i - cut));
        places.push_back({place_from(cut), line_offset + i});
        accumulator_start = std::string_view::npos;
        out.push_back(std::move(accumulator));
        bits.push_back(true);
        accumulator.clear();
        accumulating = false;
        cut = i + 1;
      }
    }
    accumulator.append(line.substr(cut));
    if (in_string) {
      accumulator_start = place_from(cut);
      accumulator += '\n';
      accumulating = true;
    } else {
      places.push_back({place_from(cut), line_offset + line.size()});
      accumulator_start = std::string_view::npos;
      out.push_back(std::move(accumulator));
      bits.push_back(false);
      accumulator.clear();
      accumulating = false;
    }
    if (at_end) break;
  }
  if (accumulating) {
    places.push_back({accumulator_start == std::string_view::npos ? text.size() : accumulator_start,
                      text.size()});
    out.push_back(std::move(accumulator));
    bits.push_back(false);
  }

  // Pass 2: join continuation lines.
  const std::string loop_word = fold("Цикл");
  std::optional<size_t> previous;
  for (size_t i = 0; i < out.size(); ++i) {
    const std::string current = stripped_trimmed(out[i]);
    const std::string folded_current = fold(current);
    if (folded_current == loop_word) {
      size_t from = 0;
      for (size_t j = i; j > 0; --j) {
        if (bits[j - 1]) {
          from = j;
          break;
        }
      }
      std::string joined;
      std::optional<size_t> first_nonempty;
      for (size_t j = from; j < i; ++j) {
        const std::string part = stripped_trimmed(out[j]);
        if (part.empty()) continue;
        if (!first_nonempty) first_nonempty = j;
        if (!joined.empty()) joined += ' ';
        joined += part;
      }
      if (first_nonempty && is_open_loop_header(joined)) {
        out[*first_nonempty] = joined + " " + current;
        bits[*first_nonempty] = bits[i];
        places[*first_nonempty].end = places[i].end;
        for (size_t j = *first_nonempty + 1; j <= i; ++j) {
          out[j].clear();
          bits[j] = false;
        }
        previous = *first_nonempty;
        continue;
      }
    }
    bool joined = false;
    if (previous && !bits[*previous]) {
      const std::string prev = stripped_trimmed(out[*previous]);
      std::string separator;
      if (folded_current == loop_word && is_open_loop_header(prev)) {
        separator = " ";
      } else if (is_variable_declaration(prev) && !prev.empty() && prev.back() == ',' &&
                 is_name_list(current)) {
        separator = " ";
      } else if (!prev.empty() && prev.back() == '"' && !current.empty() && current[0] == '"') {
        separator = "\n";
      } else if (is_operator_start(last_significant_byte(prev))) {
        separator = " ";
      } else if (!current.empty() && is_operator_start(current[0])) {
        separator = " ";
      } else if (has_open_parenthesis(prev)) {
        separator = " ";
      }
      if (!separator.empty()) {
        out[*previous] = prev + separator + current;
        bits[*previous] = bits[i];
        places[*previous].end = places[i].end;
        out[i].clear();
        bits[i] = false;
        joined = true;
      }
    }
    if (!joined) previous = i;
  }
  return list;
}

std::vector<SourceToken> tokenize_expression(std::string_view s) {
  std::vector<SourceToken> tokens;
  auto push = [&tokens](int32_t kind, std::string text = {}) {
    tokens.push_back(SourceToken{kind, std::move(text)});
  };
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '"') {
      std::string content;
      ++i;
      bool closed = false;
      bool broken = false;
      while (i < n) {
        const char d = s[i];
        if (d == '"') {
          if (i + 1 < n && s[i + 1] == '"') {
            content += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        if (d == '\r' || d == '\n') {
          size_t j = i;
          for (;;) {
            while (j < n && (s[j] == ' ' || s[j] == '\t' || s[j] == '\r' || s[j] == '\n')) ++j;
            if (j + 1 < n && s[j] == '/' && s[j + 1] == '/') {
              while (j < n && s[j] != '\n') ++j;
              continue;
            }
            break;
          }
          if (j < n && s[j] == '|') {
            content += "\r\n";
            i = j + 1;
            continue;
          }
          broken = true;
          break;
        }
        content += d;
        ++i;
      }
      if (!closed || broken) {
        push(token_kind::error, std::move(content));
        continue;
      }
      if (!tokens.empty() && tokens.back().kind == token_kind::string) {
        tokens.back().text += "\r\n";
        tokens.back().text += content;
      } else {
        push(token_kind::string, std::move(content));
      }
      continue;
    }
    if (c == '\'') {
      const size_t close = s.find('\'', i + 1);
      if (close == std::string_view::npos) {
        push(token_kind::error, std::string(s.substr(i + 1)));
        i = n;
      } else {
        push(token_kind::date, std::string(s.substr(i + 1, close - i - 1)));
        i = close + 1;
      }
      continue;
    }
    if (c >= '0' && c <= '9') {
      size_t end = i;
      while (end < n && s[end] >= '0' && s[end] <= '9') ++end;
      if (end + 1 < n && s[end] == '.' && s[end + 1] >= '0' && s[end + 1] <= '9') {
        ++end;
        while (end < n && s[end] >= '0' && s[end] <= '9') ++end;
      }
      push(token_kind::number, std::string(s.substr(i, end - i)));
      i = end;
      continue;
    }
    if (is_identifier_byte(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < n && is_identifier_byte(static_cast<unsigned char>(s[end]))) ++end;
      if (end < n && s[end] == '[') {
        int depth = 0;
        size_t j = end;
        bool matched = false;
        while (j < n) {
          const char d = s[j];
          if (d == '"' || d == '\'') {
            ++j;
            while (j < n) {
              if (s[j] == d) {
                if (j + 1 < n && s[j + 1] == d) {
                  j += 2;
                  continue;
                }
                break;
              }
              ++j;
            }
            ++j;
            continue;
          }
          if (d == '[') ++depth;
          if (d == ']' && --depth == 0) {
            matched = true;
            break;
          }
          ++j;
        }
        if (!matched || j == end + 1) {
          push(token_kind::error);
          i = matched ? j + 1 : n;
          continue;
        }
        push(token_kind::identifier, std::string(s.substr(i, j + 1 - i)));
        i = j + 1;
        continue;
      }
      push(token_kind::identifier, std::string(s.substr(i, end - i)));
      i = end;
      continue;
    }
    ++i;
    switch (c) {
      case '?':
        push(token_kind::identifier, "?");
        break;
      case '+':
        push(token_kind::plus);
        break;
      case '-':
        push(token_kind::minus);
        break;
      case '*':
        push(token_kind::multiply);
        break;
      case '/':
        push(token_kind::divide);
        break;
      case '%':
        push(token_kind::remainder);
        break;
      case '=':
        push(token_kind::equal);
        break;
      case '.':
        push(token_kind::dot);
        break;
      case '(':
        push(token_kind::open_paren);
        break;
      case ')':
        push(token_kind::close_paren);
        break;
      case ',':
        push(token_kind::comma);
        break;
      case '<':
        if (i < n && s[i] == '=') {
          push(token_kind::less_equal);
          ++i;
        } else if (i < n && s[i] == '>') {
          push(token_kind::not_equal);
          ++i;
        } else {
          push(token_kind::less);
        }
        break;
      case '>':
        if (i < n && s[i] == '=') {
          push(token_kind::greater_equal);
          ++i;
        } else {
          push(token_kind::greater);
        }
        break;
      default:
        push(token_kind::error);
        break;
    }
  }
  push(token_kind::end);
  return tokens;
}

std::optional<std::string> single_string_literal(std::string_view text) {
  std::vector<SourceToken> tokens = tokenize_expression(text);
  if (tokens.size() != 2 || tokens[0].kind != token_kind::string) return std::nullopt;
  return std::move(tokens[0].text);
}

std::pair<int32_t, bool> count_call_arguments(const std::vector<SourceToken>& tokens,
                                              size_t index) {
  if (index + 1 >= tokens.size() || tokens[index + 1].kind != token_kind::open_paren) {
    return {0, true};
  }
  int32_t depth = 1;
  int32_t count = 0;
  bool argument_empty = true;
  for (size_t j = index + 2; j < tokens.size(); ++j) {
    const int32_t kind = tokens[j].kind;
    if (kind == token_kind::end) return {0, false};
    if (kind == token_kind::open_paren) ++depth;
    if (kind == token_kind::close_paren && --depth == 0) {
      return {argument_empty ? count : count + 1, !(argument_empty && count > 0)};
    }
    if (kind == token_kind::comma && depth == 1) {
      if (argument_empty) return {0, false};
      ++count;
      argument_empty = true;
      continue;
    }
    argument_empty = false;
  }
  return {0, false};
}

std::optional<std::string> parse_label(std::string_view text, bool require_colon) {
  std::string_view t = trim_blanks_view(text);
  if (t.empty() || t[0] != '~') return std::nullopt;
  t.remove_prefix(1);
  if (require_colon) {
    if (t.empty() || t.back() != ':') return std::nullopt;
    t.remove_suffix(1);
  }
  if (t.empty() || !is_identifier_text(t)) return std::nullopt;
  std::string folded = fold(t);
  if (folded.empty()) return std::nullopt;
  return folded;
}

int64_t find_loop_keyword(std::string& header) {
  size_t position = header.find(" Цикл");
  if (position == std::string::npos) position = header.find(" цикл");
  if (position != std::string::npos) return static_cast<int64_t>(position);
  const std::string_view word_upper = "Цикл";
  const std::string_view word_lower = "цикл";
  auto ends_with = [&header](std::string_view suffix) {
    return header.size() >= suffix.size() &&
           std::string_view(header).substr(header.size() - suffix.size()) == suffix;
  };
  size_t at = std::string::npos;
  if (ends_with(word_upper) || ends_with(word_lower)) {
    at = header.size() - word_upper.size();
  } else {
    const std::string folded = fold(header);
    const std::string folded_word = fold(word_upper);
    if (folded.size() > folded_word.size() &&
        std::string_view(folded).substr(folded.size() - folded_word.size()) == folded_word &&
        !is_identifier_byte(
            static_cast<unsigned char>(folded[folded.size() - folded_word.size() - 1]))) {
      at = header.size() - folded_word.size();
    }
  }
  if (at == std::string::npos) return -1;
  header.insert(at, 1, ' ');
  return static_cast<int64_t>(at);
}

bool is_all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_text(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return is_identifier_byte(static_cast<unsigned char>(c)); });
}

bool starts_with_word_exact(std::string_view text, std::string_view word) {
  return text.size() > word.size() && text.substr(0, word.size()) == word &&
         (text[word.size()] == ' ' || text[word.size()] == '\t');
}

bool starts_with_word_folded(std::string_view text, std::string_view word) {
  if (text.size() <= word.size()) return false;
  const char next = text[word.size()];
  if (next != ' ' && next != '\t') return false;
  return fold(text.substr(0, word.size())) == fold(word);
}

bool is_keyword_statement(std::string_view statement, std::string_view keyword) {
  const std::string folded_keyword = fold(keyword);
  if (fold(statement) == folded_keyword) return true;
  if (statement.size() <= keyword.size()) return false;
  if (keyword.empty() || keyword.back() != ' ') {
    const char next = statement[keyword.size()];
    if (next != ' ' && next != '\t' && next != '(') return false;
  }
  return fold(statement.substr(0, keyword.size())) == folded_keyword;
}

bool equals_folded(std::string_view folded_text, std::string_view bytes) {
  return fold(bytes) == folded_text;
}

bool ends_with_word_at(std::string_view text, std::string_view suffix) {
  if (text.size() <= suffix.size()) return false;
  if (text.substr(text.size() - suffix.size()) != suffix) return false;
  return !is_identifier_byte(static_cast<unsigned char>(text[text.size() - suffix.size() - 1]));
}

bool is_loop_header(std::string_view statement) {
  if (!starts_with_word_folded(statement, "Пока") && !starts_with_word_folded(statement, "Для"))
    return false;
  if (statement.find(" Цикл") != std::string_view::npos ||
      statement.find(" цикл") != std::string_view::npos)
    return true;
  const std::string folded = fold(statement);
  if (folded.find(" " + fold("Цикл")) != std::string::npos) return true;
  return ends_with_word_at(statement, "Цикл") || ends_with_word_at(statement, "цикл");
}

void collect_identifiers(std::string_view text, std::unordered_set<std::string>& words,
                         std::unordered_set<std::string>& indexed_words) {
  bool in_string = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      if (in_string && i + 1 < text.size() && text[i + 1] == '"') {
        i += 2;
        continue;
      }
      in_string = !in_string;
      ++i;
      continue;
    }
    if (in_string) {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') return;
    if (is_identifier_byte(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < text.size() && is_identifier_byte(static_cast<unsigned char>(text[end]))) ++end;
      std::string word = fold(text.substr(i, end - i));
      size_t after = end;
      while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
      if (!word.empty()) {
        if (after < text.size() && text[after] == '[') indexed_words.insert(word);
        words.insert(std::move(word));
      }
      i = end;
      continue;
    }
    ++i;
  }
}

std::string source_line(std::string_view statement) {
  return trim_blanks(strip_comment(statement));
}

std::string_view drop_semicolon(std::string_view text) {
  if (!text.empty() && text.back() == ';') text.remove_suffix(1);
  return text;
}

int64_t find_keyword_across_lines(std::string& statement, std::string_view first,
                                  std::string_view second, const std::vector<std::string>& lines,
                                  size_t& line_index) {
  for (;;) {
    size_t position = statement.rfind(first);
    if (position == std::string::npos && !second.empty()) position = statement.rfind(second);
    if (position == std::string::npos) {
      position = fold(statement).rfind(fold(first));
    }
    if (position != std::string::npos) return static_cast<int64_t>(position);
    if (first.size() >= 2 && first[0] == ' ') {
      const std::string_view bare_first = first.substr(1);
      const std::string_view bare_second = second.empty() ? second : second.substr(1);
      size_t at = std::string::npos;
      if (ends_with_word_at(statement, bare_first)) {
        at = statement.size() - bare_first.size();
      } else if (!bare_second.empty() && ends_with_word_at(statement, bare_second)) {
        at = statement.size() - bare_second.size();
      } else {
        const std::string folded = fold(statement);
        const std::string folded_word = fold(bare_first);
        if (folded.size() > folded_word.size() &&
            std::string_view(folded).substr(folded.size() - folded_word.size()) == folded_word &&
            !is_identifier_byte(
                static_cast<unsigned char>(statement[statement.size() - folded_word.size() - 1]))) {
          at = statement.size() - folded_word.size();
        }
      }
      if (at != std::string::npos) {
        statement.insert(at, 1, ' ');
        return static_cast<int64_t>(at);
      }
    }
    for (;;) {
      ++line_index;
      if (line_index >= lines.size()) return -1;
      const std::string next = source_line(lines[line_index]);
      if (next.empty()) continue;
      statement += ' ';
      statement += next;
      break;
    }
  }
}

namespace {

// Where a keyword (preceded by a blank, followed by a blank or the end) first stands outside
// string literals at or after `from`; npos when nowhere. Returns the position of the blank.
size_t find_top_level_word(std::string_view text, std::string_view word, size_t from) {
  const std::string folded_word = fold(word);
  bool in_string = false;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '"') {
      in_string = !in_string;
      continue;
    }
    if (in_string || (text[i] != ' ' && text[i] != '\t')) continue;
    const size_t start = i + 1;
    if (text.size() - start < word.size()) return std::string_view::npos;
    if (fold(text.substr(start, word.size())) != folded_word) continue;
    const size_t after = start + word.size();
    if (after == text.size() || text[after] == ' ' || text[after] == '\t') return i;
  }
  return std::string_view::npos;
}

bool starts_with_keyword_word(std::string_view text, std::string_view keyword) {
  if (text.size() < keyword.size() || fold(text.substr(0, keyword.size())) != fold(keyword))
    return false;
  return text.size() == keyword.size() || text[keyword.size()] == ' ' ||
         text[keyword.size()] == '\t';
}

}  // namespace

std::vector<std::string> split_compound_statement(std::string_view statement) {
  std::vector<std::string> pieces;
  std::string_view rest = statement;
  // Each pass takes one header off the front; whatever is left is one statement.
  for (int guard = 0; guard < 64; ++guard) {
    const std::string_view text = trim_blanks_view(rest);
    const std::string_view code = trim_blanks_view(strip_comment(text));
    size_t header_end = std::string_view::npos;
    if (starts_with_keyword_word(code, "Если") || starts_with_keyword_word(code, "ИначеЕсли")) {
      const size_t at = find_top_level_word(code, "Тогда", 0);
      if (at != std::string_view::npos) header_end = at + 1 + std::string_view("Тогда").size();
    } else if (starts_with_keyword_word(code, "Пока") || starts_with_keyword_word(code, "Для")) {
      const size_t at = find_top_level_word(code, "Цикл", 0);
      if (at != std::string_view::npos) header_end = at + 1 + std::string_view("Цикл").size();
    } else if (starts_with_keyword_word(code, "Иначе")) {
      header_end = std::string_view("Иначе").size();
    } else if (starts_with_keyword_word(code, "Попытка")) {
      header_end = std::string_view("Попытка").size();
    } else if (starts_with_keyword_word(code, "Исключение")) {
      header_end = std::string_view("Исключение").size();
    }
    if (header_end == std::string_view::npos) break;
    const std::string_view after = trim_blanks_view(text.substr(header_end));
    if (after.empty() || after.rfind("//", 0) == 0) break;
    pieces.emplace_back(text.substr(0, header_end));
    rest = after;
  }
  pieces.emplace_back(pieces.empty() ? statement : trim_blanks_view(rest));
  return pieces;
}

std::u16string_view trim_spaces_utf16(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

}  // namespace pelmora77::module
