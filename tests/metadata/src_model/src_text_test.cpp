// The shared text helpers of the source-tree readers, as tables of cases.
#include "metadata/src_model/src_text.h"

#include <gtest/gtest.h>

#include <thread>

#include "metadata/model/form_designations.h"
#include "metadata/src_loader/object_form_bindings.h"
#include "tests/metadata/model/reference_model_fixture.h"

namespace pelmora77::application {
namespace {

TEST(SrcText, DecodeValue) {
  struct Case {
    const char16_t* raw;
    const char16_t* decoded;
  };
  const Case cases[] = {
      {u"\"", u"\""},
      {u"\"\"", u""},
      {u"  plain \t", u"plain"},
      {u"\"a \"\"b\"\" c\"", u"a \"b\" c"},
      {u"\"\"\"\"", u"\""},
      {u"x\"\"\"\"y", u"x\"\"y"},
      {u"a\\tb", u"a\\tb"},
      {u"a\\\\b", u"a\\b"},
      {u"line\\nnext", u"line\r\nnext"},
      {u"end\\", u"end\\"},
      {u"\\\\n", u"\\n"},
      {u"\" padded \"", u" padded "},
      {u"\"open", u"\"open"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_src_value(c.raw), c.decoded) << std::u16string(c.raw).size();
  }
  EXPECT_EQ(trim_src_text(u"\u3000\r\n x \u2028"), u"x");
  EXPECT_EQ(trim_src_text(u"\u00A0x"), u"\u00A0x");
}

TEST(SrcText, StructurePaths) {
  struct Case {
    const char16_t* kind;
    const char16_t* path;
  };
  const Case cases[] = {
      {u"catalog", u"Справочники/Товары/Структура.mdp"},
      {u"document", u"Документы/Товары/Структура.mdp"},
      {u"journal", u"ЖурналыДокументов/Товары/Структура.mdp"},
      {u"report", u"Отчеты/Товары/Структура.mdp"},
      {u"processing", u"Обработки/Товары/Структура.mdp"},
      {u"enumeration", u""},
      {u"constant", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(object_structure_path(testing::make_object(c.kind, u"1", u"Товары")), c.path);
  }
}

// The form of an object lies in the same kind folder as its structure; a journal has none.
TEST(SrcText, FormPathsUseTheKindFolders) {
  struct Case {
    const char16_t* kind;
    const char16_t* folder;
    const char16_t* form;
  };
  const Case cases[] = {
      {u"catalog", u"Справочники", u"Справочники/Товары/Форма.frm"},
      {u"document", u"Документы", u"Документы/Товары/Форма.frm"},
      {u"journal", u"ЖурналыДокументов", u""},
      {u"report", u"Отчеты", u"Отчеты/Товары/Форма.frm"},
      {u"processing", u"Обработки", u"Обработки/Товары/Форма.frm"},
      {u"enumeration", u"", u""},
      {u"Catalog", u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(object_src_folder(c.kind), c.folder);
    EXPECT_EQ(object_form_path(testing::make_object(c.kind, u"1", u"Товары")), c.form);
  }
}

TEST(SrcText, NumbersWordsAndYesNo) {
  struct Small {
    const char16_t* text;
    bool accepted;
    uint32_t value;
  };
  const Small numbers[] = {{u"00042", true, 42},
                           {u"65535", true, 65535},
                           {u"65536", false, 0},
                           {u"12a", false, 0},
                           {u"", false, 0},
                           {u"-1", false, 0},
                           {u"99999999999999999999999", false, 0}};
  for (const Small& n : numbers) {
    uint32_t value = 7;
    EXPECT_EQ(parse_src_small_number(n.text, value), n.accepted);
    EXPECT_EQ(value, n.accepted ? n.value : 7u);
  }

  struct Word {
    const char16_t* word;
    const char16_t* code;
  };
  const Word words[] = {
      {u"Строка", u"S"},      {u"Число", u"N"},          {u"Дата", u"D"},
      {u"Справочник", u"B"},  {u"Перечисление", u"E"},   {u"Счет", u"T"},
      {u"Счёт", u"T"},        {u"Документ", u"O"},       {u"Календарь", u"C"},
      {u"ВидРасчета", u"A"},  {u"ВидРасчёта", u"A"},     {u"ВидСубконто", u"K"},
      {u"ПланСчетов", u"P"},  {u"Неопределенный", u"U"}, {u"Неопределённый", u"U"},
      {u"строка", u"строка"}, {u"Регистр", u"Регистр"},
  };
  for (const Word& w : words) EXPECT_EQ(type_letter_for_word(w.word), w.code);

  bool flag = true;
  EXPECT_TRUE(parse_src_yes_no(u"Нет", flag));
  EXPECT_FALSE(flag);
  EXPECT_TRUE(parse_src_yes_no(u"Да", flag));
  EXPECT_TRUE(flag);
  flag = false;
  EXPECT_FALSE(parse_src_yes_no(u"да", flag));
  EXPECT_FALSE(parse_src_yes_no(u"Да ", flag));
  EXPECT_FALSE(flag);

  EXPECT_TRUE(has_empty_segment({u"a", u"", u"b"}));
  EXPECT_FALSE(has_empty_segment({u"a"}));
  const MetadataObject goods = testing::make_object(u"catalog", u"20", u"Товары",
                                                    {testing::make_attribute(u"201", u"Цена")});
  EXPECT_TRUE(object_has_attribute(goods, {u"Справочник", u"Товары", u"Цена"}));
  EXPECT_FALSE(object_has_attribute(goods, {u"Справочник", u"Товары", u"цена"}));
  EXPECT_FALSE(object_has_attribute(goods, {u"Справочник", u"Товары"}));
}

TEST(SrcText, AccountingIdentitiesAndCommonFieldTypes) {
  ApplicationModel model = testing::make_reference_model();
  EXPECT_EQ(find_accounting_identity(model, 1, u"41.1", u"")->id, u"510");
  EXPECT_EQ(find_accounting_identity(model, 1, u"41.1", u"Основной")->id, u"510");
  EXPECT_EQ(find_accounting_identity(model, 1, u"41.1", u"Другой"), nullptr);
  EXPECT_EQ(find_accounting_identity(model, 2, u"41.1", u""), nullptr);
  model.accounting.identities.push_back(model.accounting.identities.back());
  EXPECT_EQ(find_accounting_identity(model, 1, u"41.1", u""), nullptr);

  model.common_attributes.push_back(testing::make_attribute(u"901", u"Склад"));
  model.common_attributes.back().aggregate_type = u"Справочник.Склады";
  model.common_attributes.push_back(testing::make_attribute(u"902", u"Сумма"));
  model.common_attributes.back().type_code = u"N";
  default_common_field_types(model);
  EXPECT_EQ(model.common_attributes[0].type_code, u"U");
  EXPECT_EQ(model.common_attributes[1].type_code, u"");
  EXPECT_EQ(model.common_attributes[2].type_code, u"N");
}

// The declared forms are filled before the designations are read; preparing the set must keep
// them, or every designated form would end up "target missing".
TEST(SrcText, FormDesignationsKeepDeclaredForms) {
  FormDesignationSet set;
  set.forms = {{u"Элемент", u"Элемент", u"Справочник.Товары.Элемент", {}},
               {u"Выбор", u"Выбор", u"Справочник.Товары.Выбор", {}}};
  set.main_form.state = FormDesignationState::bound;
  set.supported = false;
  init_src_form_designations(set, u"catalog", u"Товары", {u"C:/base/Src", u"r7"});
  EXPECT_EQ(set.kind, u"catalog");
  EXPECT_EQ(set.object_name, u"Товары");
  EXPECT_EQ(set.authority, u"Src");
  EXPECT_EQ(set.designation_key, u"C:/base/Src@r7");
  EXPECT_EQ(set.main_form.state, FormDesignationState::incomplete);
  EXPECT_EQ(set.choice_form.state, FormDesignationState::incomplete);
  EXPECT_TRUE(set.supported);
  ASSERT_EQ(set.forms.size(), 2u);

  const std::vector<SrcDesignationEntry> entries = {
      {u"Основная форма", u"Элемент", 10},
      {u"Форма для выбора", u"Выбор", 30},
      {u"Форма списка", u"Список", 50},
      {u"Форма списка", u"Другой", 70},
  };
  EXPECT_EQ(find_designation_entry(entries, u"Форма списка"), nullptr);
  EXPECT_EQ(find_designation_entry(entries, u"основная форма"), nullptr);
  EXPECT_EQ(find_designation_entry(entries, u"Основная форма"), &entries[0]);
  apply_src_form_designation_entries(set, entries, u"src/Справочники/Товары/Структура.mdp",
                                     u"Форма для выбора");
  EXPECT_EQ(set.main_form.state, FormDesignationState::bound);
  EXPECT_EQ(set.main_form.resolved_name, u"Элемент");
  EXPECT_EQ(set.main_form.location, (SrcLocation{u"src/Справочники/Товары/Структура.mdp", 10}));
  EXPECT_EQ(set.choice_form.state, FormDesignationState::bound);
  EXPECT_EQ(set.choice_form.location.position, 30);
  EXPECT_EQ(resolve_form_designation(set, FormRole::choice, u"", u"C:/base/Src@r7").form,
            &set.forms[1]);

  // A choice form name written twice binds nothing: the slot stays "not read completely".
  FormDesignationSet twice;
  init_src_form_designations(twice, u"catalog", u"Товары", {u"R", u"1"});
  apply_src_form_designation_entries(twice, entries, u"r", u"Форма списка");
  EXPECT_EQ(twice.choice_form.state, FormDesignationState::incomplete);
  EXPECT_EQ(twice.main_form.state, FormDesignationState::target_missing);
}

TEST(SrcText, LoadGuardAndStopwatch) {
  std::u16string message;
  std::u16string phase = u"план счетов";
  bool succeeded = false;
  { AccountingLoadGuard guard(message, phase, succeeded); }
  EXPECT_EQ(message, u"Src accounting: план счетов");
  message = u"Src: свой текст";
  { AccountingLoadGuard guard(message, phase, succeeded); }
  EXPECT_EQ(message, u"Src: свой текст");
  message.clear();
  {
    AccountingLoadGuard guard(message, phase, succeeded);
    phase = u"счета";
    succeeded = true;
  }
  EXPECT_TRUE(message.empty());

  SrcLoadTimings timings;
  LoadStopwatch watch(&timings.accounting_us);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  watch.stop();
  EXPECT_GE(timings.accounting_us, 2000u);
  LoadStopwatch nowhere(nullptr);
  nowhere.stop();
  SrcLoadTimings caller;
  copy_load_timings(timings, &caller);
  EXPECT_EQ(caller, timings);
  copy_load_timings(timings, nullptr);
}

}  // namespace
}  // namespace pelmora77::application
