// Spelling tables and the number-in-words writer.
#include "runtime/functions/spelling.h"

#include "runtime/functions/text_helpers.h"

namespace pelmora77::module {

SpellingTables SpellingTables::built_in() {
  static const char* const kWords[kWordCount] = {
      "рубль",       "рубля",        "рублей",       "копейка",      "копейки",    "копеек",
      "один",        "два",          "три",          "четыре",       "пять",       "шесть",
      "семь",        "восемь",       "девять",       "одна",         "две",        "десять",
      "одиннадцать", "двенадцать",   "тринадцать",   "четырнадцать", "пятнадцать", "шестнадцать",
      "семнадцать",  "восемнадцать", "девятнадцать", "двадцать",     "тридцать",   "сорок",
      "пятьдесят",   "шестьдесят",   "семьдесят",    "восемьдесят",  "девяносто",  "сто",
      "двести",      "триста",       "четыреста",    "пятьсот",      "шестьсот",   "семьсот",
      "восемьсот",   "девятьсот",    "тысяча",       "тысячи",       "тысяч",      "миллион",
      "миллиона",    "миллионов",    "миллиард",     "миллиарда",    "миллиардов", "триллион",
      "триллиона",   "триллионов",   "ноль",         "Январь",       "Февраль",    "Март",
      "Апрель",      "Май",          "Июнь",         "Июль",         "Август",     "Сентябрь",
      "Октябрь",     "Ноябрь",       "Декабрь",      "Января",       "Февраля",    "Марта",
      "Апреля",      "Мая",          "Июня",         "Июля",         "Августа",    "Сентября",
      "Октября",     "Ноября",       "Декабря",      "г.",           "Квартал",    "Полугодие",
      "Месяцев",     "Понедельник",  "Вторник",      "Среда",        "Четверг",    "Пятница",
      "Суббота",     "Воскресенье"};
  SpellingTables tables;
  for (size_t i = 0; i < kWordCount; ++i) tables.words[i] = kWords[i];
  return tables;
}

const std::string& choose_plural_form(uint64_t n, const std::string& one, const std::string& few,
                                      const std::string& many) {
  const uint64_t last_two = n % 100;
  if (last_two >= 11 && last_two <= 14) return many;
  const uint64_t last = n % 10;
  if (last == 1) return one;
  if (last >= 2 && last <= 4) return few;
  return many;
}

namespace {

void append_word(std::string& text, const std::string& word) {
  if (word.empty()) return;
  if (!text.empty()) text.push_back(' ');
  text.append(word);
}

}  // namespace

void append_group_words(std::string& text, uint32_t group, bool feminine,
                        const SpellingTables& tables) {
  using namespace spelling_index;
  const uint32_t hundred = group / 100;
  if (hundred >= 1 && hundred <= 9) append_word(text, tables.words[hundreds + hundred - 1]);
  const uint32_t rest = group % 100;
  if (rest >= 10 && rest <= 19) {
    append_word(text, tables.words[teens + rest - 10]);
    return;
  }
  if (rest >= 20) append_word(text, tables.words[tens + rest / 10 - 2]);
  const uint32_t unit = rest % 10;
  if (unit == 0) return;
  if (feminine && unit <= 2)
    append_word(text, tables.words[feminine_units + unit - 1]);
  else
    append_word(text, tables.words[units + unit - 1]);
}

std::string number_in_words(const value::Decimal& number, bool with_currency, bool with_fraction,
                            const SpellingTables& tables, bool& ok) {
  using namespace spelling_index;
  ok = false;
  uint64_t whole = 0;
  std::string fraction;
  if (!split_decimal_integer_fraction(number, whole, fraction)) return {};
  std::string text;
  if (whole == 0) {
    append_word(text, tables.words[zero]);
  } else {
    uint32_t groups[5];
    uint64_t rest = whole;
    for (uint32_t& g : groups) {
      g = static_cast<uint32_t>(rest % 1000);
      rest /= 1000;
    }
    for (int i = 4; i >= 0; --i) {
      const uint32_t g = groups[i];
      if (g == 0) continue;
      const bool feminine = i == 1 || (i == 0 && with_currency && tables.feminine_currency);
      append_group_words(text, g, feminine, tables);
      if (i > 0) {
        const size_t base = scales + static_cast<size_t>(i - 1) * 3;
        append_word(text, choose_plural_form(g, tables.words[base], tables.words[base + 1],
                                             tables.words[base + 2]));
      }
    }
  }
  if (with_currency) {
    text.push_back(' ');
    text.append(choose_plural_form(whole, tables.words[currency], tables.words[currency + 1],
                                   tables.words[currency + 2]));
  }
  if (with_fraction) {
    std::string digits = fraction;
    if (digits.size() < 2) digits.append(2 - digits.size(), '0');
    digits.resize(2);
    const uint64_t k = static_cast<uint64_t>((digits[0] - '0') * 10 + (digits[1] - '0'));
    text.push_back(' ');
    text.append(digits);
    text.push_back(' ');
    text.append(choose_plural_form(k, tables.words[spelling_index::fraction],
                                   tables.words[spelling_index::fraction + 1],
                                   tables.words[spelling_index::fraction + 2]));
  }
  const bool zero_value = whole == 0 && fraction.find_first_not_of('0') == std::string::npos;
  if (number.negative && !zero_value) text.insert(0, "минус ");
  static const char* const kCapitals[][2] = {
      {"м", "М"}, {"н", "Н"}, {"о", "О"}, {"д", "Д"}, {"т", "Т"}, {"ч", "Ч"}, {"п", "П"},
      {"в", "В"}, {"с", "С"}, {"ш", "Ш"}, {"р", "Р"}, {"к", "К"}, {"я", "Я"}};
  for (const auto& pair : kCapitals) {
    if (text.rfind(pair[0], 0) == 0) {
      text.replace(0, 2, pair[1]);
      break;
    }
  }
  ok = true;
  return text;
}

bool build_spelling_tables(const std::vector<std::vector<std::string>>& sections,
                           SpellingTables& out) {
  static const size_t kMinimum[5] = {6, 51, 26, 2, 7};
  if (sections.size() != 5) return false;
  for (size_t i = 0; i < 5; ++i) {
    if (sections[i].size() < kMinimum[i]) return false;
  }
  SpellingTables tables;
  const auto& money = sections[0];
  for (size_t i = 0; i < 6; ++i) tables.words[i] = money[i];
  tables.feminine_currency = money.size() > 6 && (money[6] == "f" || money[6] == "F");
  for (size_t i = 0; i < 51; ++i) tables.words[6 + i] = sections[1][i];
  for (size_t i = 0; i < 26; ++i) tables.words[57 + i] = sections[2][i];
  for (size_t i = 0; i < 2; ++i) tables.words[83 + i] = sections[3][i];
  for (size_t i = 0; i < 7; ++i) tables.words[85 + i] = sections[4][i];
  out = std::move(tables);
  return true;
}

bool parse_spelling_file(std::string_view bytes, SpellingTables& out) {
  if (bytes.empty() || bytes.size() > 65536) return false;
  std::string utf8;
  utf8.reserve(bytes.size() * 2);
  for (const char raw : bytes) {
    const auto byte = static_cast<unsigned char>(raw);
    if (byte < 0x80)
      utf8.push_back(raw);
    else if (byte >= 0xC0)
      text::append_utf8_code_point(utf8, 0x410u + (byte - 0xC0u));
    else if (byte == 0xA8)
      text::append_utf8_code_point(utf8, 0x401);
    else if (byte == 0xB8)
      text::append_utf8_code_point(utf8, 0x451);
    else
      return false;
  }
  std::vector<std::string> tokens;
  for (size_t p = 0; p < utf8.size(); ++p) {
    if (utf8[p] != '"') continue;
    std::string token;
    bool closed = false;
    for (++p; p < utf8.size(); ++p) {
      if (utf8[p] == '"') {
        if (p + 1 < utf8.size() && utf8[p + 1] == '"') {
          token.push_back('"');
          ++p;
          continue;
        }
        closed = true;
        break;
      }
      token.push_back(utf8[p]);
    }
    if (!closed) return false;
    tokens.push_back(std::move(token));
  }
  if (tokens.empty() || tokens[0] != "Speller") return false;
  static const char* const kNames[5] = {"Money", "Numbers", "Date", "DateRange", "WeekDay"};
  std::vector<std::vector<std::string>> sections(5);
  bool seen[5] = {};
  int current = -1;
  for (size_t i = 1; i < tokens.size(); ++i) {
    int named = -1;
    for (int s = 0; s < 5; ++s) {
      if (tokens[i] == kNames[s]) named = s;
    }
    if (named >= 0) {
      if (seen[named]) return false;
      seen[named] = true;
      current = named;
      continue;
    }
    if (current < 0) return false;
    sections[static_cast<size_t>(current)].push_back(std::move(tokens[i]));
  }
  for (const bool present : seen) {
    if (!present) return false;
  }
  return build_spelling_tables(sections, out);
}

}  // namespace pelmora77::module
