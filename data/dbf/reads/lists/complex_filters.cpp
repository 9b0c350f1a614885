// Complex filter conditions against stored values.
#include "data/dbf/reads/lists/complex_filters.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "core/text/text.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/text_helpers.h"
#include "storage/dbf/row_selection.h"

namespace pelmora77::data {

namespace {

std::u16string lower(std::u16string text) {
  for (char16_t& c : text) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'А' && c <= u'Я'))
      c = static_cast<char16_t>(c + 32);
    else if (c == u'Ё')
      c = u'ё';
  }
  return text;
}

std::string_view trim_spaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text as a number when the whole of it is one.
std::optional<double> number_of(const std::u16string& text) {
  const std::string bytes = utf16_to_utf8(text);
  if (bytes.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(bytes.c_str(), &end);
  if (end != bytes.c_str() + bytes.size()) return std::nullopt;
  return value;
}

}  // namespace

bool match_text_condition(const std::u16string& value, const std::u16string& condition,
                          int32_t operation) {
  const std::u16string have = lower(value);
  const std::u16string want = lower(condition);
  switch (operation) {
    case 6:
      return have.find(want) != std::u16string::npos;
    case 7:
      return have.find(want) == std::u16string::npos;
    case 8:
      return have.rfind(want, 0) == 0;
    case 9:
      return trim_whitespace(have).empty();
    case 10:
      return !trim_whitespace(have).empty();
    default:
      return false;
  }
}

std::u16string complex_condition_text(const FilterValue& value) {
  if (value.has_typed) {
    if (value.typed.has_reference && !value.typed.reference.storage.empty())
      return value.typed.reference.storage;
    if (const std::optional<std::string> encoded = value_to_field_text(value.typed))
      return utf8_to_utf16(*encoded);
  }
  return value.plain;
}

void generic_reference_filter_text(std::u16string& out, const FilterValue& value,
                                   bool reference_filter, size_t width) {
  if (!reference_filter) {
    out = value.plain;
    return;
  }
  const value::V7Value& typed = value.typed;
  if (value.has_typed && typed.has_reference && !typed.reference.empty &&
      typed.reference.identity_mode == value::identity_mode::storage) {
    const std::optional<std::string> identity = parse_dbf_identity(typed.reference.storage);
    if (!identity) throw std::runtime_error("advanced reference identity is invalid");
    std::string stored;
    if (width == 13 && identity->size() == 9) {
      const std::string type = to_utf8(typed.reference.metadata);
      if (type.empty() || type.size() > 4) {
        throw std::runtime_error("advanced generic reference type is invalid");
      }
      stored = std::string(4 - type.size(), ' ') + type + *identity;
    } else {
      stored = *identity;
    }
    while (!stored.empty() && stored.back() == ' ') stored.pop_back();
    out = widen_ascii(stored);
    return;
  }
  const std::optional<std::string> text =
      value.has_typed ? value_to_field_text(typed) : std::nullopt;
  out = text ? utf8_to_utf16(*text) : std::u16string();
}

bool matches_complex_condition(std::string_view raw, const std::u16string& text,
                               const AdvancedCondition& condition) {
  const int32_t op = condition.operation;
  if (op < 0 || op > 10) return false;
  const std::u16string wanted = complex_condition_text(condition.value);
  if (op >= 6) return match_text_condition(text, wanted, op);
  int comparison = 0;
  if (const std::optional<std::string> identity = parse_dbf_identity(wanted)) {
    if (op != 0 && op != 1) return false;
    // A column of any reference type stores the referenced kind before the identity.
    std::string expected = *identity;
    if (raw.size() == 13 && identity->size() == 9 && condition.value.has_typed &&
        condition.value.typed.has_reference) {
      std::u16string generic;
      generic_reference_filter_text(generic, condition.value, true, raw.size());
      expected.clear();
      for (const char16_t unit : generic) expected.push_back(static_cast<char>(unit & 0xFF));
    }
    comparison = trim_spaces(raw) == trim_spaces(expected) ? 0 : 1;
  } else {
    const std::u16string have = trim_whitespace(text);
    const std::u16string want = trim_whitespace(wanted);
    const std::optional<double> x = number_of(have);
    const std::optional<double> y = number_of(want);
    if (x && y) {
      comparison = *x < *y ? -1 : (*x > *y ? 1 : 0);
    } else {
      comparison = have < want ? -1 : (have > want ? 1 : 0);
    }
  }
  return database::comparison_holds(static_cast<database::ComparisonOp>(op), comparison);
}

}  // namespace pelmora77::data
