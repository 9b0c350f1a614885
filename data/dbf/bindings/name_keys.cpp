// Name keys, standard fields, binding keys and the dictionary and column lookups of the data
// provider. All are linear scans over short lists.
#include "data/dbf/bindings/name_keys.h"

#include <array>
#include <string>

#include "core/text/text.h"
#include "data/dbf/session/dictionary_reader.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

namespace {

char16_t lower_unit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  if (c >= u'А' && c <= u'Я') return static_cast<char16_t>(c + 32);
  if (c == u'Ё') return u'ё';
  return c;
}

char16_t upper_unit(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= u'а' && c <= u'я') return static_cast<char16_t>(c - 32);
  if (c == u'ё') return u'Ё';
  return c;
}

bool is_white(char16_t c) {
  return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000 ||
         c == 0x00A0 || c == 0x202F;
}

// White space, '_', '-' and '.' do not count in a name key. Folding never turns a unit into one
// of these or one of these into another unit, so they may be tested before or after folding.
bool is_key_separator(char16_t c) { return is_white(c) || c == u'_' || c == u'-' || c == u'.'; }

bool begins_with_periodic_mark(const std::u16string& text) {
  return text.size() > 2 && text[0] == u'(' && (text[1] == u'P' || text[1] == u'p') &&
         text[2] == u')';
}

// Drops `word` and the white space after it when the folded text begins with them.
std::u16string drop_leading_word(const std::u16string& folded, std::u16string_view word) {
  if (folded.size() > word.size() && std::u16string_view(folded).substr(0, word.size()) == word &&
      is_white(folded[word.size()])) {
    return trim_white_space(folded.substr(word.size()));
  }
  return trim_white_space(folded);
}

bool description_matches(const DictionaryField& field, const std::u16string& key) {
  const std::u16string own = dd_description_key(field.description);
  if (own == key) return true;
  const std::u16string trimmed = trim_white_space(field.description);
  return field.description.size() == 20 && trimmed.size() == 20 &&
         begins_with_periodic_mark(trimmed) && own.size() == 17 && key.size() > 17 &&
         key.compare(0, own.size(), own) == 0;
}

}  // namespace

std::u16string decimal_text(int64_t number) {
  const std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string trim_white_space(const std::u16string& text) { return trim_whitespace(text); }

std::u16string to_upper_wide(const std::u16string& text) {
  std::u16string upper(text);
  for (char16_t& c : upper) c = upper_unit(c);
  return upper;
}

// Folded unit by unit straight into the one result: keys are made for every metadata word the
// provider compares, so no trimmed or folded copy is made on the way.
std::u16string fold_name_text(const std::u16string& text) {
  const std::u16string_view trimmed = trim_whitespace_view(text);
  std::u16string folded(trimmed.size(), u'\0');
  for (size_t i = 0; i < trimmed.size(); ++i) folded[i] = lower_unit(trimmed[i]);
  return folded;
}

std::u16string normalize_name_key(const std::u16string& text) {
  const std::u16string_view trimmed = trim_whitespace_view(text);
  std::u16string key;
  key.reserve(trimmed.size());
  for (char16_t c : trimmed) {
    if (!is_key_separator(c)) key.push_back(lower_unit(c));
  }
  return key;
}

bool folded_name_equals(std::u16string_view text, std::u16string_view folded) {
  const std::u16string_view trimmed = trim_whitespace_view(text);
  if (trimmed.size() != folded.size()) return false;
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (lower_unit(trimmed[i]) != folded[i]) return false;
  }
  return true;
}

bool name_key_equals(std::u16string_view text, std::u16string_view key) {
  size_t at = 0;
  for (char16_t c : trim_whitespace_view(text)) {
    if (is_key_separator(c)) continue;
    if (at == key.size() || key[at] != lower_unit(c)) return false;
    ++at;
  }
  return at == key.size();
}

std::u16string dd_description_key(const std::u16string& text) {
  std::u16string trimmed = trim_white_space(text);
  if (begins_with_periodic_mark(trimmed)) trimmed = trim_white_space(trimmed.substr(3));
  return fold_name_text(trimmed);
}

std::u16string catalog_description_key(const std::u16string& text) {
  return drop_leading_word(fold_name_text(text), u"справочник");
}

std::u16string standard_field_column(int32_t number, int32_t object_kind_code) {
  static const std::array<const char16_t*, 12> kColumns = {
      u"CODE",  u"DESCR", u"PARENTID", u"PARENTEXT", u"ISFOLDER", u"ISMARK",
      u"DOCNO", u"DATE",  u"TIME",     u"IDDOCDEF",  u"CLOSED",   u"LINENO"};
  if (number >= 1 && number <= 12) return kColumns[static_cast<size_t>(number - 1)];
  if (number == 13) return object_kind_code == object_kind::catalog ? u"ID" : u"IDDOC";
  return {};
}

std::u16string standard_field_caption(int32_t number) {
  static const std::array<const char16_t*, 13> kCaptions = {
      u"Код",          u"Наименование",     u"Родитель", u"Владелец",
      u"Это группа",   u"Пометка удаления", u"Номер",    u"Дата",
      u"Время",        u"Вид документа",    u"Проведён", u"Номер строки",
      u"Идентификатор"};
  if (number >= 1 && number <= 13) return kCaptions[static_cast<size_t>(number - 1)];
  return u"Системное поле";
}

std::optional<int32_t> find_standard_field(const std::u16string& column, int32_t owner_kind) {
  const std::u16string upper = to_upper_wide(trim_white_space(column));
  for (int32_t number = 1; number <= 13; ++number) {
    if (standard_field_column(number, owner_kind) == upper) return number;
  }
  return std::nullopt;
}

std::u16string describe_field_ref(const field::LogicalFieldRef& field) {
  if (field.kind == field::form::attribute) return u"metadata:" + field.name;
  if (field.kind == field::form::standard) {
    return u"system:" + decimal_text(field.number);
  }
  return u"presentation:" + field.presentation;
}

std::u16string describe_storage_route(const field::LogicalFieldRef& field) {
  if (!field.is_consistent()) return {};
  return describe_field_ref(field);
}

std::u16string make_binding_key(int32_t object_kind_code, const std::u16string& identity,
                                const field::LogicalFieldRef& field) {
  return decimal_text(object_kind_code) + u"|" + identity + u"|" + describe_storage_route(field);
}

const DictionaryTable* find_dd_table(const std::vector<DictionaryTable>& tables,
                                     int32_t object_kind_code, const std::u16string& identifier,
                                     const std::u16string* description) {
  const int32_t kind =
      object_kind_code >= 0 && object_kind_code <= 3 ? object_kind_code : table_kind::system;
  for (const DictionaryTable& table : tables) {
    if (table.kind != kind) continue;
    if (kind == table_kind::journal || table.object_id == identifier) return &table;
  }
  if (kind != table_kind::catalog || description == nullptr) return nullptr;
  const std::u16string key = catalog_description_key(*description);
  const DictionaryTable* only = nullptr;
  for (const DictionaryTable& table : tables) {
    if (table.kind != table_kind::catalog || catalog_description_key(table.description) != key) {
      continue;
    }
    if (only != nullptr) return nullptr;
    only = &table;
  }
  return only;
}

const DictionaryField* find_dd_field(const DictionaryTable& table, const std::u16string& name,
                                     const std::u16string* description) {
  const std::u16string upper = to_upper_wide(name);
  const DictionaryField* by_name = nullptr;
  for (const DictionaryField& field : table.fields) {
    if (field.name == upper) {
      by_name = &field;
      break;
    }
  }
  if (description == nullptr) return by_name;
  const std::u16string key = dd_description_key(*description);
  if (by_name != nullptr && description_matches(*by_name, key)) return by_name;
  const DictionaryField* only = nullptr;
  for (const DictionaryField& field : table.fields) {
    if (!description_matches(field, key)) continue;
    if (only != nullptr) return nullptr;
    only = &field;
  }
  return only;
}

int32_t find_dbf_field(const std::vector<database::Field>& layout, const std::u16string& name) {
  const std::string ascii = text::ascii_from_wide(to_upper_wide(name));
  if (ascii.empty()) return -1;
  for (size_t index = 0; index < layout.size(); ++index) {
    const std::string& candidate = layout[index].name;
    if (candidate.size() != ascii.size()) continue;
    bool same = true;
    for (size_t at = 0; at < ascii.size() && same; ++at) {
      char c = candidate[at];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      same = c == ascii[at];
    }
    if (same) return static_cast<int32_t>(index);
  }
  return -1;
}

}  // namespace pelmora77::data
