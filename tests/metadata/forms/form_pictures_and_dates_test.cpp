// Picture gallery lookups and the date roles of form fields.
#include "metadata/forms/form_pictures_and_dates.h"

#include "core/value/applied/value_date_number.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

#include <gtest/gtest.h>

namespace pelmora77::form {
namespace {

TEST(FormPictures, GalleryFilesByNumberAndExtensionOrder) {
  test::TempDir base;
  const std::filesystem::path gallery = base / "PictureGallery";
  std::filesystem::create_directories(gallery / "__Picture.000000ff.bmp");  // a folder, not a file
  test::write_file(gallery / "__Picture.000000ff.ico", "icon");
  test::write_file(gallery / "__Picture.000000ff.wmf", "meta");
  test::write_file(gallery / "__Picture.0000001a.wmf", "meta");
  test::write_file(gallery / "__Picture.0000001a.bmp", "bitmap");
  const std::u16string folder = test::wide(base.path());

  const auto icon = resolve_picture_reference(folder, 255);
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(std::filesystem::path(*icon), gallery / "__Picture.000000ff.ico");
  const auto bitmap = resolve_picture_reference(folder, 26);
  ASSERT_TRUE(bitmap.has_value());
  EXPECT_EQ(std::filesystem::path(*bitmap), gallery / "__Picture.0000001a.bmp");
  EXPECT_FALSE(resolve_picture_reference(folder, 27).has_value());
  EXPECT_FALSE(resolve_picture_reference(folder, 0).has_value());
  EXPECT_FALSE(resolve_picture_reference(u"", 26).has_value());
}

FormControl date_field(std::u16string name, std::u16string caption = u"") {
  FormControl control;
  control.name = name;
  control.data_path = std::move(name);
  control.caption = std::move(caption);
  control.control_class = u"1DAVED";
  control.value_type_word = u"D";
  finish_control(control);
  return control;
}

std::vector<int32_t> roles_of(const ObjectFormDescription& form) {
  std::vector<int32_t> roles;
  for (const auto& [index, role] : classify_date_fields(form)) roles.push_back(role);
  return roles;
}

TEST(FormDates, RolesFromNamesAndCaptions) {
  struct Case {
    const char* label;
    FormControl control;
    int32_t role;
  };
  FormControl hint = date_field(u"Д");
  hint.text_21 = u"Конец периода";
  const Case cases[] = {
      {"name Дата", date_field(u"Дата"), date_role_working_date},
      {"name date", date_field(u"DATE"), date_role_working_date},
      {"key ending", date_field(u"Дата С"), date_role_period_start},
      {"numbered key", date_field(u"Period2"), date_role_period_end},
      {"start caption", date_field(u"Д1x", u"Начало периода"), date_role_period_start},
      {"end hint", hint, date_role_period_end},
      {"start and end words", date_field(u"Интервал", u"с даты по дату"), date_role_none},
      {"both words on Дата", date_field(u"Дата", u"с даты по дату"), date_role_working_date},
      {"working-date caption", date_field(u"Д", u"Рабочая дата"), date_role_working_date},
      {"nothing", date_field(u"Срок"), date_role_none},
  };
  for (const Case& c : cases) {
    ObjectFormDescription form;
    form.controls = {c.control};
    EXPECT_EQ(roles_of(form), std::vector<int32_t>{c.role}) << c.label;
  }
}

TEST(FormDates, ModuleTextDecidesFirst) {
  ObjectFormDescription form;
  FormControl column = date_field(u"ДатаКолонки");
  column.fixed = true;
  FormControl text = date_field(u"Текст");
  text.control_class = u"1DAVED";
  text.value_type_word = u"S";
  finish_control(text);
  form.controls = {
      date_field(u"Дата", u"Конец"), column, text, date_field(u"Срок"), date_field(u"ОтчетС"),
      date_field(u"ОтчетПо")};
  form.module_text =
      u"Процедура ПриОткрытии()\n  дата = НачалоПериодаБИ ( );\n  Срок=РабочаяДата();\n"
      u"  ВвестиПериод(ОтчетПо, ОтчетС);\nКонецПроцедуры";
  const auto roles = classify_date_fields(form);
  const std::vector<std::pair<int32_t, int32_t>> expected{{0, date_role_period_start},
                                                          {3, date_role_working_date},
                                                          {4, date_role_period_end},
                                                          {5, date_role_period_start}};
  EXPECT_EQ(roles, expected);
}

TEST(FormDates, TwoUnnamedFieldsTakeThePeriodStringCall) {
  ObjectFormDescription form;
  form.controls = {date_field(u"А"), date_field(u"Б")};
  form.module_text = u"Текст = ПериодСтр(А, Б);";
  EXPECT_EQ(roles_of(form), (std::vector<int32_t>{date_role_period_start, date_role_period_end}));
  form.controls.push_back(date_field(u"В"));
  EXPECT_EQ(roles_of(form), (std::vector<int32_t>{0, 0, 0}));
}

TEST(FormDates, MatchTextAndDateValues) {
  EXPECT_EQ(normalize_match_text(u"ВвестиПериод( А, Б )\tЁ", true), u"ввестипериод(а,б)ё");
  EXPECT_EQ(normalize_match_text(u"Начало Периода", false), u"начало периода");
  EXPECT_EQ(normalize_match_text(u"ÄΩ", false), u"äω");

  const value::V7Value empty = value::make_date_value(value::V7Date{});
  value::V7Date day;
  day.year = 2024;
  day.month = 3;
  day.day = 31;
  const value::V7Value dated = value::make_date_value(day);
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"0001-01-01 00:00:00";
  EXPECT_TRUE(is_empty_date(empty));
  EXPECT_FALSE(is_empty_date(dated));
  EXPECT_FALSE(is_empty_date(text));

  EXPECT_FALSE(select_date_by_role(date_role_none, dated, empty, text).has_value());
  EXPECT_EQ(select_date_by_role(date_role_working_date, dated, empty, text)->date, dated.date);
  EXPECT_EQ(select_date_by_role(date_role_period_start, dated, empty, text)->date, empty.date);
  EXPECT_EQ(select_date_by_role(date_role_period_end, dated, empty, text)->kind, text.kind);
}

}  // namespace
}  // namespace pelmora77::form
