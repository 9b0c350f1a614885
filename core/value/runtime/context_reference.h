// Builds a checked reference of a value kind from its texts. The object run time owns this
// service; it lives here because the value layer (typing empty values, value files) needs it
// and may not depend on the layers above it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77 {

// A reference with the given texts, no logical identity, `empty` set and identity mode 0 for an
// empty storage identity, mode 1 otherwise; nothing when it is not well formed for the kind.
std::optional<value::Reference> make_context_reference(
    int32_t value_kind, std::u16string object_kind, std::u16string metadata, std::u16string storage,
    std::u16string type_scope, std::u16string type_detail);

}  // namespace pelmora77
