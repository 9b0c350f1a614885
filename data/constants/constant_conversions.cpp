// Shared conversions of the constant reads (see the header).
#include "data/constants/constant_conversions.h"

#include "core/text/text.h"
#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::constant {

namespace {

template <class Declaration>
StoredValueDefinition definition_of(const Declaration& declaration) {
  StoredValueDefinition definition;
  definition.metadata_id = declaration.id;
  definition.name = declaration.name;
  definition.type_name = declaration.type_code;
  definition.type_object_name = declaration.aggregate_type;
  definition.kind_word = declaration.reference_kind;
  definition.object_id = declaration.reference_target;
  definition.reference_flag = declaration.reference_resolved;
  definition.periodic = declaration.periodic;
  definition.length = declaration.length;
  definition.precision = declaration.precision;
  return definition;
}

bool is_zero_or_blank(std::u16string_view text) {
  const std::u16string_view trimmed = trim_whitespace_view(text);
  return trimmed.empty() || trimmed == u"0";
}

ConstantReadResult value_result(value::V7Value value, const std::optional<std::u16string>& date) {
  ConstantReadResult result;
  result.status = ConstantReadStatus::value;
  result.value = std::move(value);
  result.effective_date = date;
  return result;
}

std::optional<value::V7Value> reference_value(int32_t kind, const std::u16string& object_kind,
                                              const std::u16string& metadata,
                                              const std::u16string& storage) {
  std::optional<value::Reference> reference =
      make_context_reference(kind, object_kind, metadata, storage, {}, {});
  if (!reference) return std::nullopt;
  value::V7Value result;
  result.kind = kind;
  result.has_reference = true;
  result.reference = std::move(*reference);
  return result;
}

std::u16string identity_of(const std::u16string& text) {
  return data::make_dbf_identity(module::utf16_to_utf8(text));
}

}  // namespace

StoredValueDefinition stored_definition(const application::ConstantDefinition& constant) {
  return definition_of(constant);
}

StoredValueDefinition stored_definition(const application::MetadataParameter& attribute) {
  return definition_of(attribute);
}

std::string base36_id(const std::u16string& metadata_id) {
  if (metadata_id.empty()) return {};
  uint64_t number = 0;
  for (const char16_t c : metadata_id) {
    if (c < u'0' || c > u'9') return {};
    const uint64_t digit = static_cast<uint64_t>(c - u'0');
    if (number > (UINT64_MAX - digit) / 10) return {};
    number = number * 10 + digit;
  }
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[number % 36]);
    number /= 36;
  } while (number != 0);
  return text;
}

std::u16string normalize_date_text(std::u16string_view text) {
  const std::u16string_view trimmed = trim_whitespace_view(text);
  if (trimmed.size() == 8 && text::is_all_digits(trimmed)) {
    return std::u16string(trimmed.substr(0, 4)) + u"-" + std::u16string(trimmed.substr(4, 2)) +
           u"-" + std::u16string(trimmed.substr(6, 2));
  }
  if (trimmed.size() >= 10) return std::u16string(trimmed.substr(0, 10));
  return std::u16string(trimmed);
}

std::u16string normalize_date_bytes(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char c : bytes) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return normalize_date_text(text);
}

bool is_string_type(const std::u16string& type_name) {
  return type_name == u"Строка" || type_name == u"String" || type_name == u"S";
}

bool is_date_type(const std::u16string& type_name) {
  return type_name == u"Дата" || type_name == u"Date" || type_name == u"D";
}

bool is_untyped(const StoredValueDefinition& definition) {
  if (!definition.type_object_name.empty() || !definition.kind_word.empty() ||
      !definition.object_id.empty()) {
    return false;
  }
  const std::u16string& type = definition.type_name;
  return type.empty() || type == u"U" || type == u"Undefined" || type == u"Неопределенный";
}

bool is_generic_catalog(const StoredValueDefinition& definition) {
  const std::u16string& type = definition.type_name;
  const bool catalog_type = type == u"Справочник" || type == u"catalog" ||
                            (type == u"B" && definition.kind_word == u"catalog");
  return catalog_type && definition.type_object_name.empty() && definition.object_id.empty() &&
         (definition.kind_word.empty() || definition.kind_word == u"catalog");
}

ConstantReadResult generic_catalog_value(std::u16string text,
                                         const std::optional<std::u16string>& date) {
  if (text.size() < 13) text.resize(13, u' ');
  const std::u16string catalog = trim_whitespace(text.substr(0, 4));
  const std::u16string element_text = text.substr(4, 9);
  const std::u16string element = trim_whitespace(element_text);
  if (is_zero_or_blank(catalog) && is_zero_or_blank(element)) {
    ConstantReadResult none;
    none.status = ConstantReadStatus::no_value;
    none.effective_date = date ? *date : std::u16string();
    return none;
  }
  const std::optional<std::u16string> decimal = data::parse_base36(catalog);
  if (!decimal || decimal->empty()) return {};
  const std::u16string storage =
      is_zero_or_blank(element) ? std::u16string() : identity_of(element_text);
  std::optional<value::V7Value> result =
      reference_value(value::kind::catalog_reference, u"catalog", *decimal, storage);
  if (!result) return {};
  return value_result(std::move(*result), date);
}

ConstantReadResult typed_reference_value(const StoredValueDefinition& definition,
                                         const std::u16string& text,
                                         const std::optional<std::u16string>& date) {
  if (!definition.reference_flag || definition.object_id.empty()) return {};
  const std::u16string& word = definition.kind_word;
  if (word == u"enumeration") {
    const std::u16string stored = trim_whitespace(text);
    std::u16string value_id;
    if (!is_zero_or_blank(stored)) {
      const std::optional<std::u16string> decimal = data::parse_base36(stored);
      if (!decimal) return {};
      value_id = *decimal;
    }
    std::optional<value::Reference> reference =
        value::make_enumeration_reference(definition.object_id, value_id);
    if (!reference) return {};
    value::V7Value result;
    result.kind = value::kind::enumeration;
    result.has_reference = true;
    result.reference = std::move(*reference);
    return value_result(std::move(result), date);
  }
  if (word == u"account") {
    const bool meaningful = text.find_first_not_of(u"0 \t\r\n\v\f") != std::u16string::npos;
    const std::u16string storage = meaningful ? text.substr(0, 13) : std::u16string();
    std::optional<value::V7Value> result =
        reference_value(value::kind::account_reference, u"account", definition.object_id, storage);
    if (!result) return {};
    return value_result(std::move(*result), date);
  }
  if (word == u"catalog") {
    const std::u16string element = text.substr(0, 9);
    const std::u16string storage =
        is_zero_or_blank(element) ? std::u16string() : identity_of(element);
    std::optional<value::V7Value> result =
        reference_value(value::kind::catalog_reference, u"catalog", definition.object_id, storage);
    if (!result) return {};
    return value_result(std::move(*result), date);
  }
  return {};
}

std::u16string complete_date_type(const std::u16string& type_name, const std::u16string& text) {
  if (!is_date_type(type_name)) return text;
  const std::u16string date = normalize_date_text(text);
  if (date.size() == 10) return date + u" 00:00:00";
  return text;
}

std::optional<std::string> decode_reference_identity(const value::Reference& reference) {
  if (reference.empty || reference.identity_mode != value::identity_mode::storage) {
    return std::nullopt;
  }
  if (reference.storage.size() <= 7) return std::nullopt;
  std::optional<std::string> bytes = data::parse_dbf_identity(reference.storage);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

std::u16string text_of_bytes(std::string_view bytes) {
  return utf8_to_utf16(database::decode_dbf_text(bytes.data(), bytes.size()));
}

}  // namespace pelmora77::constant
