// Type names of run-time type assignment resolved to descriptors (see the header).
#include "runtime/module/type_descriptors.h"

#include <charconv>
#include <limits>
#include <utility>

#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_reference.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/numbers/decimal.h"
#include "core/value/runtime/context_reference.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"

namespace pelmora77::module {

namespace {

// The text after `prefix` when `name` starts with it and goes on.
std::optional<std::u16string_view> after_prefix(std::u16string_view name,
                                                std::u16string_view prefix) {
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return std::nullopt;
  return name.substr(prefix.size());
}

// References carry the object's identity where the configuration gives one, as stored values do.
const std::u16string& object_identity(const application::MetadataObject& object) {
  return object.id.empty() ? object.name : object.id;
}

std::optional<value::V7Value> valid(value::V7Value value) {
  if (value.kind == value::kind::none) return std::nullopt;
  return value;
}

}  // namespace

value::V7Value make_empty_reference_value(int32_t value_kind, std::u16string object_kind,
                                          std::u16string metadata, std::u16string type_scope) {
  std::optional<value::Reference> reference = make_context_reference(
      value_kind, std::move(object_kind), std::move(metadata), {}, std::move(type_scope), {});
  value::V7Value out;
  if (!reference) return out;
  out.kind = value_kind;
  out.has_reference = true;
  out.reference = std::move(*reference);
  return out;
}

std::optional<value::V7Value> resolve_type_descriptor(const metadata::MetadataUniverse* universe,
                                                      std::u16string_view name) {
  if (name.empty() || name == u"Неопределенный" || name == u"Undefined")
    return value::make_undefined_v7_value();
  if (name == u"Строка" || name == u"String") {
    value::V7Value text;
    text.kind = value::kind::string;
    return text;
  }
  if (name == u"Число" || name == u"Number")
    return value::make_number_value(value::Decimal(false, "0", 0));
  if (name == u"Дата" || name == u"Date") return value::make_date_value(value::V7Date());
  if (!universe) return std::nullopt;
  if (name == u"Счет" || name == u"Account") {
    const application::ChartOfAccountsDefinition* chart =
        universe->resolve_chart_of_accounts(u"", 0);
    if (!chart) return std::nullopt;
    return valid(
        make_empty_reference_value(value::kind::account_reference, u"account", chart->id, {}));
  }
  if (const auto catalog = after_prefix(name, u"Справочник.")) {
    const application::MetadataObject* found = universe->find_catalog(*catalog);
    if (!found) return std::nullopt;
    return valid(make_empty_reference_value(value::kind::catalog_reference, u"catalog",
                                            object_identity(*found), {}));
  }
  if (const auto document = after_prefix(name, u"Документ.")) {
    const application::MetadataObject* found = universe->find_document(*document);
    if (!found) return std::nullopt;
    return valid(make_empty_reference_value(value::kind::document_reference, u"document",
                                            object_identity(*found), object_identity(*found)));
  }
  if (const auto enumeration = after_prefix(name, u"Перечисление.")) {
    const application::EnumerationDefinition* found = universe->find_enumeration(*enumeration);
    if (!found) return std::nullopt;
    std::optional<value::Reference> reference =
        value::make_enumeration_reference(std::u16string(*enumeration), {});
    if (!reference) return std::nullopt;
    value::V7Value out;
    out.kind = value::kind::enumeration;
    out.has_reference = true;
    out.reference = std::move(*reference);
    return out;
  }
  return std::nullopt;
}

std::optional<std::u16string> type_name_argument(const RuntimeValue& argument) {
  value::V7Value converted;
  if (!value::restore_v7_value(argument, &converted) || converted.has_reference)
    return std::nullopt;
  if (converted.kind != value::kind::scalar && converted.kind != value::kind::string &&
      converted.kind != value::kind::text)
    return std::nullopt;
  return converted.text;
}

std::optional<int64_t> integer_argument(const RuntimeValue& argument) {
  value::V7Value converted;
  if (!value::restore_v7_value(argument, &converted) || converted.has_reference)
    return std::nullopt;
  value::Decimal number;
  if (!value::read_number_value(converted, number)) return std::nullopt;
  const std::string text = value::format_decimal(number);
  if (text.find('.') != std::string::npos) return std::nullopt;
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return parsed;
}

bool read_optional_size_argument(const RuntimeRequest& request, size_t index, int32_t& out) {
  if (index >= request.arguments.size()) return true;
  const std::optional<int64_t> size = integer_argument(request.arguments[index]);
  if (!size || *size < 0 || *size > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(*size);
  return true;
}

}  // namespace pelmora77::module
