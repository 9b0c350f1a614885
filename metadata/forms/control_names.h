// The names a form control answers to: role bindings written as a standard field word, "=" and
// a name, and the matching of a control against a name that module code or a form event uses.
// The name foldings themselves live with the other name keys (metadata/model/name_keys.h).
#pragma once

#include "metadata/forms/object_form.h"

#include <cstdint>
#include <string>

namespace pelmora77::form {

// The text is a field word with a standard role, one "=" (neither first nor last) and a binding
// name; while the control's data path is set and holds no "=", the name must equal it. On
// success sets `role` and `role_binding_name` and returns true.
bool parse_role_binding(FormControl& control, const std::u16string& text);

// What the name is to the control.
enum ControlNameMatch : int32_t {
  control_name_no_match = 0,
  control_name_own = 1,      // the control's own name
  control_name_binding = 2,  // the control's binding (data path or its radio group's)
};
int32_t control_matches_name(const FormControl& control, const std::u16string& name);

}  // namespace pelmora77::form
