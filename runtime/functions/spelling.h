// Number in words: the session's spelling tables (the words of amounts and the calendar words of
// periods and date masks), their built-in contents, the spelling file and the value-list form
// that replace them, and the number-in-words writer used by the spelling masks of Формат.
//
// Promises: tables are replaced only as a whole and only after a complete new set was built;
// every parse failure leaves the caller's tables untouched; nothing here throws for bad input.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/numbers/decimal.h"

namespace pelmora77::module {

struct SpellingTables {
  static constexpr size_t kWordCount = 92;
  std::array<std::string, kWordCount> words;
  bool feminine_currency = false;

  static SpellingTables built_in();
};

// Indexes of groups of words.
namespace spelling_index {
inline constexpr size_t currency = 0;
inline constexpr size_t fraction = 3;
inline constexpr size_t units = 6;
inline constexpr size_t feminine_units = 15;
inline constexpr size_t teens = 17;
inline constexpr size_t tens = 27;
inline constexpr size_t hundreds = 35;
inline constexpr size_t scales = 44;
inline constexpr size_t zero = 56;
inline constexpr size_t months = 57;
inline constexpr size_t genitive_months = 69;
inline constexpr size_t year_mark = 81;
inline constexpr size_t quarter = 82;
inline constexpr size_t half_year = 83;
inline constexpr size_t months_word = 84;
inline constexpr size_t weekdays = 85;
}  // namespace spelling_index

const std::string& choose_plural_form(uint64_t n, const std::string& one, const std::string& few,
                                      const std::string& many);
void append_group_words(std::string& text, uint32_t group, bool feminine,
                        const SpellingTables& tables);
// The amount in words; ok false (and an empty text) beyond 999 999 999 999 999.
std::string number_in_words(const value::Decimal& number, bool with_currency, bool with_fraction,
                            const SpellingTables& tables, bool& ok);

// The five sections in the order "Money", "Numbers", "Date", "DateRange", "WeekDay".
bool build_spelling_tables(const std::vector<std::vector<std::string>>& sections,
                           SpellingTables& out);
// A spelling file's bytes (Windows-1251); false for an invalid file.
bool parse_spelling_file(std::string_view bytes, SpellingTables& out);

}  // namespace pelmora77::module
