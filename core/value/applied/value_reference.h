// Rules on value::Reference: which references are well formed for a value kind, semantic
// equality (account identities normalised, type-level texts ignored), enumeration references
// and typing an empty value after a reference type.
//
// All comparisons are exact, code unit by code unit. Nothing here throws for bad input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::value {

// True when `reference` is a well-formed reference for `value_kind` (a reference kind whose
// object kind word fits, with a consistent identity mode).
bool reference_is_well_formed(int32_t value_kind, const Reference& reference);

// The storage identity as semantic equality compares it: account identities written with
// extra blanks or with a "0" middle token give the same text; other kinds are unchanged.
std::u16string normalized_storage_identity(const Reference& reference);

// Semantic equality: ignores `type_detail`, compares `logical` only for enumerations and
// account storage identities after normalisation.
bool references_equal(const Reference& a, const Reference& b);

// The reference to value `value_name` of enumeration `enumeration_name` (the empty reference
// of the enumeration when the value name is empty); nothing when the enumeration name is empty.
std::optional<Reference> make_enumeration_reference(std::u16string enumeration_name,
                                                    std::u16string value_name);

// Gives an untyped undefined, empty or text-less value the empty reference of `typed`'s type.
// False, with `target` untouched, when `typed` holds no well-formed reference or `target` does
// not qualify.
bool adopt_empty_reference_type(const V7Value& typed, V7Value& target);

}  // namespace pelmora77::value
