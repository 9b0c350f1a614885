// The classifiers of form controls: the kind and traits of a window class word, the value type
// of a class and type word, the completion of a control bound to a model attribute, and the
// edit-control test. Class and type words are compared by their identifier folding, so
// "SysTreeView32", "sys_tree-view 32" and "systreeview32" are one class.
#pragma once

#include "metadata/forms/object_form.h"

#include <cstdint>
#include <string_view>

namespace pelmora77::application {
struct MetadataParameter;
}

namespace pelmora77::form {

struct ControlClassInfo {
  int32_t kind = control_kind_other;  // ControlKind
  int32_t category = 0;               // behaviour category
  bool value_holder = false;          // shows or edits a value; answers to its own name
  bool text_input = false;            // takes typed input; default tab stop of a fixed column
  bool list_like = false;             // shows a list, table or tree
  bool native_window = false;         // one of the standard window classes
};

ControlClassInfo classify_control_class(std::u16string_view class_word);
// A ValueTypeKind: from the class for check boxes, radio buttons and list-like classes, else
// from the type word (a legacy type letter, a numeric type code or a type name).
int32_t resolve_value_type_name(std::u16string_view class_word, std::u16string_view type_word);
// Completes the value type, reference kind and referenced object of a control bound to the
// attribute; a control that already has a value type other than account keeps everything.
void resolve_reference_kind(FormControl& control, const application::MetadataParameter& attribute);
// True for a control with forced_edit, or of class "1DAVED" exactly when the legacy edit class
// is accepted.
bool is_edit_control(const FormControl& control, bool accept_legacy_edit);

}  // namespace pelmora77::form
