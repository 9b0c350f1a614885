// Small builders of applied values for the value tests: one well-formed value of each kind.
#pragma once

#include <cstdint>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::test {

inline value::Reference storage_reference(std::u16string object_kind, std::u16string metadata,
                                          std::u16string storage) {
  value::Reference r;
  r.object_kind = std::move(object_kind);
  r.metadata = std::move(metadata);
  r.storage = std::move(storage);
  r.identity_mode = value::identity_mode::storage;
  return r;
}

inline value::V7Value reference_value(int32_t kind, value::Reference reference) {
  value::V7Value v;
  v.kind = kind;
  v.has_reference = true;
  v.reference = std::move(reference);
  return v;
}

inline value::V7Value catalog_item(std::u16string catalog, std::u16string storage) {
  return reference_value(value::kind::catalog_reference,
                         storage_reference(u"catalog", std::move(catalog), std::move(storage)));
}

inline value::V7Value document_ref(std::u16string storage) {
  value::Reference r = storage_reference(u"document", u"Invoice", std::move(storage));
  r.type_scope = u"Invoice";
  return reference_value(value::kind::document_reference, std::move(r));
}

inline value::V7Value enumeration_value(std::u16string enumeration, std::u16string name) {
  value::Reference r;
  r.object_kind = u"enumeration";
  r.metadata = std::move(enumeration);
  r.empty = name.empty();
  r.logical = std::move(name);
  return reference_value(value::kind::enumeration, std::move(r));
}

inline value::V7Value account(std::u16string storage) {
  return reference_value(value::kind::account_reference,
                         storage_reference(u"account", u"Main", std::move(storage)));
}

inline value::V7Value scalar_of(int32_t kind, std::u16string text) {
  value::V7Value v;
  v.kind = kind;
  if (kind == value::kind::number) {
    v.number = std::move(text);
  } else if (kind == value::kind::date) {
    v.date = std::move(text);
  } else {
    v.text = std::move(text);
  }
  return v;
}

inline value::V7Value boolean_of(bool flag) {
  value::V7Value v;
  v.kind = value::kind::boolean;
  v.boolean = flag;
  return v;
}

inline value::V7Value object_of(int32_t kind, std::u16string identity) {
  value::V7Value v;
  v.kind = kind;
  v.object_identity = std::move(identity);
  return v;
}

}  // namespace pelmora77::test
