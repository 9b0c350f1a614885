// Generated element and list forms, and list columns from the fixed columns of a form.
#include "metadata/forms/default_forms.h"

#include "core/text/text.h"

#include <algorithm>

namespace pelmora77::form {

namespace {

constexpr std::u16string_view generated_form_source = u"generated-default-form";
constexpr std::u16string_view generated_list_source = u"generated-default-list-form";
constexpr std::u16string_view description_field = u"Наименование";

bool qualifies_as_column(const FormControl& control) {
  if (!control.fixed) return false;
  if (control.control_class == u"19" || control.control_class == u"BROWSE" ||
      control.control_class == u"BUTTON") {
    return false;
  }
  if (control.caption.empty() || text::is_all_digits(control.caption)) return false;
  return control.data_path != u"Пиктограмма";
}

int32_t column_width(const FormControl& control) {
  const int64_t width =
      control.w > 0 ? control.w : 4 * static_cast<int64_t>(control.caption.size()) + 120;
  return static_cast<int32_t>(std::clamp<int64_t>(width, 45, 360));
}

}  // namespace

ObjectFormDescription generate_default_form(const std::u16string& object_name,
                                            const std::u16string& caption) {
  ObjectFormDescription form;
  form.object_name = object_name;
  form.form_name = u"default";
  form.caption = caption;
  form.valid = true;
  form.width = 384;
  form.height = 90;
  FormControl control;
  control.name = u"name";
  control.control_class = u"EDIT";
  control.caption = description_field;
  control.data_path = description_field;
  control.x = 12;
  control.y = 42;
  control.w = 360;
  control.h = 22;
  control.location = {std::u16string(generated_form_source), 0};
  finish_control(control);
  form.controls.push_back(std::move(control));
  return form;
}

ListFormDescription generate_default_list_form(const std::u16string& object_name,
                                               const std::u16string& form_name,
                                               const std::u16string& caption) {
  ListFormDescription list;
  list.object_name = object_name;
  list.form_name = form_name.empty() ? u"default-list" : form_name;
  list.caption = caption;
  list.has_columns = true;
  list.generated = true;
  ListColumn column;
  column.caption = description_field;
  column.data_path = description_field;
  column.width = 240;
  column.visible = column.enabled = column.shown = true;
  column.location = {std::u16string(generated_list_source), 0};
  list.columns.push_back(std::move(column));
  return list;
}

ListFormDescription list_form_from_description(const ObjectFormDescription& description,
                                               const std::u16string& object_name,
                                               const std::u16string& form_name,
                                               const std::u16string& caption) {
  ListFormDescription list;
  list.object_name = object_name;
  list.form_name = form_name;
  list.caption = caption;
  list.generated =
      !description.valid || (!description.controls.empty() &&
                             description.controls.front().location.source == generated_form_source);
  for (size_t index = 0; index < description.controls.size(); ++index) {
    const FormControl& control = description.controls[index];
    if (!qualifies_as_column(control)) continue;
    const std::u16string& key = control.data_path.empty() ? control.caption : control.data_path;
    const bool repeated = std::any_of(list.columns.begin(), list.columns.end(), [&](const auto& c) {
      return (c.data_path.empty() ? c.caption : c.data_path) == key;
    });
    if (repeated) continue;
    ListColumn column;
    column.caption = control.caption;
    column.data_path = control.data_path;
    column.width = column_width(control);
    column.visible = control.visible;
    column.enabled = control.enabled;
    column.shown = true;
    column.location = control.location;
    column.text_13 = control.text_13;
    column.value_type = control.value_type;
    column.value_length = control.value_length;
    column.value_precision = control.value_precision;
    if (control.kind == control_kind_static && control.text_13 == u"0" &&
        !control.data_path.empty()) {
      column.formula = control.formula;
    }
    column.control_index = static_cast<int32_t>(index);
    list.columns.push_back(std::move(column));
  }
  list.has_columns = !list.columns.empty();
  if (!list.has_columns) return generate_default_list_form(object_name, form_name, caption);
  return list;
}

}  // namespace pelmora77::form
