// Name keys, decimal conversions and quoted-field splitting shared by the model loaders.
#include "metadata/model/name_keys.h"

#include "core/failure.h"
#include "core/text/text.h"
#include "platform/invariant_upper_case.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pelmora77::application {

bool is_wide_space(char16_t c) {
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return true;
  if (c < 0x1680) return false;
  return c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

bool is_wide_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool is_wide_alnum(char16_t c) {
  return is_wide_digit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0x0400 && c <= 0x045F);
}

namespace {

bool is_trimmed_away(char16_t c) { return c == 0 || c == 0x00FF || is_wide_space(c); }

char16_t fold_unit(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x042F)) return c + 0x20;
  if (c == 0x0401) return 0x0451;
  return c;
}

struct ParsedInteger {
  bool any_digit = false;
  bool negative = false;
  bool overflow = false;
  uint64_t magnitude = 0;
  size_t end = 0;  // index after the last digit
};

// Reads optional white space, one sign and the longest run of digits; the magnitude saturates
// above `limit` with the overflow flag set.
ParsedInteger scan_integer(const std::u16string& text, uint64_t limit) {
  ParsedInteger result;
  size_t i = 0;
  while (i < text.size() && is_wide_space(text[i])) ++i;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    result.negative = text[i] == u'-';
    ++i;
  }
  for (; i < text.size() && is_wide_digit(text[i]); ++i) {
    result.any_digit = true;
    const uint64_t digit = text[i] - u'0';
    if (result.overflow) continue;
    if (result.magnitude > (limit - digit) / 10) {
      result.overflow = true;
      result.magnitude = limit;
      continue;
    }
    result.magnitude = result.magnitude * 10 + digit;
  }
  result.end = i;
  return result;
}

}  // namespace

std::u16string trim_wide_space(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_wide_space(text[begin])) ++begin;
  while (end > begin && is_wide_space(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::u16string trim_metadata_text(const std::u16string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_trimmed_away(text[begin])) ++begin;
  while (end > begin && is_trimmed_away(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string fold_name_case(const std::u16string& text) {
  std::u16string folded(text);
  for (char16_t& c : folded) c = fold_unit(c);
  return folded;
}

std::u16string compact_name_key(const std::u16string& text) {
  const std::u16string trimmed = trim_metadata_text(text);
  std::u16string key;
  key.reserve(trimmed.size());
  for (char16_t c : trimmed) {
    if (is_wide_space(c) || c == 0x00A0) continue;
    key.push_back(fold_unit(c));
  }
  return key;
}

namespace {

// The letters that fold_unit covers compare through it; any other unit through the system's
// invariant upper case, asked only when the two units differ.
bool units_equal_folded(char16_t left, char16_t right) {
  if (left == right) return true;
  const char16_t folded_left = fold_unit(left);
  const char16_t folded_right = fold_unit(right);
  if (folded_left == folded_right) return true;
  if (folded_left != left || folded_right != right) return false;
  const char16_t pair[2] = {left, right};
  const std::optional<std::u16string> upper =
      platform::upper_case_invariant(std::u16string_view(pair, 2));
  return upper && (*upper)[0] == (*upper)[1];
}

}  // namespace

bool equal_folded(std::u16string_view left, std::u16string_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (!units_equal_folded(left[i], right[i])) return false;
  }
  return true;
}

std::u16string journal_name_key(const std::u16string& text) {
  std::u16string key;
  key.reserve(text.size());
  for (char16_t c : text) {
    if (is_wide_space(c) || c == u'_' || c == u'-' || c == u'.') continue;
    key.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c);
  }
  return key;
}

bool is_metadata_id_text(const std::u16string& text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!is_wide_digit(c) && c != u'-') return false;
  }
  return true;
}

bool is_src_metadata_id(const std::u16string& text) {
  if (text.empty() || text.size() > 10 || text[0] < u'1' || text[0] > u'9') return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (!is_wide_digit(c)) return false;
    value = value * 10 + (c - u'0');
  }
  return value <= 0xFFFFFFFFu;
}

bool is_decimal_digits(const std::u16string& text) { return text::is_all_digits(text); }

int32_t parse_non_negative_decimal(const std::u16string& text) {
  constexpr uint64_t kMax = std::numeric_limits<int32_t>::max();
  const ParsedInteger parsed = scan_integer(text, kMax);
  if (!parsed.any_digit || parsed.end != text.size() || parsed.negative) return 0;
  return static_cast<int32_t>(parsed.magnitude);
}

int32_t parse_stoi(const std::u16string& text) {
  const ParsedInteger parsed = scan_integer(text, uint64_t{1} << 31);
  if (!parsed.any_digit) throw std::invalid_argument("invalid stoi argument");
  const uint64_t limit = parsed.negative ? (uint64_t{1} << 31) : (uint64_t{1} << 31) - 1;
  if (parsed.overflow || parsed.magnitude > limit) {
    throw std::out_of_range("stoi argument out of range");
  }
  return parsed.negative ? static_cast<int32_t>(-static_cast<int64_t>(parsed.magnitude))
                         : static_cast<int32_t>(parsed.magnitude);
}

int64_t parse_stoll(const std::u16string& text) {
  const ParsedInteger parsed = scan_integer(text, uint64_t{1} << 63);
  if (!parsed.any_digit) throw std::invalid_argument("invalid stoll argument");
  const uint64_t limit = parsed.negative ? (uint64_t{1} << 63) : (uint64_t{1} << 63) - 1;
  if (parsed.overflow || parsed.magnitude > limit) {
    throw std::out_of_range("stoll argument out of range");
  }
  if (!parsed.negative) return static_cast<int64_t>(parsed.magnitude);
  return parsed.magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                                 : -static_cast<int64_t>(parsed.magnitude);
}

uint64_t parse_stoul(const std::u16string& text) {
  const ParsedInteger parsed = scan_integer(text, std::numeric_limits<uint64_t>::max());
  if (!parsed.any_digit) throw std::invalid_argument("invalid stoul argument");
  if (parsed.overflow) throw std::out_of_range("stoul argument out of range");
  // Like the standard conversion, a minus sign wraps the value around.
  return parsed.negative ? uint64_t{0} - parsed.magnitude : parsed.magnitude;
}

uint32_t parse_stoul32(const std::u16string& text) {
  const ParsedInteger parsed = scan_integer(text, std::numeric_limits<uint32_t>::max());
  if (!parsed.any_digit) throw std::invalid_argument("invalid stoul argument");
  if (parsed.overflow) throw std::out_of_range("stoul argument out of range");
  const auto magnitude = static_cast<uint32_t>(parsed.magnitude);
  return parsed.negative ? uint32_t{0} - magnitude : magnitude;
}

std::u16string invariant_upper_name(std::u16string_view text) {
  if (text.empty()) return {};
  std::optional<std::u16string> upper = platform::upper_case_invariant(text);
  if (!upper || upper->size() != text.size()) throw Failure("canonical_case_mapping_failed");
  return std::move(*upper);
}

std::u16string pick_display_string(const std::vector<std::u16string>& fields) {
  if (fields.size() > 3 && !fields[3].empty()) return fields[3];
  if (fields.size() > 1 && !fields[1].empty()) return fields[1];
  return {};
}

std::vector<std::u16string> split_quoted_fields(const char16_t* text, size_t length) {
  std::vector<std::u16string> fields;
  std::u16string field;
  bool in_quotes = false;
  // A quoted empty field at the end of a line is still a field: "{\"1\",\"\"}" has two.
  bool field_quoted = false;
  for (size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      if (in_quotes && i + 1 < length && text[i + 1] == u'"') {
        field.push_back(u'"');
        ++i;
      } else {
        in_quotes = !in_quotes;
        field_quoted = true;
      }
      continue;
    }
    if (c == u',' && !in_quotes) {
      fields.push_back(std::move(field));
      field.clear();
      field_quoted = false;
      continue;
    }
    if (in_quotes) field.push_back(c);
  }
  if (in_quotes || !field.empty() || field_quoted) {
    fields.push_back(std::move(field));
  } else if (length > 0 && text[length - 1] == u',') {
    fields.emplace_back();
  }
  return fields;
}

std::vector<std::u16string> split_identity(const std::u16string& text) {
  std::vector<std::u16string> segments;
  size_t begin = 0;
  for (;;) {
    const size_t dot = text.find(u'.', begin);
    if (dot == std::u16string::npos) break;
    segments.push_back(text.substr(begin, dot - begin));
    begin = dot + 1;
  }
  segments.push_back(text.substr(begin));
  return segments;
}

std::u16string object_kind_word(int code) {
  switch (code) {
    case 1:
      return u"constant";
    case 2:
      return u"catalog";
    case 3:
      return u"document";
    case 4:
      return u"journal";
    case 5:
      return u"report";
    case 6:
      return u"processing";
    default:
      return {};
  }
}

std::u16string normalize_object_kind(const std::u16string& kind) {
  struct Spelling {
    const char16_t* canonical;
    std::vector<std::u16string> accepted;
  };
  static const std::vector<Spelling> kSpellings = {
      {u"catalog", {u"catalog", u"catalogue", u"справочник", u"справочники", u"каталог"}},
      {u"document", {u"document", u"документ", u"документы"}},
      {u"journal", {u"journal", u"журнал", u"журналы"}},
      {u"report", {u"report", u"отчет", u"отчеты"}},
      {u"processing", {u"processing", u"обработка", u"обработки"}},
  };
  std::u16string folded = fold_name_case(trim_metadata_text(kind));
  for (const Spelling& spelling : kSpellings) {
    for (const std::u16string& accepted : spelling.accepted) {
      if (folded == accepted) return spelling.canonical;
    }
  }
  return folded;
}

}  // namespace pelmora77::application

namespace pelmora77::form {

namespace {

bool is_dropped_in_identifier(char16_t c) {
  return c == u'-' || c == u'_' || application::is_wide_space(c);
}

char16_t fold_identifier_unit(char16_t c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0x0410 && c <= 0x042F)) return c + 0x20;
  if (c == 0x0401) return 0x0451;
  return c;
}

}  // namespace

std::u16string fold_identifier(std::u16string_view name) {
  std::u16string folded;
  folded.reserve(name.size());
  for (char16_t c : name) {
    if (!is_dropped_in_identifier(c)) folded.push_back(fold_identifier_unit(c));
  }
  return folded;
}

bool next_folded_char(std::u16string_view name, size_t& position, char16_t& folded) {
  while (position < name.size() && is_dropped_in_identifier(name[position])) ++position;
  if (position >= name.size()) return false;
  folded = fold_identifier_unit(name[position++]);
  return true;
}

int compare_folded(std::u16string_view left, std::u16string_view right) {
  size_t i = 0;
  size_t j = 0;
  for (;;) {
    char16_t a = 0;
    char16_t b = 0;
    const bool has_a = next_folded_char(left, i, a);
    const bool has_b = next_folded_char(right, j, b);
    if (!has_a || !has_b) return has_a ? 1 : (has_b ? -1 : 0);
    if (a != b) return a < b ? -1 : 1;
  }
}

const std::vector<std::vector<std::u16string>>& standard_field_synonyms() {
  static const std::vector<std::vector<std::u16string>> groups = {
      {u"Код", u"CODE"},
      {u"Наименование", u"DESCR"},
      {u"ПолноеНаименование", u"ПолнНаименование", u"FULLDESCR"},
      {u"ЭтоГруппа", u"Группа", u"ISFOLDER"},
      {u"Родитель", u"PARENTID"},
      {u"ПометкаУдаления", u"ISMARK"},
      {u"ДатаДок", u"Дата", u"DATE"},
      {u"НомерДок", u"Номер", u"DOCNO"},
      {u"Проведен", u"Проведён", u"CLOSED"},
      {u"Автор", u"AUTHOR"},
      {u"НомерСтроки", u"LINENO"},
      {u"Идентификатор", u"ID"},
      {u"ИдентификаторДокумента", u"IDDOC"},
  };
  return groups;
}

StandardFieldIndex build_standard_field_index() {
  StandardFieldIndex index;
  const auto& groups = standard_field_synonyms();
  for (size_t row = 0; row < groups.size(); ++row) {
    for (const std::u16string& name : groups[row]) {
      index.emplace(fold_identifier(name), static_cast<int32_t>(row + 1));
    }
  }
  return index;
}

const StandardFieldIndex& standard_field_index() {
  static const StandardFieldIndex index = build_standard_field_index();
  return index;
}

int32_t standard_field_group(std::u16string_view name) {
  const StandardFieldIndex& index = standard_field_index();
  const auto found = index.find(name);
  return found == index.end() ? 0 : found->second;
}

int32_t standard_field_role(std::u16string_view word) {
  struct RoleWord {
    std::u16string_view word;
    int32_t role;
  };
  static constexpr RoleWord roles[] = {
      {u"код", standard_role_code},
      {u"code", standard_role_code},
      {u"наименование", standard_role_description},
      {u"descr", standard_role_description},
      {u"родитель", standard_role_parent},
      {u"parentid", standard_role_parent},
      {u"владелец", standard_role_owner},
      {u"parentext", standard_role_owner},
      {u"этогруппа", standard_role_is_folder},
      {u"группа", standard_role_is_folder},
      {u"isfolder", standard_role_is_folder},
      {u"пометкаудаления", standard_role_deletion_mark},
      {u"ismark", standard_role_deletion_mark},
      {u"номердок", standard_role_number},
      {u"docno", standard_role_number},
      {u"датадок", standard_role_date},
      {u"date", standard_role_date},
      {u"проведен", standard_role_posted},
      {u"проведён", standard_role_posted},
      {u"closed", standard_role_posted},
      {u"номерстроки", standard_role_line_number},
      {u"lineno", standard_role_line_number},
      {u"идентификатор", standard_role_identifier},
      {u"id", standard_role_identifier},
      {u"идентификатордокумента", standard_role_identifier},
      {u"iddoc", standard_role_identifier},
  };
  const std::u16string folded = fold_identifier(word);
  for (const RoleWord& entry : roles) {
    if (entry.word == folded) return entry.role;
  }
  return standard_role_none;
}

namespace {

// same_identifier from its exact-equality step on, without the empty-name test.
bool same_identifier_tail(std::u16string_view a, std::u16string_view b) {
  if (a == b) return true;
  if (compare_folded(a, b) == 0) return true;
  const int32_t group = standard_field_group(a);
  return group != 0 && standard_field_group(b) == group;
}

}  // namespace

bool same_identifier(std::u16string_view a, std::u16string_view b) {
  if (a.empty()) return false;
  return same_identifier_tail(a, b);
}

bool names_match(std::u16string_view a, std::u16string_view b) {
  if (a.empty() || b.empty()) return false;
  if (a.find(u'_') != std::u16string_view::npos || b.find(u'_') != std::u16string_view::npos) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (fold_identifier_unit(a[i]) != fold_identifier_unit(b[i])) return false;
    }
    return true;
  }
  return same_identifier_tail(a, b);
}

void add_unique_name(std::vector<std::u16string>& names, const std::u16string& name) {
  if (name.empty()) return;
  for (const std::u16string& present : names) {
    if (compare_folded(present, name) == 0) return;
  }
  names.push_back(name);
}

std::vector<std::u16string> name_with_synonyms(const std::u16string& name) {
  std::vector<std::u16string> names;
  add_unique_name(names, name);
  const int32_t group = standard_field_group(name);
  if (group == 0) return names;
  for (const std::u16string& synonym : standard_field_synonyms()[group - 1]) {
    add_unique_name(names, synonym);
  }
  return names;
}

}  // namespace pelmora77::form
