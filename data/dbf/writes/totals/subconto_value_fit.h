// Whether a value may stand in a subconto slot of a given kind: empty values (an empty reference
// included) only where the kind allows them, references only of the kind's object type, and of its
// one metadata object when the kind names one.
#pragma once

#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

// What a subconto kind says about its values, as the caller read it from the model.
struct SubcontoKindShape {
  bool allow = false;        // empty values allowed, and typed references trusted
  std::u16string type_text;  // "Документ", "Справочник", ... or their English forms
  std::u16string metadata;  // the one metadata object the kind accepts; empty for any
};

bool subconto_value_fits(const value::V7Value& value, const SubcontoKindShape& kind);

}  // namespace pelmora77::data
