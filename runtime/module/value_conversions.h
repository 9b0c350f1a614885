// The small conversions member handlers use between the language's run-time values and stored
// values: a value read as text or integer, a stored value tested against a declared type, and
// the empty value of a type named by module code or by an attribute declaration.
//
// Promises: stateless and free of side effects; a value that does not convert gives no result
// (or 0, or an empty text) rather than an error; names are compared after case folding except
// where a rule below says "exact".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_call.h"

namespace pelmora77::metadata {
class MetadataUniverse;
}

namespace pelmora77::module {

// The type part of an attribute declaration.
struct DeclaredType {
  std::u16string type_name;
  std::u16string reference_kind;    // "catalog", "Справочник", "document", "account", ...
  std::u16string reference_object;  // metadata object or chart of accounts
  std::u16string type_text;         // a type letter or a type name
};

std::optional<std::string> runtime_value_text(const RuntimeValue& value);
std::optional<std::string> runtime_value_nonempty_text(const RuntimeValue& value);
std::optional<std::string> runtime_value_display_text(const RuntimeValue& value);
std::string runtime_value_to_text(const RuntimeValue& value);
int64_t runtime_value_to_int64(const RuntimeValue& value);
bool value_is_well_formed(const value::V7Value& value);
std::string request_object_key(const RuntimeRequest& request);

bool value_matches_declared_type(const DeclaredType& type, const value::V7Value& value,
                                 const metadata::MetadataUniverse* universe);
std::optional<value::V7Value> empty_value_of_type(const RuntimeValue& type,
                                                  const metadata::MetadataUniverse* universe);
std::optional<value::V7Value> empty_value_of_declared_type(
    const DeclaredType& type, const metadata::MetadataUniverse* universe);

// An empty value entered for a declared Number type becomes that type's number default; any other
// value, and an empty value of another type, stays as it is.
void apply_empty_number_default(const DeclaredType& type, value::V7Value& value,
                                const metadata::MetadataUniverse* universe);

// The leading optional "-" and decimal digits of a text; none without digits or on overflow.
std::optional<int64_t> parse_int64_text(std::string_view text);

}  // namespace pelmora77::module
