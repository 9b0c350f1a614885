// Control class, value type and reference kind classification of form controls.
#include "metadata/forms/control_classes.h"

#include "metadata/model/application_model.h"
#include "metadata/model/name_keys.h"

#include <string>

namespace pelmora77::form {

namespace {

struct ClassRow {
  std::u16string_view word;
  ControlClassInfo info;
};

constexpr ClassRow class_rows[] = {
    {u"static", {control_kind_static, 3, false, false, false, true}},
    {u"button", {control_kind_button, 1, false, false, false, true}},
    {u"1daved", {control_kind_edit, 4, true, true, false, true}},
    {u"edit", {control_kind_edit, 4, true, true, false, true}},
    {u"bmasked", {control_kind_masked_edit, 4, true, true, false, true}},
    {u"checkbox", {control_kind_check_box, 2, true, false, false, true}},
    {u"radio", {control_kind_radio_button, 5, true, false, false, true}},
    {u"combobox", {control_kind_combo_box, 5, true, true, false, true}},
    {u"listbox", {control_kind_list_box, 6, true, false, true, true}},
    {u"table", {control_kind_table, 7, true, true, true, true}},
    {u"systreeview32", {control_kind_tree_view, 8, true, false, true, true}},
    {u"browse", {control_kind_browse, 7, true, true, true, true}},
    {u"1cgroupbox", {control_kind_group_box, 9, false, false, false, true}},
    {u"picture", {control_kind_other, 10, true, false, false, false}},
    {u"1cpicture", {control_kind_other, 10, true, false, false, false}},
    {u"period", {control_kind_other, 11, true, true, false, false}},
    {u"periodpicker", {control_kind_other, 11, true, true, false, false}},
    {u"1cperiod", {control_kind_other, 11, true, true, false, false}},
    {u"attribute", {control_kind_other, 12, true, true, false, false}},
    {u"formattribute", {control_kind_other, 12, true, true, false, false}},
};

struct TypeRow {
  std::u16string_view word;
  int32_t value_type;
};

constexpr TypeRow type_rows[] = {
    {u"s", value_type_string},
    {u"строка", value_type_string},
    {u"string", value_type_string},
    {u"n", value_type_number},
    {u"1", value_type_number},
    {u"число", value_type_number},
    {u"number", value_type_number},
    {u"d", value_type_date},
    {u"дата", value_type_date},
    {u"date", value_type_date},
    {u"b", value_type_object_reference},
    {u"o", value_type_object_reference},
    {u"11", value_type_object_reference},
    {u"справочник", value_type_object_reference},
    {u"catalog", value_type_object_reference},
    {u"документ", value_type_object_reference},
    {u"document", value_type_object_reference},
    {u"e", value_type_enumeration},
    {u"10", value_type_enumeration},
    {u"перечисление", value_type_enumeration},
    {u"enumeration", value_type_enumeration},
    {u"k", value_type_subconto_kind},
    {u"t", value_type_account},
    {u"счет", value_type_account},
    {u"account", value_type_account},
};

bool starts_with(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

ControlClassInfo classify_control_class(std::u16string_view class_word) {
  const std::u16string folded = fold_identifier(class_word);
  for (const ClassRow& row : class_rows) {
    if (row.word == folded) return row.info;
  }
  return {};
}

int32_t resolve_value_type_name(std::u16string_view class_word, std::u16string_view type_word) {
  const int32_t kind = classify_control_class(class_word).kind;
  if (kind == control_kind_check_box) return value_type_boolean;
  if (kind == control_kind_radio_button) return value_type_number;
  if (kind >= control_kind_list_box && kind <= control_kind_browse) return value_type_list;
  const std::u16string folded = fold_identifier(type_word);
  for (const TypeRow& row : type_rows) {
    if (row.word == folded) return row.value_type;
  }
  if (starts_with(folded, u"счет.") || starts_with(folded, u"account.")) return value_type_account;
  return value_type_none;
}

void resolve_reference_kind(FormControl& control, const application::MetadataParameter& attribute) {
  if (control.value_type != value_type_none && control.value_type != value_type_account) return;
  control.value_type_word = attribute.type_code;
  control.value_length = attribute.length;
  control.value_precision = attribute.precision;
  control.value_type = resolve_value_type_name(control.control_class, control.value_type_word);
  const std::u16string reference = fold_identifier(attribute.reference_kind);
  if (reference == u"enumeration" || reference == u"перечисление") {
    control.value_type = value_type_enumeration;
    control.reference_kind = u"enumeration";
    if (!control.fixed) control.kind = control_kind_combo_box;
  } else if (reference == u"account" || reference == u"счет") {
    control.value_type = value_type_account;
    control.reference_kind = u"account";
  } else if (reference == u"catalog" || reference == u"справочник") {
    control.value_type = value_type_object_reference;
    control.reference_kind = u"catalog";
  } else if (reference == u"document" || reference == u"документ") {
    control.value_type = value_type_object_reference;
    control.reference_kind = u"document";
  }
  if (!attribute.reference_target.empty()) control.value_type_object = attribute.reference_target;
}

bool is_edit_control(const FormControl& control, bool accept_legacy_edit) {
  if (control.forced_edit) return true;
  return control.control_class == u"1DAVED" && accept_legacy_edit;
}

}  // namespace pelmora77::form
