// The questions every subsystem asks the model: objects by kind and id or name, enumerations and
// the display text of a stored enumeration token, and charts of accounts by a name that may be a
// prefixed path, a generic word or nothing at all. Linear scans in model order; callers that
// look up many names use metadata::MetadataUniverse.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "metadata/model/application_model.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

const MetadataObject* ApplicationModel::find_object(const std::u16string& kind,
                                                    const std::u16string& name) const {
  const std::u16string canonical = normalize_object_kind(kind);
  for (const MetadataObject& object : objects) {
    if (object.kind == canonical && object.id == name) return &object;
  }
  return nullptr;
}

const MetadataObject* ApplicationModel::find_object_folded(const std::u16string& kind,
                                                           const std::u16string& name) const {
  const std::u16string canonical = normalize_object_kind(kind);
  const std::u16string key = compact_name_key(name);
  if (key.empty()) return nullptr;
  for (const MetadataObject& object : objects) {
    if (object.kind == canonical && compact_name_key(object.name) == key) return &object;
  }
  // An ambiguous presentation never picks an object.
  const MetadataObject* only = nullptr;
  for (const MetadataObject& object : objects) {
    if (object.kind != canonical || compact_name_key(object.presentation) != key) continue;
    if (only != nullptr) return nullptr;
    only = &object;
  }
  return only;
}

const MetadataObject* ApplicationModel::find_object_by_name(const std::u16string& kind,
                                                            const std::u16string& name) const {
  for (const MetadataObject& object : objects) {
    if (object.kind == kind && object.name == name) return &object;
  }
  return nullptr;
}

const EnumerationDefinition* ApplicationModel::find_enumeration(const std::u16string& name) const {
  for (const EnumerationDefinition& enumeration : enumerations) {
    if (enumeration.id == name || enumeration.name == name || enumeration.synonym == name ||
        enumeration.presentation == name) {
      return &enumeration;
    }
  }
  return nullptr;
}

const EnumerationValue* find_enumeration_value(const EnumerationDefinition& enumeration,
                                               const std::u16string& name) {
  for (const EnumerationValue& value : enumeration.values) {
    if (value.id == name || value.name == name || value.synonym == name ||
        value.presentation == name) {
      return &value;
    }
  }
  return nullptr;
}

namespace {

// The token as a base-36 number; nothing for a character outside 0-9, A-Z, a-z or an overflow.
std::optional<uint64_t> parse_base36(const std::u16string& token) {
  uint64_t value = 0;
  for (char16_t c : token) {
    uint64_t digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = c - u'0';
    } else if (c >= u'A' && c <= u'Z') {
      digit = c - u'A' + 10;
    } else if (c >= u'a' && c <= u'z') {
      digit = c - u'a' + 10;
    } else {
      return std::nullopt;
    }
    if (value > (UINT64_MAX - digit) / 36) return std::nullopt;
    value = value * 36 + digit;
  }
  return value;
}

std::u16string decimal_text(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string ApplicationModel::enumeration_value_text(const std::u16string& enumeration_name,
                                                        const std::u16string& token) const {
  const EnumerationDefinition* enumeration = find_enumeration(enumeration_name);
  if (enumeration == nullptr || token.empty()) return token;
  const std::optional<uint64_t> number = parse_base36(token);
  if (!number) return token;
  const EnumerationValue* value = find_enumeration_value(*enumeration, decimal_text(*number));
  if (value == nullptr) {
    if (*number >= enumeration->values.size()) return token;
    value = &enumeration->values[static_cast<size_t>(*number)];
  }
  if (!value->presentation.empty()) return value->presentation;
  if (!value->synonym.empty()) return value->synonym;
  if (!value->comment.empty()) return value->comment;
  return value->name;
}

namespace {

bool is_generic_chart_key(const std::u16string& key) {
  return key.empty() || key == u"0" || key == u"t" || key == u"счет" || key == u"account";
}

void strip_one_chart_prefix(std::u16string& name) {
  static const std::u16string kPrefixes[] = {u"Бухгалтерия.ПланСчетов.", u"Счет.", u"Account."};
  const std::u16string key = compact_name_key(name);
  for (const std::u16string& prefix : kPrefixes) {
    const std::u16string prefix_key = compact_name_key(prefix);
    if (key.size() >= prefix_key.size() && key.compare(0, prefix_key.size(), prefix_key) == 0) {
      name.erase(0, std::min(prefix.size(), name.size()));
      return;
    }
  }
}

}  // namespace

const ChartOfAccountsDefinition* ApplicationModel::find_chart_of_accounts(
    const std::u16string& name) const {
  std::u16string copy = name;
  if (is_generic_chart_key(compact_name_key(copy))) {
    copy.clear();
    for (const AccountingParameter& parameter : accounting.parameters) {
      if (parameter.name != u"Основной план счетов") continue;
      copy = parameter.display_value.empty() ? parameter.value : parameter.display_value;
      break;
    }
    if (copy.empty()) {
      return accounting.charts.size() == 1 ? &accounting.charts.front() : nullptr;
    }
  }
  strip_one_chart_prefix(copy);
  const std::u16string key = compact_name_key(copy);
  for (const ChartOfAccountsDefinition& chart : accounting.charts) {
    if (chart.id == copy || compact_name_key(chart.chart_code) == key) return &chart;
  }
  return nullptr;
}

std::u16string ApplicationModel::chart_name_for_account(const std::u16string& text) const {
  if (const ChartOfAccountsDefinition* chart = find_chart_of_accounts(text)) return chart->id;
  for (const ChartOfAccountsDefinition& chart : accounting.charts) {
    for (const AccountDefinition& account : chart.accounts) {
      if (account.id == text) return chart.id;
    }
  }
  return {};
}

}  // namespace pelmora77::application
