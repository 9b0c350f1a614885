// The native read-back of an object written through the backend hooks: the request the hooks'
// attribute probe answers (the object, its selector and one binding entry per requested member)
// and the reconciliation of members the reader saw as objects with the provider's own typed
// references. The read itself is DbfApplicationDataProvider::read_back_native_object
// (operation 25).
//
// Promises: every refusal before the probe is an error result (both flags false, no field
// results) with a code and a Russian message, and the probe is not called.
#pragma once

#include <string>
#include <vector>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/provider/provider_records.h"

namespace pelmora77::data {

struct NativeReadbackRequest {
  std::u16string object_kind;
  std::u16string metadata_identity;
  std::u16string object_identity;
  std::u16string qualifier;
  std::u16string object_name;  // the model object's name
  std::u16string catalog_code;
  std::u16string document_number;
  std::u16string document_date;
  std::vector<BindingEntry> members;  // one per requested field, in request order
};

// True when the value is a well-formed reference of the member's declared reference kind and,
// when the member names one, of its declared object.
bool binding_accepts_reference(const BindingEntry& member, const value::V7Value& value);

}  // namespace pelmora77::data
