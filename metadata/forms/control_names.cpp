// Role bindings, name lists and name matching of form controls.
#include "metadata/forms/control_names.h"

#include "metadata/forms/control_classes.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::form {

bool parse_role_binding(FormControl& control, const std::u16string& text) {
  const size_t equals = text.find(u'=');
  if (equals == std::u16string::npos || equals == 0 || equals + 1 == text.size()) return false;
  if (text.find(u'=', equals + 1) != std::u16string::npos) return false;
  const int32_t role = standard_field_role(std::u16string_view(text).substr(0, equals));
  if (role == standard_role_none) return false;
  std::u16string binding_name = text.substr(equals + 1);
  const bool data_path_is_plain =
      !control.data_path.empty() && control.data_path.find(u'=') == std::u16string::npos;
  if (data_path_is_plain && binding_name != control.data_path) return false;
  control.role = role;
  control.role_binding_name = std::move(binding_name);
  return true;
}

int32_t control_matches_name(const FormControl& control, const std::u16string& name) {
  const std::u16string& binding =
      control.radio_group != 0 ? control.radio_data_path : control.data_path;
  if (names_match(binding, name)) return control_name_binding;
  const ControlClassInfo info = classify_control_class(control.control_class);
  const bool answers_to_own_name =
      control.fixed || (info.kind != control_kind_radio_button && info.value_holder);
  if (answers_to_own_name && names_match(control.name, name)) return control_name_own;
  return control_name_no_match;
}

void finish_control(FormControl& control) {
  control.kind = classify_control_class(control.control_class).kind;
  control.value_type = resolve_value_type_name(control.control_class, control.value_type_word);
  control.role = standard_role_none;
  control.role_binding_name.clear();
  if (!parse_role_binding(control, control.data_path)) parse_role_binding(control, control.formula);
  control.names = name_with_synonyms(control.role_binding_name.empty() ? control.data_path
                                                                       : control.role_binding_name);
  if (control.role == standard_role_none) return;
  const std::u16string& bound_text =
      control.data_path.find(u'=') != std::u16string::npos ? control.data_path : control.formula;
  const std::u16string field_word = bound_text.substr(0, bound_text.find(u'='));
  for (const std::u16string& name : name_with_synonyms(field_word)) {
    add_unique_name(control.names, name);
  }
}

}  // namespace pelmora77::form
