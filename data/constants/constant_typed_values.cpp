// Constant and periodic attribute reads converted to the declared type (see constant_reads.h).
#include <exception>

#include "core/text/text.h"
#include "core/value/applied/value_literal.h"
#include "core/value/runtime/context_reference.h"
#include "data/constants/constant_reads.h"
#include "metadata/model/application_model.h"
#include "metadata/model/type_names.h"

namespace pelmora77::constant {

namespace {

ConvertedConstantValue failed(const char16_t* code) {
  ConvertedConstantValue converted;
  converted.code = code;
  return converted;
}

ConvertedConstantValue succeeded(value::V7Value value) {
  ConvertedConstantValue converted;
  converted.ok = true;
  converted.code = u"ok";
  converted.value = std::move(value);
  return converted;
}

int32_t reference_kind_of(const std::u16string& word) {
  if (word == u"catalog") return value::kind::catalog_reference;
  if (word == u"document") return value::kind::document_reference;
  if (word == u"enumeration") return value::kind::enumeration;
  if (word == u"account") return value::kind::account_reference;
  return value::kind::none;
}

// The literal type of a simple declared type; 0 when the type is no simple one.
int32_t literal_type_of(const StoredValueDefinition& definition) {
  if (!definition.kind_word.empty()) return 0;
  switch (application::classify_type_name(definition.type_name)) {
    case application::type_class::string:
      return value::literal_type::string;
    case application::type_class::number:
      return value::literal_type::number;
    case application::type_class::date:
      return value::literal_type::date;
    case application::type_class::boolean:
      return value::literal_type::boolean;
    default:
      return 0;
  }
}

ConvertedConstantValue empty_value_of(const StoredValueDefinition& definition) {
  if (is_untyped(definition)) return succeeded(value::make_undefined_v7_value());
  if (is_generic_catalog(definition) || !definition.kind_word.empty()) {
    const std::u16string word = definition.kind_word.empty() ? u"catalog" : definition.kind_word;
    const int32_t kind = reference_kind_of(word);
    if (kind == value::kind::none) return failed(u"constant-type-unsupported");
    const std::u16string metadata = definition.object_id.empty() ? u"*" : definition.object_id;
    std::optional<value::Reference> reference = make_context_reference(
        kind, word, metadata, {}, kind == value::kind::document_reference ? metadata : u"", {});
    if (!reference) return failed(u"constant-default-conversion-failed");
    value::V7Value empty;
    empty.kind = kind;
    empty.has_reference = true;
    empty.reference = std::move(*reference);
    return succeeded(std::move(empty));
  }
  const int32_t type = literal_type_of(definition);
  if (type == 0) return failed(u"constant-type-unsupported");
  const std::u16string text = type == value::literal_type::number    ? u"0"
                              : type == value::literal_type::boolean ? u"0"
                                                                     : u"";
  std::optional<value::V7Value> parsed = value::parse_literal_text(type, text);
  if (!parsed) return failed(u"constant-default-conversion-failed");
  return succeeded(std::move(*parsed));
}

}  // namespace

ConvertedConstantValue convert_typed_constant_value(const StoredValueDefinition& definition,
                                                    const ConstantReadResult& result) {
  switch (result.status) {
    case ConstantReadStatus::value:
      return succeeded(result.value);
    case ConstantReadStatus::no_value:
      return empty_value_of(definition);
    case ConstantReadStatus::text:
      break;
    default:
      return failed(u"constant-source-failure");
  }
  const int32_t type = literal_type_of(definition);
  if (type == 0) return failed(u"constant-type-unsupported");
  const std::u16string text =
      type == value::literal_type::string ? result.text : trim_whitespace(result.text);
  std::optional<value::V7Value> parsed = value::parse_literal_text(type, text);
  if (!parsed) return failed(u"constant-type-mismatch");
  return succeeded(std::move(*parsed));
}

ConvertedConstantValue read_typed_constant(IConstantValueSource& source,
                                           const application::ConstantDefinition& constant,
                                           const std::optional<std::u16string>& date) {
  try {
    const ConstantReadResult result = source.read_constant(constant, date);
    if (result.status == ConstantReadStatus::unavailable) {
      return failed(u"constant-source-failure");
    }
    return convert_typed_constant_value(stored_definition(constant), result);
  } catch (const std::exception&) {
    return failed(u"constant-source-failure");
  }
}

ConvertedConstantValue read_constant_value(IConstantValueSource& source,
                                           const application::MetadataParameter& attribute,
                                           const value::Reference& owner,
                                           const std::u16string& date,
                                           const std::optional<value::Reference>& open_document) {
  try {
    const ConstantReadResult result =
        source.read_periodic_attribute(attribute, owner, date, open_document);
    if (result.status == ConstantReadStatus::unavailable) {
      return failed(u"constant-source-failure");
    }
    return convert_typed_constant_value(stored_definition(attribute), result);
  } catch (const std::exception&) {
    return failed(u"constant-source-failure");
  }
}

}  // namespace pelmora77::constant
