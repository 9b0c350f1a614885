// Equality, ordering and comparison texts of applied values.
#include "core/value/applied/value_compare.h"

#include <string_view>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/numbers/decimal.h"

namespace pelmora77::value {

namespace {

bool is_text_kind(int32_t k) { return k == kind::scalar || k == kind::string; }

template <class T>
int32_t order_of(const T& a, const T& b) {
  if (a < b) return -1;
  return b < a ? 1 : 0;
}

int32_t order_of_texts(std::u16string_view a, std::u16string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool compare_dates_of(const V7Value& a, const V7Value& b, int32_t& order) {
  V7Date x;
  V7Date y;
  if (!read_date_value(a, x) || !read_date_value(b, y)) return false;
  order = compare_dates(x, y);
  return true;
}

bool compare_numbers_of(const V7Value& a, const V7Value& b, int32_t& order) {
  Decimal x;
  Decimal y;
  if (!read_number_value(a, x) || !read_number_value(b, y)) return false;
  order = decimal_compare(x, y);
  return true;
}

std::string without_trailing_fraction_zeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

bool v7_values_equal(const V7Value& a, const V7Value& b) {
  const bool a_reference = is_reference_like(a);
  const bool b_reference = is_reference_like(b);
  if (a_reference != b_reference) return false;
  if (a.kind != b.kind) return false;
  if (a_reference) return a.reference == b.reference;
  return a.scalar_text() == b.scalar_text();
}

bool compare_v7_values(const V7Value& a, const V7Value& b, int32_t& order) {
  order = 0;
  if (is_text_kind(a.kind) && is_text_kind(b.kind)) {
    order = order_of_texts(a.text, b.text);
    return true;
  }
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case kind::undefined:
    case kind::empty:
      return true;
    case kind::date:
      return compare_dates_of(a, b, order);
    case kind::number:
      return compare_numbers_of(a, b, order);
    case kind::boolean:
      order = order_of(a.boolean, b.boolean);
      return true;
    default:
      return false;
  }
}

bool compare_v7_values_or_presentation(const V7Value& a, const V7Value& b, int32_t& order) {
  if (compare_v7_values(a, b, order)) return true;
  std::u16string x;
  std::u16string y;
  if (!comparison_text(a, x) || !comparison_text(b, y)) return false;
  order = order_of_texts(x, y);
  return true;
}

bool comparison_text(const V7Value& value, std::u16string& out) {
  switch (value.kind) {
    case kind::undefined:
    case kind::empty:
      out.clear();
      return true;
    case kind::scalar:
    case kind::string:
    case kind::text:
      out = value.text;
      return true;
    case kind::date: {
      V7Date date;
      if (!read_date_value(value, date)) return false;
      const std::string text = format_date_text(date);
      out = widen_ascii(text.data(), text.size());
      return true;
    }
    case kind::number: {
      Decimal number;
      if (!read_number_value(value, number)) return false;
      const std::string text = without_trailing_fraction_zeros(format_decimal(number));
      out = widen_ascii(text.data(), text.size());
      return true;
    }
    case kind::boolean:
      out = value.boolean ? u"1" : u"0";
      return true;
    default:
      return false;
  }
}

}  // namespace pelmora77::value
