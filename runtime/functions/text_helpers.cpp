// The shared text and date helpers of the built-in functions.
#include "runtime/functions/text_helpers.h"

#include <cstdio>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "platform/text_conversion.h"
#include "runtime/functions/function_values.h"

namespace pelmora77::text {

namespace {

// Decodes one strict sequence at `position`; false on any malformed form.
bool decode_one(const unsigned char* bytes, size_t length, size_t& position, uint32_t& out) {
  const unsigned char lead = bytes[position];
  size_t count = 0;
  uint32_t code = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    out = lead;
    ++position;
    return true;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1;
    code = lead & 0x1Fu;
    least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2;
    code = lead & 0x0Fu;
    least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3;
    code = lead & 0x07u;
    least = 0x10000;
  } else {
    return false;
  }
  if (length - position <= count) return false;
  for (size_t i = 1; i <= count; ++i) {
    const unsigned char next = bytes[position + i];
    if (next < 0x80 || next > 0xBF) return false;
    code = (code << 6) | (next & 0x3Fu);
  }
  if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
  out = code;
  position += count + 1;
  return true;
}

}  // namespace

bool decode_utf8_code_points(const char* bytes, size_t length, std::vector<uint32_t>& out) {
  out.clear();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t position = 0;
  out.reserve(length);
  while (position < length) {
    if (data[position] < 0x80) {
      out.push_back(data[position++]);
      continue;
    }
    uint32_t code = 0;
    if (!decode_one(data, length, position, code)) return false;
    out.push_back(code);
  }
  return true;
}

void append_utf8_code_point(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode_utf8_code_point(uint32_t code_point) {
  std::string out;
  append_utf8_code_point(out, code_point);
  return out;
}

bool utf8_character_boundaries(const char* bytes, size_t length, std::vector<size_t>& out) {
  out.clear();
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t position = 0;
  out.reserve(length + 1);
  while (position < length) {
    out.push_back(position);
    if (data[position] < 0x80) {
      ++position;
      continue;
    }
    uint32_t code = 0;
    if (!decode_one(data, length, position, code)) {
      out.clear();
      return false;
    }
  }
  out.push_back(length);
  return true;
}

bool is_well_formed_utf8(const char* bytes, size_t length) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t position = 0;
  while (position < length) {
    if (data[position] < 0x80) {
      ++position;
      continue;
    }
    uint32_t code = 0;
    if (!decode_one(data, length, position, code)) return false;
  }
  return true;
}

size_t utf8_character_count(const char* bytes, size_t length) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes);
  size_t position = 0;
  size_t count = 0;
  while (position < length) {
    if (data[position] < 0x80) {
      ++position;
    } else {
      uint32_t code = 0;
      if (!decode_one(data, length, position, code)) return 0;
    }
    ++count;
  }
  return count;
}

std::string cp1251_byte_to_utf8(unsigned char byte, bool& ok) {
  const char raw = static_cast<char>(byte);
  const std::optional<std::u16string> wide = decode_cp1251_strict(std::string_view(&raw, 1));
  ok = wide.has_value() && wide->size() == 1;
  if (!ok) return {};
  return encode_utf8_code_point((*wide)[0]);
}

bool code_page_to_utf8(std::string_view bytes, uint32_t code_page, std::string& out) {
  if (bytes.empty()) {
    out.clear();
    return true;
  }
  if (code_page == 65001) {
    if (!is_well_formed_utf8(bytes.data(), bytes.size())) return false;
    out.assign(bytes);
    return true;
  }
  if (code_page == 1251) {
    const std::optional<std::u16string> wide = decode_cp1251_strict(bytes);
    if (!wide) return false;
    out = utf16_to_utf8(*wide);
    return true;
  }
  // Other pages go through the system's converter, which refuses undefined bytes as well.
  std::u16string wide;
  if (!platform::code_page_to_utf16(bytes, code_page, &wide)) return false;
  std::string converted = utf16_to_utf8(wide);
  if (converted.empty()) return false;
  out = std::move(converted);
  return true;
}

std::string lower_first_letter(std::string_view text) {
  std::vector<size_t> bounds;
  if (text.empty() || !utf8_character_boundaries(text.data(), text.size(), bounds))
    return std::string(text);
  std::vector<uint32_t> first;
  decode_utf8_code_points(text.data(), bounds[1], first);
  uint32_t c = first[0];
  if (c >= 'A' && c <= 'Z')
    c += 0x20;
  else if (c >= 0x410 && c <= 0x42F)
    c += 0x20;
  else if (c == 0x401)
    c = 0x451;
  else
    return std::string(text);
  std::string out = encode_utf8_code_point(c);
  out.append(text.substr(bounds[1]));
  return out;
}

}  // namespace pelmora77::text

namespace pelmora77::value {

int day_of_week(const V7Date& date) {
  static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  int y = date.year;
  if (date.month < 3) y -= 1;
  const int month = date.month >= 1 && date.month <= 12 ? date.month : 1;
  const int w = (y + y / 4 - y / 100 + y / 400 + t[month - 1] + date.day) % 7;  // 0 Sunday
  return (w + 6) % 7;
}

int day_of_year(const V7Date& date) {
  int days = date.day;
  for (uint8_t m = 1; m < date.month && m <= 12; ++m) days += days_in_month(date.year, m);
  return days;
}

}  // namespace pelmora77::value

namespace pelmora77::module {

DocumentPosition parse_document_position_text(const char16_t* units, size_t length) {
  DocumentPosition result;
  if (length != 32) return result;
  auto digit = [&](size_t position) {
    return units[position - 1] >= u'0' && units[position - 1] <= u'9';
  };
  for (size_t p = 2; p <= 29; ++p) {
    if (p == 10) continue;
    if (!digit(p)) return result;
  }
  auto read = [&](size_t from, size_t to, uint64_t& out) {
    uint64_t n = 0;
    for (size_t p = from; p <= to; ++p) {
      const uint64_t d = static_cast<uint64_t>(units[p - 1] - u'0');
      if (n > (UINT64_MAX - d) / 10) return false;
      n = n * 10 + d;
    }
    out = n;
    return true;
  };
  uint64_t position = 0;
  uint64_t object = 0;
  if (!read(11, 19, position) || !read(20, 29, object)) return result;
  if (object >= 2176782336ull) return result;
  std::string id(6, '0');
  for (int i = 5; i >= 0 && object > 0; --i) {
    const int d = static_cast<int>(object % 36);
    id[static_cast<size_t>(i)] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    object /= 36;
  }
  for (size_t p = 30; p <= 32; ++p) {
    if (units[p - 1] >= 0x80) return result;
    id.push_back(static_cast<char>(units[p - 1]));
  }
  result.date_digits.assign(units + 1, 8);
  result.position_number = position;
  result.object_id = std::move(id);
  result.ok = true;
  return result;
}

std::string format_two_digits(int64_t n) {
  std::string text = std::to_string(n);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

std::string format_year_digits(int64_t n) {
  std::string text = std::to_string(n);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

std::string format_date_dotted(const value::V7Date& date) {
  return format_two_digits(date.day) + "." + format_two_digits(date.month) + "." +
         format_year_digits(date.year);
}

bool is_empty_date_argument(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::none && value.value_kind() <= value::kind::undefined &&
      !value.typed())
    return true;
  const int32_t k = value.value_kind();
  if (value.kind() == runtime_kind::text && (k == value::kind::scalar || k == value::kind::string ||
                                             k == value::kind::text || k == value::kind::date)) {
    const std::string_view text = value.text();
    if (text.find_first_not_of(" \t.") == std::string_view::npos || text == "00.00.0000")
      return true;
  }
  if (k == value::kind::date) {
    if (value.typed() && value.typed()->kind == value::kind::date && value.typed()->date.empty())
      return true;
    value::V7Date date;
    if (read_date_argument(value, date)) return value::compare_dates(date, value::V7Date()) == 0;
  }
  return false;
}

bool split_decimal_integer_fraction(const value::Decimal& number, uint64_t& integer_part,
                                    std::string& fraction_digits) {
  value::Decimal strict;
  if (!value::validate_decimal_strict(number, strict)) return false;
  std::string digits = strict.digits();
  if (digits.size() < strict.scale + 1) digits.insert(0, strict.scale + 1 - digits.size(), '0');
  const std::string whole = digits.substr(0, digits.size() - strict.scale);
  if (whole.size() > 15) return false;
  uint64_t n = 0;
  for (const char c : whole) n = n * 10 + static_cast<uint64_t>(c - '0');
  integer_part = n;
  fraction_digits = digits.substr(digits.size() - strict.scale);
  return true;
}

bool read_number_flag_argument(const std::vector<RuntimeValue>& arguments, size_t position,
                               bool* flag) {
  if (!flag) return false;
  if (position >= arguments.size() ||
      (arguments[position].kind() == runtime_kind::none && !arguments[position].typed())) {
    *flag = false;
    return true;
  }
  value::Decimal number;
  if (!read_number_argument(arguments[position], number)) return false;
  *flag = value::decimal_compare(number, value::Decimal(false, "1", 0)) != 0;
  return true;
}

bool timeout_seconds_to_milliseconds(const RuntimeValue& value, uint64_t& out) {
  value::Decimal number;
  if (!read_number_argument(value, number) || (number.negative && !value::decimal_is_zero(number)))
    return false;
  uint64_t seconds = 0;
  std::string fraction;
  if (!split_decimal_integer_fraction(number, seconds, fraction) || seconds > 4294967) return false;
  fraction.resize(3, '0');
  const uint64_t result = seconds * 1000 + static_cast<uint64_t>(std::stoi(fraction.substr(0, 3)));
  if (result > 0xFFFFFFFFull) return false;
  out = result;
  return true;
}

}  // namespace pelmora77::module
