// Readings of an attribute's declared type (see the header). The type code comes as the one
// letter of the metadata text ("O", "B", ...) or as the word of the source tree; the aggregate
// type names the kind ("Документ.Счет") or only the family ("Документ").
#include "data/dbf/bindings/attribute_type.h"

#include <initializer_list>
#include <string_view>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"

namespace pelmora77::data {

namespace {

using text::is_one_of;

int32_t kind_of_type_text(const std::u16string& key) {
  if (is_one_of(key, {u"o", u"документ", u"document"})) return value::kind::document_reference;
  if (is_one_of(key, {u"b", u"справочник", u"catalog"})) return value::kind::catalog_reference;
  if (is_one_of(key, {u"e", u"перечисление", u"enumeration"})) return value::kind::enumeration;
  if (is_one_of(key, {u"t", u"счет", u"счёт", u"account"})) return value::kind::account_reference;
  if (is_one_of(key, {u"s", u"строка", u"string"})) return value::kind::string;
  if (is_one_of(key, {u"n", u"число", u"number"})) return value::kind::number;
  if (is_one_of(key, {u"d", u"дата", u"date"})) return value::kind::date;
  if (is_one_of(key, {u"u", u"неопределенный", u"неопределённый", u"undefined"})) {
    return value::kind::composite_reference;
  }
  return value::kind::none;
}

// The kind word of an aggregate family ("Документ" -> "document"); empty for another text.
std::u16string family_word(const std::u16string& text) {
  const std::u16string key = normalize_name_key(text);
  if (is_one_of(key, {u"документ", u"document"})) return u"document";
  if (is_one_of(key, {u"справочник", u"catalog"})) return u"catalog";
  return {};
}

}  // namespace

AttributeTypeDescription describe_attribute_type(const application::ApplicationModel& model,
                                                 const application::MetadataParameter& attribute) {
  AttributeTypeDescription result;
  result.type_text = normalize_name_key(attribute.type_code);
  const std::u16string& aggregate = attribute.aggregate_type;
  const size_t dot = aggregate.find(u'.');
  const std::u16string family =
      family_word(dot == std::u16string::npos ? aggregate : aggregate.substr(0, dot));
  result.value_kind = kind_of_type_text(result.type_text);
  if (result.value_kind == value::kind::none && !family.empty()) {
    result.value_kind =
        family == u"document" ? value::kind::document_reference : value::kind::catalog_reference;
  }
  if (!value::is_reference_kind(result.value_kind) ||
      result.value_kind == value::kind::composite_reference) {
    return result;
  }
  const bool named_kind = !attribute.reference_target.empty() ||
                          (dot != std::u16string::npos && dot + 1 < aggregate.size());
  const bool family_type = result.value_kind == value::kind::document_reference ||
                           result.value_kind == value::kind::catalog_reference;
  result.open_kind = family_type && !named_kind;
  result.particular_kind = !result.open_kind;
  if (result.value_kind != value::kind::document_reference || result.open_kind) return result;
  const application::MetadataObject* target =
      attribute.reference_target.empty()
          ? nullptr
          : model.find_object(u"document", attribute.reference_target);
  if (target != nullptr) {
    result.target_identity = target->id;
  } else if (dot != std::u16string::npos) {
    if (const application::MetadataObject* object =
            model.find_object_folded(u"document", aggregate.substr(dot + 1))) {
      result.target_identity = object->id;
    }
  }
  return result;
}

}  // namespace pelmora77::data
