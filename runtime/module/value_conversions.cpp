// Run-time value conversions and typed values.
#include "runtime/module/value_conversions.h"

#include <limits>

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"

namespace pelmora77::module {

namespace {

bool is_text_kind(int32_t kind) { return kind == 3 || kind == 4 || kind == 19; }

std::string folded(std::u16string_view text) {
  return text::utf8_copy_or_empty(utf16_to_utf8(text));
}

bool folded_is_one_of(const std::string& key, std::initializer_list<std::string_view> words) {
  for (const std::string_view word : words) {
    if (key == text::utf8_copy_or_empty(word)) return true;
  }
  return false;
}

value::V7Value empty_reference(int32_t kind, std::u16string object_kind, std::u16string object) {
  value::V7Value result;
  result.kind = kind;
  result.has_reference = true;
  result.reference.object_kind = std::move(object_kind);
  result.reference.metadata = std::move(object);
  result.reference.empty = true;
  return result;
}

const application::ChartOfAccountsDefinition* find_chart(const metadata::MetadataUniverse& universe,
                                                         std::u16string_view name) {
  return universe.resolve_chart_of_accounts(name.data(), name.size());
}

bool chart_names_value(const application::ChartOfAccountsDefinition& chart,
                       std::u16string_view object) {
  return object == chart.id || (!chart.chart_code.empty() && object == chart.chart_code) ||
         (!chart.synonym.empty() && object == chart.synonym);
}

bool fits_account(const metadata::MetadataUniverse& universe, std::u16string_view chart_name,
                  const value::V7Value& value) {
  const application::ChartOfAccountsDefinition* chart = find_chart(universe, chart_name);
  return chart && value.kind == 13 && value.has_reference &&
         value.reference.object_kind == u"account" &&
         chart_names_value(*chart, value.reference.metadata);
}

std::optional<value::V7Value> empty_account(const metadata::MetadataUniverse* universe,
                                            std::u16string_view chart_name) {
  if (!universe) return std::nullopt;
  const application::ChartOfAccountsDefinition* chart = find_chart(*universe, chart_name);
  if (!chart) return std::nullopt;
  return empty_reference(13, u"account", chart->id);
}

}  // namespace

std::optional<int64_t> parse_int64_text(std::string_view text) {
  size_t position = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) position = 1;
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  size_t digits = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
    const uint64_t digit = static_cast<uint64_t>(text[position] - '0');
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
    ++position;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (negative)
    return magnitude == limit ? std::numeric_limits<int64_t>::min()
                              : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

std::optional<std::string> runtime_value_text(const RuntimeValue& value) {
  value::V7Value stored;
  if (!value::restore_v7_value(value, &stored) || stored.has_reference ||
      !is_text_kind(stored.kind))
    return std::nullopt;
  return utf16_to_utf8(stored.text);
}

std::optional<std::string> runtime_value_nonempty_text(const RuntimeValue& value) {
  std::optional<std::string> text = runtime_value_text(value);
  if (text && text->empty()) return std::nullopt;
  return text;
}

std::optional<std::string> runtime_value_display_text(const RuntimeValue& value) {
  value::V7Value stored;
  if (!value::restore_v7_value(value, &stored) || stored.has_reference) return std::nullopt;
  if (is_text_kind(stored.kind)) return utf16_to_utf8(stored.text);
  if (stored.kind == 6 && !stored.number.empty()) return utf16_to_utf8(stored.number);
  return std::nullopt;
}

std::string runtime_value_to_text(const RuntimeValue& value) {
  switch (value.kind()) {
    case runtime_kind::integer:
      return std::to_string(value.integer());
    case runtime_kind::boolean:
      return value.boolean() ? "1" : "0";
    case runtime_kind::text:
    case runtime_kind::object:
      return std::string(value.text());
    default:
      return {};
  }
}

int64_t runtime_value_to_int64(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::integer) return value.integer();
  return parse_int64_text(runtime_value_to_text(value)).value_or(0);
}

bool value_is_well_formed(const value::V7Value& value) {
  const int32_t kind = value.kind;
  if ((kind >= 1 && kind <= 7) || kind == 19) return !value.has_reference;
  if (kind == 8 || kind == 10 || kind == 12 || kind == 13 || kind == 14 || kind == 22 || kind == 27)
    return value.has_reference && value::reference_is_well_formed(kind, value.reference);
  return false;
}

std::string request_object_key(const RuntimeRequest& request) {
  std::string key = request.name;
  key.push_back('\x1f');
  key += request.owner;
  const std::string site = text::utf8_copy_or_empty(request.call_site);
  if (!site.empty()) {
    key.push_back('\x1f');
    key += site;
  }
  return key;
}

bool value_matches_declared_type(const DeclaredType& type, const value::V7Value& value,
                                 const metadata::MetadataUniverse* universe) {
  if (value.kind == 0 || value.kind == 1) return true;
  const std::string reference_kind = text::utf8_copy_or_empty(utf16_to_utf8(type.reference_kind));
  if (!type.reference_kind.empty()) {
    const std::string raw_kind = utf16_to_utf8(type.reference_kind);
    if (universe && (raw_kind == "account" || raw_kind == "Счет")) {
      return fits_account(
          *universe, type.reference_object.empty() ? type.type_text : type.reference_object, value);
    }
    if (!value.has_reference || folded(value.reference.object_kind) != reference_kind) return false;
    return type.reference_object.empty() ||
           folded(value.reference.metadata) == folded(type.reference_object);
  }
  const std::string text = utf16_to_utf8(type.type_text);
  if (universe && (text == "Счет" || text == "Account"))
    return fits_account(*universe, type.type_text, value);
  if (text == "u" || text == "Undefined" || text == "Неопределенный" || text.empty()) return false;
  if (text == "s" || text == "String" || text == "Строка") return is_text_kind(value.kind);
  if (text == "n" || text == "Number" || text == "Число") return value.kind == 6;
  if (text == "d" || text == "Date" || text == "Дата") return value.kind == 5;
  return false;
}

std::optional<value::V7Value> empty_value_of_type(const RuntimeValue& type,
                                                  const metadata::MetadataUniverse* universe) {
  const value::SharedV7Value& typed = type.typed();
  if (type.kind() == runtime_kind::none && !typed) return std::nullopt;
  if (typed && typed->kind == 14 && typed->has_reference && universe) {
    const std::u16string& name = typed->reference.metadata;
    const application::SubcontoKindDefinition* subconto =
        universe->find_subconto_kind(name.data(), name.size());
    if (!subconto) return std::nullopt;
    if (subconto->type_code.empty() && subconto->reference_kind.empty())
      return value::make_undefined_v7_value();
    std::u16string type_text = subconto->type_code;
    if (!subconto->reference_kind.empty())
      type_text = subconto->reference_kind + u"." + subconto->reference_target;
    if (type_text.empty()) return std::nullopt;
    return empty_value_of_type(RuntimeValue::from_text(utf16_to_utf8(type_text)), universe);
  }
  if (typed && typed->kind == 13 && typed->has_reference) {
    const std::u16string chart =
        typed->reference.metadata.empty() ? u"Счет" : typed->reference.metadata;
    return empty_reference(13, u"account", chart);
  }
  value::V7Value stored;
  if (!value::restore_v7_value(type, &stored) || stored.has_reference ||
      !is_text_kind(stored.kind) || stored.text.empty())
    return std::nullopt;
  const std::string key = folded(stored.text);
  if (folded_is_one_of(key, {"s", "Строка", "String"})) {
    value::V7Value result;
    result.kind = 4;
    return result;
  }
  if (folded_is_one_of(key, {"n", "Число", "Number"})) {
    value::V7Value result;
    result.kind = 6;
    result.number = u"0";
    return result;
  }
  if (folded_is_one_of(key, {"d", "Дата", "Date"})) {
    value::V7Value result;
    result.kind = 5;
    result.date = u"0001-01-01 00:00:00";
    return result;
  }
  if (folded_is_one_of(key, {"t", "Счет", "Account"})) return empty_account(universe, stored.text);
  if (folded_is_one_of(key, {"u", "Неопределенный", "Undefined"}))
    return value::make_undefined_v7_value();
  if (folded_is_one_of(key, {"b", "Справочник"})) return empty_reference(8, u"catalog", u"*");
  if (folded_is_one_of(key, {"o", "Документ"})) return empty_reference(10, u"document", u"*");
  if (folded_is_one_of(key, {"e", "Перечисление"}))
    return empty_reference(12, u"enumeration", u"*");
  const size_t point = stored.text.find(u'.');
  if (point == std::u16string::npos || !universe) return std::nullopt;
  const std::string prefix = folded(std::u16string_view(stored.text).substr(0, point));
  const std::u16string name = stored.text.substr(point + 1);
  if (name.empty()) return std::nullopt;
  if (prefix == text::utf8_copy_or_empty("Справочник")) {
    if (const application::MetadataObject* catalog = universe->find_catalog(name))
      return empty_reference(8, u"catalog", catalog->name);
    for (const application::MetadataObject* object : universe->objects()) {
      if (!object) continue;
      for (const application::MetadataParameter& attribute : object->attributes) {
        if (attribute.name != name || attribute.reference_target.empty()) continue;
        if (folded(attribute.reference_kind) != "catalog" &&
            attribute.reference_kind != u"Справочник")
          continue;
        if (const application::MetadataObject* catalog =
                universe->find_catalog(attribute.reference_target))
          return empty_reference(8, u"catalog", catalog->name);
      }
    }
    return std::nullopt;
  }
  if (prefix == text::utf8_copy_or_empty("Документ")) {
    if (const application::MetadataObject* document = universe->find_document(name))
      return empty_reference(10, u"document", document->name);
    return std::nullopt;
  }
  if (prefix == text::utf8_copy_or_empty("Перечисление")) {
    if (const application::EnumerationDefinition* enumeration = universe->find_enumeration(name))
      return empty_reference(12, u"enumeration", enumeration->name);
  }
  return std::nullopt;
}

std::optional<value::V7Value> empty_value_of_declared_type(
    const DeclaredType& type, const metadata::MetadataUniverse* universe) {
  const std::u16string& kind = type.reference_kind;
  if (kind == u"catalog" || kind == u"Справочник")
    return empty_reference(8, u"catalog", type.reference_object);
  if (kind == u"document" || kind == u"Документ")
    return empty_reference(10, u"document", type.reference_object);
  if (kind == u"enumeration" || kind == u"Перечисление")
    return empty_reference(12, u"enumeration", type.reference_object);
  if (kind == u"account" || kind == u"Счет")
    return empty_account(universe,
                         type.reference_object.empty() ? type.type_text : type.reference_object);
  std::u16string name = type.type_name.empty() ? type.type_text : type.type_name;
  if (name == u"n")
    name = u"Число";
  else if (name == u"s")
    name = u"Строка";
  else if (name == u"d")
    name = u"Дата";
  else if (name == u"u" || name.empty())
    name = u"Неопределенный";
  return empty_value_of_type(RuntimeValue::from_text(utf16_to_utf8(name)), universe);
}

}  // namespace pelmora77::module
