// Literal texts to applied values.
#include "core/value/applied/value_literal.h"

#include <array>
#include <string_view>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"

namespace pelmora77::value {

namespace {

constexpr std::array<std::u16string_view, 5> true_words = {u"Да", u"Истина", u"true", u"True",
                                                           u"1"};
constexpr std::array<std::u16string_view, 5> false_words = {u"Нет", u"Ложь", u"false", u"False",
                                                            u"0"};

bool is_one_of(const std::u16string& text, const std::array<std::u16string_view, 5>& words) {
  for (std::u16string_view word : words) {
    if (text == word) return true;
  }
  return false;
}

std::optional<V7Value> string_literal(const std::u16string& text) {
  V7Value value;
  value.kind = kind::string;
  value.text = text;
  set_presentation_text(value, text);
  return value;
}

std::optional<V7Value> number_literal(const std::u16string& text) {
  const std::string ascii = text::ascii_from_wide(text);
  Decimal number;
  if (!parse_decimal(ascii.data(), ascii.size(), number)) return std::nullopt;
  V7Value value = make_number_value(number);
  if (value.kind != kind::number) return std::nullopt;
  set_presentation_text(value, value.number);
  return value;
}

std::optional<V7Value> date_literal(const std::u16string& text) {
  if (trim_whitespace(text).empty()) {
    V7Value value = make_date_value(V7Date());
    set_presentation_text(value, std::u16string());
    return value;
  }
  const std::string ascii = text::ascii_from_wide(text);
  V7Date date;
  if (!parse_date_time(ascii.data(), ascii.size(), date)) return std::nullopt;
  V7Value value = make_date_value(date);
  if (value.kind != kind::date) return std::nullopt;
  set_presentation_text(value, value.date);
  return value;
}

std::optional<V7Value> boolean_literal(const std::u16string& text) {
  const bool is_true = is_one_of(text, true_words);
  if (!is_true && !is_one_of(text, false_words)) return std::nullopt;
  V7Value value;
  value.kind = kind::boolean;
  value.boolean = is_true;
  set_presentation_text(value, is_true ? u"Да" : u"Нет");
  return value;
}

}  // namespace

std::optional<V7Value> parse_literal_text(int32_t type, const std::u16string& text) {
  switch (type) {
    case literal_type::string:
      return string_literal(text);
    case literal_type::number:
      return number_literal(text);
    case literal_type::date:
      return date_literal(text);
    case literal_type::boolean:
      return boolean_literal(text);
    default:
      return std::nullopt;
  }
}

}  // namespace pelmora77::value
