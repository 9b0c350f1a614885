// The subconto value check of the accounting writers.
#include "data/dbf/writes/totals/subconto_value_fit.h"

#include "core/value/applied/value_reference.h"

namespace pelmora77::data {
namespace {

// The kind word a type text stands for; empty for a type text that admits any reference.
std::u16string kind_word_of(const std::u16string& type_text) {
  if (type_text == u"Документ" || type_text == u"document" || type_text == u"Document") {
    return u"document";
  }
  if (type_text == u"Справочник" || type_text == u"catalog" || type_text == u"Catalog") {
    return u"catalog";
  }
  return {};
}

bool reference_matches(const value::V7Value& value, const SubcontoKindShape& kind) {
  const std::u16string word = kind_word_of(kind.type_text);
  const value::Reference& reference = value.reference;
  if (!kind.metadata.empty()) {
    return reference.object_kind == (word.empty() ? kind.type_text : word) &&
           reference.metadata == kind.metadata;
  }
  if (word == u"document") {
    return value.kind == value::kind::document_reference && reference.object_kind == word;
  }
  if (word == u"catalog") {
    return value.kind == value::kind::catalog_reference && reference.object_kind == word;
  }
  return true;
}

}  // namespace

bool subconto_value_fits(const value::V7Value& value, const SubcontoKindShape& kind) {
  if (value.kind == value::kind::undefined || value.kind == value::kind::empty ||
      value.kind == value::kind::none ||
      (value::is_reference_like(value) && value.reference.empty)) {
    return kind.allow;
  }
  if (!value::is_reference_like(value)) return false;
  if (value.has_reference) return kind.allow && reference_matches(value, kind);
  return value::reference_is_well_formed(value.kind, value.reference) &&
         reference_matches(value, kind);
}

}  // namespace pelmora77::data
