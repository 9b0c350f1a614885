// Формат and its masks.
#include "runtime/functions/format_mask.h"

#include <map>
#include <mutex>

#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_utf8.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/conversions.h"
#include "runtime/functions/function_bodies.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/text_helpers.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {

namespace {

constexpr size_t kCachedMaskBytes = 256;
constexpr size_t kCachedMaskCount = 64;

thread_local std::map<std::string, std::shared_ptr<const PreparedFormatMask>> mask_cache;

bool is_blank(uint32_t c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool is_digit(uint32_t c) { return c >= '0' && c <= '9'; }

// A letter of a mask's body: the Latin letter in either case or the Cyrillic capital.
bool is_letter(uint32_t c, char latin, uint32_t cyrillic) {
  return c == static_cast<uint32_t>(latin) || c == static_cast<uint32_t>(latin + 0x20) ||
         c == cyrillic;
}

// The type letter: Latin or Cyrillic, either case.
char type_of(uint32_t c) {
  if (is_letter(c, 'D', 0x414) || c == 0x434) return 'D';
  if (is_letter(c, 'N', 0x427) || c == 0x447) return 'N';
  if (is_letter(c, 'S', 0x421) || c == 0x441) return 'S';
  return 0;
}

size_t skip_blanks(const std::vector<uint32_t>& cp, size_t i) {
  while (i < cp.size() && is_blank(cp[i])) ++i;
  return i;
}

bool spelling_letter(uint32_t c) { return is_letter(c, 'S', 0x41F); }

std::shared_ptr<const PreparedFormatMask> prepare(const char* bytes, size_t length) {
  auto mask = std::make_shared<PreparedFormatMask>();
  mask->valid = text::decode_utf8_code_points(bytes, length, mask->code_points);
  const auto& cp = mask->code_points;
  if (!mask->valid) return mask;
  if (cp.empty()) {
    mask->uses_spelling_tables = true;
    return mask;
  }
  const char type = type_of(cp[0]);
  if (type == 'D') {
    mask->uses_spelling_tables = true;
  } else if (type == 'N') {
    const size_t i = skip_blanks(cp, 1);
    if (i < cp.size() && spelling_letter(cp[i])) {
      mask->uses_spelling_tables = true;
    } else {
      NumberFormatMask number;
      if (parse_number_format_mask(cp, 1, number)) mask->number_mask = number;
    }
  }
  return mask;
}

std::string encode(uint32_t c) { return text::encode_utf8_code_point(c); }

size_t character_count(const std::string& text) {
  return text::utf8_character_count(text.data(), text.size());
}

}  // namespace

std::shared_ptr<const PreparedFormatMask> prepare_format_mask(const char* bytes, size_t length) {
  if (length > kCachedMaskBytes) return prepare(bytes, length);
  std::string key(bytes, length);
  const auto found = mask_cache.find(key);
  if (found != mask_cache.end()) return found->second;
  std::shared_ptr<const PreparedFormatMask> mask = prepare(bytes, length);
  if (mask_cache.size() >= kCachedMaskCount) mask_cache.clear();
  mask_cache.emplace(std::move(key), mask);
  return mask;
}

size_t format_mask_cache_size() { return mask_cache.size(); }

bool parse_number_format_mask(const std::vector<uint32_t>& cp, size_t start,
                              NumberFormatMask& out) {
  NumberFormatMask mask;
  size_t i = skip_blanks(cp, start);
  if (i + 2 < cp.size() && cp[i] == '(' && cp[i + 1] == '0' && cp[i + 2] == ')') {
    mask.zero_fill = true;
    i = skip_blanks(cp, i + 3);
  }
  if (i < cp.size() && cp[i] == '0') {
    mask.blank_zero = true;
    ++i;
  } else if (i < cp.size() && cp[i] == '-') {
    mask.dash_zero = true;
    ++i;
  }
  for (; i < cp.size() && is_digit(cp[i]); ++i) {
    if (mask.width > 10000) return false;
    mask.width = mask.width * 10 + (cp[i] - '0');
  }
  if (i < cp.size() && cp[i] == '.') {
    ++i;
    for (; i < cp.size() && is_digit(cp[i]); ++i) {
      if (mask.precision > 409) return false;
      mask.precision = mask.precision * 10 + (cp[i] - '0');
    }
  }
  size_t j = cp.size();
  while (j > i && is_digit(cp[j - 1])) --j;
  size_t separator_end = cp.size();
  if (j < cp.size() && j > i && cp[j - 1] == '>') separator_end = j - 1;
  if (separator_end > i) mask.decimal_separator = cp[i];
  if (separator_end > i + 1) mask.group_separator = cp[i + 1];
  i = separator_end;
  if (i < cp.size() && cp[i] == '>') {
    ++i;
    if (i >= cp.size()) return false;
    for (; i < cp.size() && is_digit(cp[i]); ++i) {
      if (mask.scale_shift > 409) return false;
      mask.scale_shift = mask.scale_shift * 10 + (cp[i] - '0');
    }
  }
  if (i != cp.size() || mask.precision > 4096 || mask.scale_shift > 4096) return false;
  out = mask;
  return true;
}

std::string group_digits(const std::string& digits, uint32_t separator) {
  if (separator == 0 || digits.size() <= 3) return digits;
  const std::string mark = encode(separator);
  std::string out;
  const size_t head = digits.size() % 3;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (i - head) % 3 == 0 && i >= head) out.append(mark);
    out.push_back(digits[i]);
  }
  return out;
}

bool format_number_by_mask(const value::Decimal& number, const NumberFormatMask& mask,
                           std::string& out) {
  if (number.scale > 4096 - mask.scale_shift) return false;
  value::Decimal shifted = number;
  shifted.scale += mask.scale_shift;
  value::Decimal rounded;
  if (!value::decimal_round_half_up(shifted, mask.precision, rounded)) return false;
  std::string digits = rounded.digits();
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  if (zero && (mask.blank_zero || mask.dash_zero)) {
    out.assign(mask.width, mask.dash_zero ? '-' : ' ');
    return true;
  }
  if (digits.size() < rounded.scale + 1) digits.insert(0, rounded.scale + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - rounded.scale);
  const std::string fraction = digits.substr(digits.size() - rounded.scale);
  const bool negative = rounded.negative && !zero;
  auto assemble = [&] {
    std::string text = negative ? "-" : "";
    text += group_digits(whole, mask.group_separator);
    if (mask.precision > 0) {
      text += encode(mask.decimal_separator);
      text += fraction;
    }
    return text;
  };
  std::string text = assemble();
  if (mask.zero_fill) {
    while (character_count(text) < mask.width) {
      whole.insert(0, 1, '0');
      text = assemble();
    }
  } else {
    const size_t count = character_count(text);
    if (count < mask.width) text.insert(0, mask.width - count, ' ');
  }
  out = std::move(text);
  return true;
}

std::string format_date_by_mask(const value::V7Date& date, const std::vector<uint32_t>& cp,
                                size_t start, const SpellingTables& tables) {
  size_t i = skip_blanks(cp, start);
  bool zero_day = false;
  if (i + 2 < cp.size() && cp[i] == '(' && cp[i + 1] == '0' && cp[i + 2] == ')') {
    zero_day = true;
    i = skip_blanks(cp, i + 3);
  }
  std::string pattern;
  for (; i < cp.size(); ++i) {
    const uint32_t c = cp[i];
    if (is_letter(c, 'D', 0x414))
      pattern.push_back('D');
    else if (is_letter(c, 'M', 0x41C))
      pattern.push_back('M');
    else if (is_letter(c, 'Y', 0x413))
      pattern.push_back('Y');
    else if (is_letter(c, 'Q', 0x41A))
      pattern.push_back('Q');
    else if (is_letter(c, 'W', 0x41D))
      pattern.push_back('W');
  }
  const std::string day = zero_day ? format_two_digits(date.day) : std::to_string(date.day);
  const std::string mm = format_two_digits(date.month);
  const std::string yy = format_two_digits(date.year % 100);
  const std::string yyyy = format_year_digits(date.year);
  const std::string q = std::to_string((date.month - 1) / 3 + 1);
  const std::string& month = tables.words[spelling_index::months + date.month - 1];
  const std::string& genitive = tables.words[spelling_index::genitive_months + date.month - 1];
  const std::string& mark = tables.words[spelling_index::year_mark];
  const std::string& quarter = tables.words[spelling_index::quarter];
  if (pattern == "DDMMYY") return day + "." + mm + "." + yy;
  if (pattern == "DDMMMMYY") return day + " " + genitive + " " + yy + " " + mark;
  if (pattern == "DDMMMMYYYY") return day + " " + genitive + " " + yyyy + " " + mark;
  if (pattern == "MMMM") return month;
  if (pattern == "MMMMYY") return month + " " + yy + " " + mark;
  if (pattern == "MMMMYYYY") return month + " " + yyyy + " " + mark;
  if (pattern == "QQQQ") return q + " " + quarter;
  if (pattern == "QQQQYY") return q + " " + quarter + " " + yy + " " + mark;
  if (pattern == "QQQQYYYY") return q + " " + quarter + " " + yyyy + " " + mark;
  if (pattern == "WWWW") return tables.words[spelling_index::weekdays + value::day_of_week(date)];
  if (pattern == "YYYYMMDD") return yyyy + mm + format_two_digits(date.day);
  return day + "." + mm + "." + yyyy;
}

namespace {

int32_t mask_applied_kind(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::none && value.value_kind() <= value::kind::undefined)
    return value::kind::undefined;
  if (value.kind() == runtime_kind::boolean) return value::kind::boolean;
  return value.value_kind();
}

RuntimeResponse format_empty_mask(const RuntimeValue& value, int32_t kind,
                                  const ValueResolver& resolver) {
  switch (kind) {
    case value::kind::undefined:
    case value::kind::empty:
      return text_response("");
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      return text_response(value.text());
    case value::kind::boolean:
      return text_response(value.boolean() ? "1" : "0");
    case value::kind::number: {
      value::Decimal number;
      if (!read_number_argument(value, number)) return make_error_response("format-number-invalid");
      return text_response(value::format_decimal(number));
    }
    case value::kind::date: {
      value::V7Date date;
      if (!read_date_argument(value, date)) return make_error_response("format-date-invalid");
      return text_response(format_two_digits(date.day) + "." + format_two_digits(date.month) + "." +
                           format_year_digits(date.year));
    }
    default:
      break;
  }
  if (value::is_reference_kind(kind) || kind == value::kind::accounting_operation) {
    RuntimeResponse presented = present_value_as_string(value, resolver);
    if (!presented.ok && presented.code == "string-presentation-unavailable")
      return make_error_response("format-presentation-unavailable");
    return presented;
  }
  if (value.typed() && value.typed()->presentation.resolved &&
      !value.typed()->presentation.display_text().empty())
    return text_response(value::wide_to_utf8(value.typed()->presentation.display_text()));
  return make_error_response("format-empty-mask-value-unsupported");
}

}  // namespace

RuntimeResponse format_by_prepared_mask(
    const RuntimeValue& value, const RuntimeValue& mask_value, const PreparedFormatMask& mask,
    const SpellingTables& tables,
    const std::function<value::SharedV7Value(const RuntimeValue&)>& resolver) {
  const int32_t kind = mask_applied_kind(value);
  const bool plain = value.kind() != runtime_kind::object &&
                     (value.kind() != runtime_kind::none || kind <= value::kind::empty);
  if (!plain && !value.typed()) {
    value::V7Value restored;
    std::string reason;
    if (!restore_argument(value, restored, reason) || restored.kind == value::kind::undefined) {
      // The bridge cannot: the context's resolver may know the value.
      const value::SharedV7Value resolved = resolver ? resolver(value) : nullptr;
      RuntimeValue retained;
      if (resolved && resolved->kind != value::kind::undefined &&
          value::retain_v7_value(*resolved, &retained) && retained.typed())
        return format_by_prepared_mask(retained, mask_value, mask, tables);
      if (value.kind() == runtime_kind::object &&
          value.value_kind() == value::kind::composite_reference && !value.text().empty())
        return text_response(value.text());
      return make_error_response("format-value-invalid;reason=" + reason +
                                 ";runtime-kind=" + std::to_string(value.kind()) +
                                 ";value-kind=" + std::to_string(value.value_kind()) + ";typed=no");
    }
  }
  if (!mask.valid) return make_error_response("format-mask-invalid-utf8");
  const auto& cp = mask.code_points;
  if (cp.empty()) return format_empty_mask(value, kind, resolver);
  switch (type_of(cp[0])) {
    case 'D': {
      if (is_empty_date_argument(value)) return text_response(" . . ");
      value::V7Date date;
      if (!read_date_argument(value, date)) return make_error_response("format-date-required");
      return text_response(format_date_by_mask(date, cp, 1, tables));
    }
    case 'S': {
      if (kind != value::kind::scalar && kind != value::kind::string && kind != value::kind::text)
        return make_error_response("format-string-required");
      uint32_t width = 0;
      for (size_t i = 1; i < cp.size(); ++i) {
        if (!is_digit(cp[i])) return make_error_response("format-string-mask-invalid");
        if (width > 10000) return make_error_response("format-width-invalid");
        width = width * 10 + (cp[i] - '0');
      }
      std::string text(value.text());
      const size_t count = character_count(text);
      if (count < width) text.append(width - count, ' ');
      return text_response(text);
    }
    case 'N': {
      value::Decimal number;
      if (kind == value::kind::undefined || kind == value::kind::empty) {
        number = value::Decimal();
      } else if (kind == value::kind::scalar || kind == value::kind::string ||
                 kind == value::kind::text) {
        RuntimeResponse converted = convert_value_to_number(value);
        if (!converted.ok || !read_number_argument(converted.value, number))
          return make_error_response("format-number-required");
      } else if (!read_number_argument(value, number)) {
        return make_error_response("format-number-required");
      }
      size_t i = skip_blanks(cp, 1);
      if (i < cp.size() && spelling_letter(cp[i])) {
        ++i;
        bool currency = false;
        bool fraction = false;
        if (i < cp.size() && is_letter(cp[i], 'M', 0x414)) {
          currency = true;
          ++i;
        }
        if (i < cp.size() && is_letter(cp[i], 'H', 0x421)) {
          fraction = true;
          ++i;
        }
        if (i != cp.size()) return make_error_response("format-spelling-mask-invalid");
        bool ok = false;
        std::string words = number_in_words(number, currency, fraction, tables, ok);
        if (!ok) return make_error_response("format-spelling-range-unsupported");
        return text_response(words);
      }
      if (!mask.number_mask) return make_error_response("format-number-mask-invalid");
      std::string text;
      if (!format_number_by_mask(number, *mask.number_mask, text))
        return make_error_response("format-number-failed");
      return text_response(text);
    }
    default:
      return make_error_response("format-mask-type-unsupported");
  }
}

RuntimeResponse format_value(const FunctionCall& call) {
  const RuntimeValue& mask_value = call.arguments[1];
  if (mask_value.kind() != runtime_kind::text)
    return make_error_response("format-mask-string-required");
  const std::string_view bytes = mask_value.text();
  const std::shared_ptr<const PreparedFormatMask> mask =
      prepare_format_mask(bytes.data(), bytes.size());
  SpellingTables tables;
  if (mask->uses_spelling_tables) {
    if (call.services.session) {
      std::lock_guard<std::recursive_mutex> lock(call.services.session->mutex);
      tables = call.services.session->functions.spelling;
    } else {
      tables = SpellingTables::built_in();
    }
  }
  return format_by_prepared_mask(call.arguments[0], mask_value, *mask, tables,
                                 call.services.value_resolver);
}

}  // namespace pelmora77::module
