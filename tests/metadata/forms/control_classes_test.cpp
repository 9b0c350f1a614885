// Control classes, value types, reference completion, role bindings and control name matching.
#include "metadata/forms/control_classes.h"
#include "metadata/forms/control_names.h"
#include "metadata/model/application_model.h"
#include "metadata/model/name_keys.h"

#include <gtest/gtest.h>

namespace pelmora77::form {
namespace {

TEST(ControlClasses, ClassWordsFoldToTheirKinds) {
  struct Case {
    std::u16string word;
    int32_t kind, category;
    bool value_holder, text_input, list_like, native_window;
  };
  const Case cases[] = {
      {u"STATIC", control_kind_static, 3, false, false, false, true},
      {u"Button", control_kind_button, 1, false, false, false, true},
      {u"1DAVED", control_kind_edit, 4, true, true, false, true},
      {u"Edit", control_kind_edit, 4, true, true, false, true},
      {u"BMASKED", control_kind_masked_edit, 4, true, true, false, true},
      {u"CHECKBOX", control_kind_check_box, 2, true, false, false, true},
      {u"RADIO", control_kind_radio_button, 5, true, false, false, true},
      {u"COMBOBOX", control_kind_combo_box, 5, true, true, false, true},
      {u"LISTBOX", control_kind_list_box, 6, true, false, true, true},
      {u"TABLE", control_kind_table, 7, true, true, true, true},
      {u"SysTreeView32", control_kind_tree_view, 8, true, false, true, true},
      {u"sys_tree-view 32", control_kind_tree_view, 8, true, false, true, true},
      {u"BROWSE", control_kind_browse, 7, true, true, true, true},
      {u"1CGROUPBOX", control_kind_group_box, 9, false, false, false, true},
      {u"1CPicture", control_kind_other, 10, true, false, false, false},
      {u"Period_Picker", control_kind_other, 11, true, true, false, false},
      {u"FormAttribute", control_kind_other, 12, true, true, false, false},
      {u"19", control_kind_other, 0, false, false, false, false},
      {u"", control_kind_other, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    const ControlClassInfo info = classify_control_class(c.word);
    const std::string label(c.word.begin(), c.word.end());
    EXPECT_EQ(info.kind, c.kind) << label;
    EXPECT_EQ(info.category, c.category) << label;
    EXPECT_EQ(info.value_holder, c.value_holder) << label;
    EXPECT_EQ(info.text_input, c.text_input) << label;
    EXPECT_EQ(info.list_like, c.list_like) << label;
    EXPECT_EQ(info.native_window, c.native_window) << label;
  }
}

TEST(ControlClasses, ValueTypesFromClassOrTypeWord) {
  struct Case {
    std::u16string class_word, type_word;
    int32_t type;
  };
  const Case cases[] = {
      {u"CHECKBOX", u"S", value_type_boolean},
      {u"RADIO", u"Дата", value_type_number},
      {u"LISTBOX", u"S", value_type_list},
      {u"BROWSE", u"", value_type_list},
      {u"1DAVED", u"S", value_type_string},
      {u"1DAVED", u"Строка", value_type_string},
      {u"1DAVED", u"1", value_type_number},
      {u"1DAVED", u"D", value_type_date},
      {u"1DAVED", u"O", value_type_object_reference},
      {u"1DAVED", u"11", value_type_object_reference},
      {u"1DAVED", u"Справочник", value_type_object_reference},
      {u"1DAVED", u"10", value_type_enumeration},
      {u"1DAVED", u"E", value_type_enumeration},
      {u"1DAVED", u"K", value_type_subconto_kind},
      {u"1DAVED", u"T", value_type_account},
      {u"1DAVED", u"Счет.Основной", value_type_account},
      {u"1DAVED", u"account.Main", value_type_account},
      {u"1DAVED", u"СчетОсновной", value_type_none},
      {u"1DAVED", u"", value_type_none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_value_type_name(c.class_word, c.type_word), c.type)
        << std::string(c.type_word.begin(), c.type_word.end());
  }
}

FormControl control_of(std::u16string class_word, bool fixed = false) {
  FormControl control;
  control.control_class = std::move(class_word);
  control.fixed = fixed;
  finish_control(control);
  return control;
}

TEST(ControlClasses, ReferenceCompletionFromTheBoundAttribute) {
  application::MetadataParameter enumeration;
  enumeration.type_code = u"E";
  enumeration.reference_kind = u"Перечисление";
  enumeration.reference_target = u"Виды";
  FormControl edit = control_of(u"1DAVED");
  resolve_reference_kind(edit, enumeration);
  EXPECT_EQ(edit.value_type, value_type_enumeration);
  EXPECT_EQ(edit.kind, control_kind_combo_box);
  EXPECT_EQ(edit.reference_kind, u"enumeration");
  EXPECT_EQ(edit.value_type_object, u"Виды");
  FormControl column = control_of(u"1DAVED", true);
  resolve_reference_kind(column, enumeration);
  EXPECT_EQ(column.kind, control_kind_edit);

  application::MetadataParameter document;
  document.type_code = u"O";
  document.reference_kind = u"document";
  document.length = 9;
  FormControl dated = control_of(u"1DAVED");
  dated.value_type = value_type_date;
  resolve_reference_kind(dated, document);
  EXPECT_EQ(dated.value_type, value_type_date);
  EXPECT_TRUE(dated.reference_kind.empty());
  FormControl account = control_of(u"1DAVED");
  account.value_type = value_type_account;
  resolve_reference_kind(account, document);
  EXPECT_EQ(account.value_type, value_type_object_reference);
  EXPECT_EQ(account.reference_kind, u"document");
  EXPECT_EQ(account.value_type_word, u"O");
  EXPECT_EQ(account.value_length, 9);
}

TEST(ControlClasses, EditControlTest) {
  FormControl control = control_of(u"1daved");
  EXPECT_FALSE(is_edit_control(control, true));
  control.control_class = u"1DAVED";
  EXPECT_TRUE(is_edit_control(control, true));
  EXPECT_FALSE(is_edit_control(control, false));
  FormControl button = control_of(u"BUTTON");
  button.forced_edit = true;
  EXPECT_TRUE(is_edit_control(button, false));
}

TEST(ControlNames, RoleBindingsAndNameLists) {
  struct Case {
    std::u16string data_path, formula;
    int32_t role;
    std::u16string binding;
    std::vector<std::u16string> names;
  };
  const Case cases[] = {
      {u"Код=Валюта", u"", standard_role_code, u"Валюта", {u"Валюта", u"Код", u"CODE"}},
      {u"Сумма", u"Код=Валюта", 0, u"", {u"Сумма"}},
      {u"Валюта", u"Код=Валюта", standard_role_code, u"Валюта", {u"Валюта", u"Код", u"CODE"}},
      {u"", u"DOCNO=Номер", standard_role_number, u"Номер", {u"Номер", u"НомерДок", u"DOCNO"}},
      {u"Код==Валюта", u"", 0, u"", {u"Код==Валюта"}},
      {u"=Валюта", u"", 0, u"", {u"=Валюта"}},
      {u"Код=", u"", 0, u"", {u"Код="}},
      {u"Сумма=Валюта", u"", 0, u"", {u"Сумма=Валюта"}},
  };
  for (const Case& c : cases) {
    FormControl control;
    control.control_class = u"1DAVED";
    control.data_path = c.data_path;
    control.formula = c.formula;
    finish_control(control);
    const std::string label(c.data_path.begin(), c.data_path.end());
    EXPECT_EQ(control.role, c.role) << label;
    EXPECT_EQ(control.role_binding_name, c.binding) << label;
    EXPECT_EQ(control.names, c.names) << label;
  }
}

TEST(ControlNames, MatchingByBindingOrOwnName) {
  FormControl radio = control_of(u"RADIO");
  radio.name = u"Вариант1";
  radio.data_path = u"Вариант1";
  radio.radio_group = 2;
  radio.radio_data_path = u"Вид";
  EXPECT_EQ(control_matches_name(radio, u"Вид"), control_name_binding);
  EXPECT_EQ(control_matches_name(radio, u"Вариант1"), control_name_no_match);

  FormControl edit = control_of(u"1DAVED");
  edit.name = u"ПолеКод";
  edit.data_path = u"Код";
  EXPECT_EQ(control_matches_name(edit, u"CODE"), control_name_binding);
  EXPECT_EQ(control_matches_name(edit, u"поле код"), control_name_own);
  EXPECT_EQ(control_matches_name(edit, u"Поле_Код"), control_name_no_match);

  FormControl button = control_of(u"BUTTON");
  button.name = u"Записать";
  EXPECT_EQ(control_matches_name(button, u"Записать"), control_name_no_match);
  button.fixed = true;
  EXPECT_EQ(control_matches_name(button, u"Записать"), control_name_own);
}

}  // namespace
}  // namespace pelmora77::form
