// The checked reference builder of the object run time (see the header).
#include "core/value/runtime/context_reference.h"

#include "core/value/applied/value_reference.h"

namespace pelmora77 {

std::optional<value::Reference> make_context_reference(
    int32_t value_kind, std::u16string object_kind, std::u16string metadata, std::u16string storage,
    std::u16string type_scope, std::u16string type_detail) {
  value::Reference reference;
  reference.object_kind = std::move(object_kind);
  reference.metadata = std::move(metadata);
  reference.empty = storage.empty();
  reference.identity_mode =
      storage.empty() ? value::identity_mode::none : value::identity_mode::storage;
  reference.storage = std::move(storage);
  reference.type_scope = std::move(type_scope);
  reference.type_detail = std::move(type_detail);
  if (!value::reference_is_well_formed(value_kind, reference)) return std::nullopt;
  return reference;
}

}  // namespace pelmora77
