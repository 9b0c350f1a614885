// Generated element and list forms, and list columns taken from fixed columns.
#include "metadata/forms/default_forms.h"

#include <gtest/gtest.h>

namespace pelmora77::form {
namespace {

FormControl fixed_column(std::u16string caption, std::u16string data_path, int32_t w,
                         std::u16string class_word = u"1DAVED") {
  FormControl control;
  control.caption = std::move(caption);
  control.data_path = std::move(data_path);
  control.w = w;
  control.control_class = std::move(class_word);
  control.fixed = true;
  control.location = {u"src", 40};
  finish_control(control);
  return control;
}

ObjectFormDescription valid_form(std::vector<FormControl> controls) {
  ObjectFormDescription form;
  form.valid = true;
  form.controls = std::move(controls);
  return form;
}

TEST(DefaultForms, GeneratedElementForm) {
  const ObjectFormDescription form = generate_default_form(u"Товары", u"Товар");
  EXPECT_TRUE(form.valid);
  EXPECT_EQ(form.form_name, u"default");
  EXPECT_EQ(form.caption, u"Товар");
  EXPECT_EQ(form.width, 384);
  EXPECT_EQ(form.height, 90);
  EXPECT_EQ(form.frame_width, 0);
  ASSERT_EQ(form.controls.size(), 1u);
  const FormControl& control = form.controls[0];
  EXPECT_EQ(control.name, u"name");
  EXPECT_EQ(control.kind, control_kind_edit);
  EXPECT_EQ(control.data_path, u"Наименование");
  EXPECT_EQ(control.names, (std::vector<std::u16string>{u"Наименование", u"DESCR"}));
  EXPECT_EQ(control.location.source, u"generated-default-form");
  EXPECT_EQ((std::vector<int32_t>{control.x, control.y, control.w, control.h}),
            (std::vector<int32_t>{12, 42, 360, 22}));
}

TEST(DefaultForms, GeneratedListForm) {
  const ListFormDescription list = generate_default_list_form(u"Товары", u"", u"Список");
  EXPECT_EQ(list.form_name, u"default-list");
  EXPECT_TRUE(list.generated);
  EXPECT_TRUE(list.has_columns);
  ASSERT_EQ(list.columns.size(), 1u);
  EXPECT_EQ(list.columns[0].data_path, u"Наименование");
  EXPECT_EQ(list.columns[0].width, 240);
  EXPECT_EQ(list.columns[0].control_index, -1);
  EXPECT_EQ(list.columns[0].location.source, u"generated-default-list-form");
  EXPECT_EQ(generate_default_list_form(u"Товары", u"Выбор", u"").form_name, u"Выбор");
}

TEST(DefaultForms, ColumnsFromFixedColumns) {
  FormControl formula_column = fixed_column(u"Остаток", u"Остаток", 50, u"STATIC");
  formula_column.text_13 = u"0";
  formula_column.formula = u"Остаток()";
  FormControl not_fixed = fixed_column(u"Цена", u"Цена", 50);
  not_fixed.fixed = false;
  const ObjectFormDescription form = valid_form({
      fixed_column(u"Код", u"Код", 0),                     // 4 x 3 characters + 120
      fixed_column(u"Наименование товара", u"Наим", 500),  // clamped to 360
      fixed_column(u"Вид", u"Вид", 10),                    // clamped to 45
      fixed_column(u"Код снова", u"Код", 30),              // same key as the first
      fixed_column(u"12", u"Число", 30),                   // digits only
      fixed_column(u"", u"Пусто", 30),                     // no caption
      fixed_column(u"Картинка", u"Пиктограмма", 30),       // the icon column
      fixed_column(u"Кнопка", u"Кн", 30, u"BUTTON"), fixed_column(u"Список", u"Сп", 30, u"BROWSE"),
      fixed_column(u"Тип 19", u"Т", 30, u"19"), not_fixed, formula_column,
      fixed_column(u"Без пути", u"", 30), fixed_column(u"Без пути", u"", 30),  // same caption key
  });
  const ListFormDescription list = list_form_from_description(form, u"Товары", u"Список", u"С");
  EXPECT_FALSE(list.generated);
  EXPECT_TRUE(list.has_columns);
  struct Expected {
    std::u16string caption;
    int32_t width, index;
    std::u16string formula;
  };
  const Expected expected[] = {{u"Код", 132, 0, u""},
                               {u"Наименование товара", 360, 1, u""},
                               {u"Вид", 45, 2, u""},
                               {u"Остаток", 50, 11, u"Остаток()"},
                               {u"Без пути", 45, 12, u""}};
  ASSERT_EQ(list.columns.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(list.columns[i].caption, expected[i].caption) << i;
    EXPECT_EQ(list.columns[i].width, expected[i].width) << i;
    EXPECT_EQ(list.columns[i].control_index, expected[i].index) << i;
    EXPECT_EQ(list.columns[i].formula, expected[i].formula) << i;
    EXPECT_TRUE(list.columns[i].shown);
    EXPECT_EQ(list.columns[i].location.offset, 40);
  }
  EXPECT_EQ(list_form_from_description(valid_form({fixed_column(u"Пятнадцать букв", u"", 0)}), u"",
                                       u"", u"")
                .columns[0]
                .width,
            180);
}

TEST(DefaultForms, FallbacksAreMarkedGenerated) {
  const ListFormDescription digits_only =
      list_form_from_description(valid_form({fixed_column(u"1", u"Код", 20)}), u"Т", u"", u"С");
  EXPECT_TRUE(digits_only.generated);
  EXPECT_EQ(digits_only.form_name, u"default-list");
  ASSERT_EQ(digits_only.columns.size(), 1u);
  EXPECT_EQ(digits_only.columns[0].width, 240);

  ObjectFormDescription generated = generate_default_form(u"Т", u"С");
  generated.controls.push_back(fixed_column(u"Код", u"Код", 20));
  const ListFormDescription from_generated = list_form_from_description(generated, u"Т", u"Ф", u"");
  EXPECT_TRUE(from_generated.generated);
  EXPECT_EQ(from_generated.columns.size(), 1u);
  EXPECT_EQ(from_generated.columns[0].caption, u"Код");

  ObjectFormDescription invalid = valid_form({fixed_column(u"Код", u"Код", 20)});
  invalid.valid = false;
  EXPECT_TRUE(list_form_from_description(invalid, u"Т", u"Ф", u"").generated);
}

}  // namespace
}  // namespace pelmora77::form
