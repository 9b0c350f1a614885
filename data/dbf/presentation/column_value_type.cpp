// Column value types and the search helpers.
#include "data/dbf/presentation/column_value_type.h"

#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

namespace {

ColumnValueType any_of(int32_t kind, int32_t generic) {
  ColumnValueType type;
  type.value_kind = kind;
  type.any_object = true;
  type.generic_kind = generic;
  return type;
}

ColumnValueType concrete(int32_t kind, std::u16string object_kind, std::u16string metadata) {
  ColumnValueType type;
  type.value_kind = kind;
  type.object_kind = std::move(object_kind);
  type.metadata = std::move(metadata);
  type.concrete = true;
  return type;
}

ColumnValueType account_type(const application::ApplicationModel& model,
                             const std::u16string& chart_text) {
  const application::ChartOfAccountsDefinition* chart = model.find_chart_of_accounts(chart_text);
  if (chart == nullptr) return ColumnValueType{};
  return concrete(13, u"account", chart->id);
}

bool is_word(const std::u16string& key, std::initializer_list<const char16_t*> words) {
  for (const char16_t* word : words) {
    if (key == word) return true;
  }
  return false;
}

}  // namespace

std::vector<std::u16string> split_type_text(const std::u16string& text) {
  const size_t dot = text.find(u'.');
  if (dot == std::u16string::npos) return {trim_white_space(text)};
  return {trim_white_space(text.substr(0, dot)), trim_white_space(text.substr(dot + 1))};
}

ColumnValueType describe_column_value_type(const application::ApplicationModel& model,
                                           const application::MetadataParameter* attribute) {
  if (attribute == nullptr) return ColumnValueType{};
  const std::u16string kind_word = normalize_name_key(attribute->reference_kind);
  const std::u16string& object_name = attribute->reference_target;
  const std::u16string& full_type = attribute->aggregate_type;
  if (is_word(kind_word, {u"catalog", u"справочник"})) {
    if (object_name.empty() && full_type.empty()) return any_of(8, 8);
    return concrete(8, u"catalog", object_name);
  }
  if (is_word(kind_word, {u"document", u"документ"})) {
    if (object_name.empty() && full_type.empty()) return any_of(10, 10);
    return concrete(10, u"document", object_name);
  }
  if (is_word(kind_word, {u"enumeration", u"перечисление"})) {
    return concrete(12, u"enumeration", object_name);
  }
  if (is_word(kind_word, {u"account", u"счет"})) {
    return account_type(model, object_name.empty() ? attribute->type_code : object_name);
  }
  if (!full_type.empty()) {
    const std::vector<std::u16string> parts = split_type_text(full_type);
    const std::u16string word = normalize_name_key(parts[0]);
    const std::u16string name = parts.size() > 1 ? parts[1] : std::u16string();
    if (is_word(word, {u"справочник", u"catalog"})) {
      const application::MetadataObject* found = model.find_object_folded(u"catalog", name);
      return concrete(8, u"catalog", found != nullptr ? found->id : std::u16string());
    }
    if (is_word(word, {u"документ", u"document"})) {
      const application::MetadataObject* found = model.find_object_folded(u"document", name);
      return concrete(10, u"document", found != nullptr ? found->id : std::u16string());
    }
    if (is_word(word, {u"перечисление", u"enumeration"})) {
      const application::EnumerationDefinition* found = model.find_enumeration(name);
      return concrete(12, u"enumeration", found != nullptr ? found->id : std::u16string());
    }
  }
  const std::u16string code = normalize_name_key(attribute->type_code);
  if (is_word(code, {u"b", u"справочник", u"catalog"})) return any_of(8, 8);
  if (is_word(code, {u"документ", u"document"})) return any_of(10, 10);
  if (is_word(code, {u"счет", u"account"})) return account_type(model, attribute->type_code);
  if (code == u"u") return any_of(0, 0);
  if (code == u"o") return concrete(22, u"composite", attribute->id);
  ColumnValueType type;
  if (is_word(code, {u"d", u"дата", u"date"})) type.value_kind = 5;
  if (is_word(code, {u"n", u"число", u"number"})) type.value_kind = 6;
  return type;
}

std::u16string lower_case_text(const std::u16string& text) {
  return value::to_lower_case(text.data(), text.size());
}

bool contains_folded(const std::u16string& text, const std::u16string& word) {
  if (word.empty()) return true;
  if (text.empty()) return false;
  return lower_case_text(text).find(lower_case_text(word)) != std::u16string::npos;
}

std::vector<std::u16string> split_search_words(const std::u16string& text) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

bool all_search_words_found(const std::vector<std::u16string>& texts,
                            const std::u16string& search) {
  for (const std::u16string& word : split_search_words(search)) {
    bool found = false;
    for (const std::u16string& text : texts) {
      if (contains_folded(text, word)) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

bool word_prefix_found(const std::vector<std::u16string>& texts, const std::u16string& search) {
  for (const std::u16string& raw_word : split_search_words(search)) {
    const std::u16string word = lower_case_text(raw_word);
    for (const std::u16string& raw_text : texts) {
      const std::u16string text = lower_case_text(raw_text);
      if (text.rfind(word, 0) == 0 || text.find(u" " + word) != std::u16string::npos) return true;
    }
  }
  return false;
}

int32_t rank_search_match(const std::u16string& primary, const std::vector<std::u16string>& texts,
                          const std::u16string& search) {
  if (!all_search_words_found(texts, search)) return 4;
  const std::u16string lowered = lower_case_text(search);
  if (!primary.empty() && lower_case_text(primary) == lowered) return 0;
  for (const std::u16string& text : texts) {
    if (lower_case_text(text) == lowered) return 1;
  }
  if (word_prefix_found(texts, search)) return 2;
  return 3;
}

}  // namespace pelmora77::data
