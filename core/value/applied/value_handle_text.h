// The texts that make an applied value into a run-time object handle: the language type names
// of process-object kinds, and the identity and key texts of references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/value/applied/v7_value.h"

namespace pelmora77::value {

// Language type name (UTF-8) of a process-object kind (15-18, 20, 21, 23-26); null otherwise.
const char* object_kind_type_name(int32_t value_kind);

// "pelmora77.reference.<object kind>.<metadata>", then ".<type scope>" when the type scope is
// non-empty and differs from the metadata name; UTF-8.
std::string reference_identity_text(const Reference& reference);

// The byte length of reference_identity_text(reference), and the text written at `out` (that
// many bytes; returns its end), so that a handle can hold it without a temporary string.
size_t reference_identity_length(const Reference& reference);
char* write_reference_identity(const Reference& reference, char* out);

// True when `text` equals reference_identity_text(reference), without building it.
bool reference_identity_text_equals(const Reference& reference, std::string_view text);

// The enumeration value name for kind 12 when it is non-empty, else the storage identity.
std::u16string_view reference_key_text(const V7Value& value);

}  // namespace pelmora77::value
