// How a list cell's stored text becomes a typed value: the column value type read from a model
// attribute's declared type (kind word, object name, full type text, type code), and the
// case-insensitive search helpers that rank and filter rows by their presented texts.
//
// Promises: a type the model does not know falls back to kind 3 (a scalar); nothing here throws
// for bad input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataParameter;
}  // namespace pelmora77::application

namespace pelmora77::data {

struct ColumnValueType {
  int32_t value_kind = 3;
  std::u16string object_kind;  // "catalog", "document", "enumeration", "account", "composite"
  std::u16string metadata;
  bool concrete = false;    // names one catalog, document kind, enumeration, chart or composite
  bool any_object = false;  // any catalog (8), any document (10) or any value (0)
  int32_t generic_kind = 0;
};

ColumnValueType describe_column_value_type(const application::ApplicationModel& model,
                                           const application::MetadataParameter* attribute);

// A text split at its first "." into two trimmed parts; a text without "." is one part.
std::vector<std::u16string> split_type_text(const std::u16string& text);

std::u16string lower_case_text(const std::u16string& text);
// True for an empty word; false for an empty text; else whether the lowered text holds the
// lowered word.
bool contains_folded(const std::u16string& text, const std::u16string& word);
std::vector<std::u16string> split_search_words(const std::u16string& text);
// Every word of the search is held by one of the texts (true for a search without words).
bool all_search_words_found(const std::vector<std::u16string>& texts, const std::u16string& search);
// Some word begins one of the texts or one of their blank-separated words, case ignored.
bool word_prefix_found(const std::vector<std::u16string>& texts, const std::u16string& search);
// 0 the primary text equals the search, 1 a text does, 2 a word prefix matches, 3 any other
// match, 4 no match (case ignored throughout).
int32_t rank_search_match(const std::u16string& primary, const std::vector<std::u16string>& texts,
                          const std::u16string& search);

}  // namespace pelmora77::data
