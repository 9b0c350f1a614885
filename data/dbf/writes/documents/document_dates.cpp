// Calendar and time-of-day texts of document writes; see document_dates.h.
#include "data/dbf/writes/documents/document_dates.h"

#include <cstdint>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "data/dbf/values/identity_text.h"

namespace pelmora77::data {
namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

uint32_t digits_value(const std::u16string& text, size_t from, size_t count) {
  uint32_t value = 0;
  for (size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - u'0');
  return value;
}

std::u16string two_digits(uint32_t value) {
  return {static_cast<char16_t>(u'0' + value / 10), static_cast<char16_t>(u'0' + value % 10)};
}

}  // namespace

std::optional<std::string> encode_document_time(const value::V7Value& value) {
  std::u16string text = value.text;
  if (value.kind == value::kind::date) {
    // "YYYY-MM-DD hh:mm:ss": the time part only.
    text = value.date.size() >= 19 ? value.date.substr(11, 8) : std::u16string();
  }
  if (text.size() != 8) return std::nullopt;
  for (size_t i = 0; i < 8; ++i) {
    if (i == 2 || i == 5) {
      if (text[i] != u':' && text[i] != u'.') return std::nullopt;
    } else if (!is_digit(text[i])) {
      return std::nullopt;
    }
  }
  const uint32_t hours = digits_value(text, 0, 2);
  const uint32_t minutes = digits_value(text, 3, 2);
  const uint32_t seconds = digits_value(text, 6, 2);
  if (hours >= 24 || minutes >= 60 || seconds >= 60) return std::nullopt;
  return base36_field_text(
      uint64_t{hours} * 36'000'000 + uint64_t{minutes} * 600'000 + uint64_t{seconds} * 10'000, 6);
}

std::u16string compact_iso_date(const std::u16string& text) {
  if (text.size() < 10 || text[4] != u'-' || text[7] != u'-') return {};
  std::u16string out;
  for (size_t i = 0; i < 10; ++i) {
    if (i == 4 || i == 7) continue;
    if (!is_digit(text[i])) return {};
    out.push_back(text[i]);
  }
  return out;
}

std::u16string next_calendar_day(const std::u16string& iso_date) {
  const std::u16string compact = compact_iso_date(iso_date);
  if (compact.empty()) return {};
  uint32_t year = digits_value(compact, 0, 4);
  uint32_t month = digits_value(compact, 4, 2);
  uint32_t day = digits_value(compact, 6, 2);
  if (year < 1 || month < 1 || month > 12) return {};
  const uint8_t length =
      value::days_in_month(static_cast<uint16_t>(year), static_cast<uint8_t>(month));
  if (day < 1 || day > length) return {};
  if (++day > length) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  if (year > 9999) return {};
  std::u16string out;
  out += two_digits(year / 100);
  out += two_digits(year % 100);
  out += two_digits(month);
  out += two_digits(day);
  return out;
}

}  // namespace pelmora77::data
