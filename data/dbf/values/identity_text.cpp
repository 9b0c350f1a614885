// Base-36 identity texts, field texts, blank tests, page cursors and record selectors.
#include "data/dbf/values/identity_text.h"

#include <limits>
#include <stdexcept>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"

namespace pelmora77::data {

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

int base36_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  return -1;
}

std::optional<uint64_t> read_decimal(const std::u16string& text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - u'0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::u16string decimal_of(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::string base36_of(uint64_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  return digits;
}

bool is_white(char16_t c) { return c == u' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

// The standard unsigned conversion: leading white space and a sign accepted, reading stops at
// the first non-digit, a minus sign negates modulo 2^64.
uint64_t standard_stoull(const std::u16string& text) {
  size_t at = 0;
  while (at < text.size() && is_white(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  const size_t first = at;
  uint64_t value = 0;
  bool overflow = false;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    const uint64_t digit = static_cast<uint64_t>(text[at] - u'0');
    if (value > (kMax - digit) / 10) overflow = true;
    value = value * 10 + digit;
  }
  if (at == first) throw std::invalid_argument("invalid stoull argument");
  if (overflow) throw std::out_of_range("stoull argument out of range");
  return negative ? 0 - value : value;
}

std::u16string base36_identity_to_decimal(const std::u16string& text) {
  const std::u16string trimmed = trim_white_space(text);
  if (trimmed.empty()) return {};
  uint64_t value = 0;
  for (char16_t c : trimmed) {
    const int digit = base36_digit(c);
    if (digit < 0) return {};
    if (value > (kMax - static_cast<uint64_t>(digit)) / 36) return {};
    value = value * 36 + static_cast<uint64_t>(digit);
  }
  return decimal_of(value);
}

std::u16string decimal_to_base36(const std::u16string& text) {
  const std::optional<uint64_t> value = read_decimal(text);
  if (!value) return {};
  const std::string digits = base36_of(*value);
  return std::u16string(digits.begin(), digits.end());
}

std::string check_field_width(const std::string& text, size_t width) {
  if (text.size() > width) throw std::runtime_error("storage value exceeds field width");
  return std::string(width - text.size(), ' ') + text;
}

std::string base36_field_text(uint64_t value, size_t width) {
  return check_field_width(base36_of(value), width);
}

std::string empty_reference_storage_text(const value::Reference& reference, size_t width) {
  if (width == 9) return "     0   ";
  if (width != 13) throw std::runtime_error("empty reference storage width is unsupported");
  if (reference.metadata.empty() || reference.metadata == u"*") return "   0     0   ";
  return base36_field_text(standard_stoull(reference.metadata), 4) + "     0   ";
}

bool is_blank_value(const value::V7Value& value) {
  if (value.kind == value::kind::undefined || value.kind == value::kind::empty) return true;
  if (value.has_reference) return false;
  if (value.kind == value::kind::none) return value.scalar_text().empty();
  if (value.kind == value::kind::scalar || value.kind == value::kind::string ||
      value.kind == value::kind::text) {
    return value.text.empty() || value.text == u"U";
  }
  return false;
}

bool is_blank_identity_text(const std::u16string& text) {
  for (char16_t c : trim_white_space(text)) {
    if (c != u'0' && !is_white(c)) return false;
  }
  return true;
}

const application::SubcontoKindDefinition* find_subconto_kind_by_storage_id(
    const application::ApplicationModel& model, const std::string& text) {
  const std::u16string decimal =
      base36_identity_to_decimal(std::u16string(text.begin(), text.end()));
  if (decimal.empty()) return nullptr;
  for (const application::SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    if (kind.id == decimal) return &kind;
  }
  return nullptr;
}

std::u16string make_page_cursor(const std::u16string& plan, uint32_t position) {
  return u"cursor-v2:" + plan + u":" + decimal_of(position);
}

uint32_t parse_page_cursor(const std::u16string& cursor, const std::u16string& plan) {
  if (cursor.empty()) return 0;
  const std::u16string prefix = u"cursor-v2:" + plan + u":";
  if (cursor.compare(0, prefix.size(), prefix) != 0 || cursor.size() < prefix.size()) {
    throw std::runtime_error("cursor does not belong to this logical query plan");
  }
  const std::u16string digits = cursor.substr(prefix.size());
  if (digits.empty()) throw std::runtime_error("invalid data page cursor");
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') throw std::runtime_error("invalid data page cursor");
  }
  // Positions travel as 32-bit row offsets; callers check them against their row count.
  return static_cast<uint32_t>(standard_stoull(digits));
}

uint32_t parse_record_selector(const database::Table& table, const std::u16string& selector,
                               const std::u16string& identity_field) {
  static constexpr std::u16string_view kRecord = u"record:";
  if (selector.compare(0, kRecord.size(), kRecord) == 0) {
    return static_cast<uint32_t>(standard_stoull(selector.substr(kRecord.size())));
  }
  const auto row_count = static_cast<uint32_t>(table.rows.size());
  const int32_t column = find_dbf_field(table.fields, identity_field);
  if (column < 0 || selector.empty()) return row_count;
  const std::optional<uint32_t> row = find_row_by_identity(table, column, selector);
  return row ? *row : row_count;
}

}  // namespace pelmora77::data
