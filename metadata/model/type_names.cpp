// Type text readings (see the header).
#include "metadata/model/type_names.h"

#include <initializer_list>
#include <string_view>

#include "core/text/text.h"
#include "metadata/model/application_model.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

namespace {

using text::is_one_of;

// The canonical word of an object kind, or empty.
std::u16string object_kind_word(const std::u16string& text) {
  const std::u16string kind = normalize_object_kind(text);
  if (is_one_of(kind, {u"catalog", u"document", u"journal", u"report", u"processing"})) {
    return kind;
  }
  if (is_one_of(kind, {u"enumeration", u"перечисление", u"перечисления"})) return u"enumeration";
  return {};
}

}  // namespace

std::u16string qualified_type_prefix(const std::u16string& qualified_type) {
  const size_t dot = qualified_type.find(u'.');
  if (dot == std::u16string::npos) return {};
  return object_kind_word(qualified_type.substr(0, dot));
}

int32_t classify_type_name(const std::u16string& type_text) {
  const std::u16string key = fold_name_case(trim_metadata_text(type_text));
  if (is_one_of(key, {u"строка", u"string", u"s"})) return type_class::string;
  if (is_one_of(key, {u"число", u"number", u"n"})) return type_class::number;
  if (is_one_of(key, {u"дата", u"date", u"d"})) return type_class::date;
  if (is_one_of(key, {u"булево", u"boolean", u"b"})) return type_class::boolean;
  if (!qualified_type_prefix(key).empty() || !object_kind_word(key).empty()) {
    return type_class::reference;
  }
  return type_class::other;
}

int32_t classify_type_name(const MetadataParameter& attribute) {
  return classify_type_name(attribute.type_code);
}

int32_t classify_type_name(const ConstantDefinition& constant) {
  return classify_type_name(constant.type_code);
}

}  // namespace pelmora77::application
