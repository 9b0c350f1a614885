#include "metadata/rights/rights_profile.h"
#include "tests/metadata/rights/rights_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora77::application {
namespace {

constexpr char16_t kSource[] = u"Права/Кладовщик.txt";

// Profile texts that fail, each with its exact message after the source label.
TEST(RightsProfileText, RefusedTextsGiveTheirMessages) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"empty", u"", u": пустой профиль прав"},
      {"closing brace first", u"}\n{", u": повреждённые скобки прав"},
      {"lone closing brace in the description", u"Описание: a}\n{\n",
       u": повреждённые скобки прав"},
      {"one opening brace too many", u"Справочник:\n{\n{\n}", u": незакрытые скобки прав"},
      {"header without brace", u"Справочник:\nЧтение: Да\n{\n}",
       u": секция прав без открывающей скобки"},
      {"nested block", u"Справочник:\n{\n{\n}\n}", u": вложенные блоки прав не поддержаны"},
      {"description after a block", u"Справочник:\n{\n}\nОписание: x",
       u": повторное описание прав"},
      {"second description", u"Описание: x\nОписание: y", u": повторное описание прав"},
      {"header with two colons", u"Справочник: a: b\n{\n}", u": неизвестная строка вне блока прав"},
      {"comment line", u"// заметка\nСправочник:\n{\n}", u": неизвестная строка вне блока прав"},
      {"header at the end", u"Справочник:", u": незавершённая секция прав"},
      {"blank line before the brace", u"Справочник:\n\n{\n}", u": повреждён блок прав Справочник:"},
      {"description line in a body", u"Справочник:\n{\nОписание: x\n}",
       u": неизвестное значение права Описание в блоке Справочник:"},
      {"body line without colon", u"Справочник:\n{\n// Чтение\n}",
       u": строка прав без ':' в блоке Справочник:"},
      {"lower-case yes", u"Справочник:\n{\nЧтение: да\n}",
       u": неизвестное значение права Чтение в блоке Справочник:"},
      {"unknown right", u"Документ:\n{\nЧтение всего: Да\n}",
       u": неизвестное право Чтение всего в блоке Документ:"},
      {"capital X code", u"Документ:\n{\n0X1F: Да\n}",
       u": неизвестное право 0X1F в блоке Документ:"},
      {"nine hex digits", u"Документ:\n{\n0x123456789: Да\n}",
       u": неизвестное право 0x123456789 в блоке Документ:"},
      {"right twice", u"Документ:\n{\nЧтение: Да\nЧтение: Нет\n}",
       u": повторное право Чтение в блоке Документ:"},
      {"second common block", u"Справочник:\n{\n}\nСправочник:\n{\n}",
       u": повторный общий блок Справочник:"},
      {"bare identifier", u"Справочник: 12a\n{\n}", u": неизвестный объект прав 12a"},
      {"other kind's prefix", u"Справочник: Документ.Счет\n{\n}",
       u": неизвестный объект прав Документ.Счет"},
      {"two full stops", u"Справочник: Справочник.А.Б\n{\n}",
       u": неизвестный объект прав Справочник.А.Б"},
      {"chart with a full stop", u"План счетов: Бухгалтерия.ПланСчетов.Осн.2\n{\n}",
       u": неизвестный объект прав Бухгалтерия.ПланСчетов.Осн.2"},
      {"object twice", u"Справочник: 12\n{\n}\nСправочник: Справочник.12\n{\n}",
       u": повторный блок объекта Справочник.12"},
      {"second configuration block", u"Конфигурация:\n{\n}\nКонфигурация:\n{\n}",
       u": повреждены системные права "},
      {"named configuration block", u"Конфигурация: x\n{\n}", u": повреждены системные права "},
      {"bad configuration body", u"Конфигурация:\n{\nМонитор\n}",
       u": повреждены системные права строка прав без ':'"},
      {"two well-formed blocks", u"Справочник:\n{\nЧтение: Да\n}\nДокумент:\n{\nЧтение: Да\n}",
       u""},
  };
  for (const Case& test_case : cases) {
    SystemRights system = {{u"stale", true}};
    const ParsedRightsProfile profile = parse_rights_profile_text(test_case.text, kSource, &system);
    if (test_case.message.empty()) {
      EXPECT_TRUE(profile.ok) << test_case.name;
      continue;
    }
    EXPECT_FALSE(profile.ok) << test_case.name;
    EXPECT_EQ(profile.error, kSource + test_case.message) << test_case.name;
    EXPECT_TRUE(system.empty()) << test_case.name;
  }
}

TEST(RightsProfileText, BlankTextIsAnEmptyProfile) {
  const ParsedRightsProfile profile = parse_rights_profile(u"  \r\n\n\t", kSource);
  EXPECT_TRUE(profile.ok);
  EXPECT_TRUE(profile.common.empty());
  EXPECT_TRUE(profile.objects.empty());
  EXPECT_TRUE(profile.error.empty());
}

// The flags each block body gives its kind; CR LF line ends and indentation as exported.
TEST(RightsProfileText, RightLinesBecomeFlags) {
  struct Case {
    const char* name;
    std::u16string kind_word;
    std::u16string body;
    std::u16string kind;
    const char* flags;  // read create write mark unmark delete post unpost
  };
  const std::vector<Case> cases = {
      {"any change", u"Справочник", u"Любые изменения: Да", u"catalog", "01111000"},
      {"read and delete", u"Справочник", u"Чтение: Да\r\nУдаление: Да", u"catalog", "10000100"},
      {"refused right", u"Справочник", u"Чтение: Нет\r\nВвод нового: Да", u"catalog", "01000000"},
      {"single changes", u"Документ",
       u"Корректировка: Да\r\nПометка на удаление: Да\r\nСнятие пометки на удаление: Да",
       u"document", "00111000"},
      {"post alone", u"Документ", u"Проведение документа: Да", u"document", "00000010"},
      {"post and change posted", u"Документ",
       u"Проведение документа: Да\r\nИзменение проведенных документов: Да", u"document",
       "00000011"},
      {"change posted alone", u"Документ", u"Изменение проведенных документов: Да", u"document",
       "00000000"},
      {"report use", u"Отчет", u"Использование: Да", u"report", "10000000"},
      {"processing use", u"Обработка", u"Использование: Да", u"processing", "10000000"},
      {"use elsewhere", u"Справочник", u"Использование: Да", u"catalog", "00000000"},
      {"full journal", u"Журнал документов", u"Просмотр полного журнала: Да", u"journal",
       "10000000"},
      {"other journal", u"Журнал", u"Просмотр журнала \"Прочие\": Да", u"journal", "10000000"},
      {"posting journal list", u"Проводка", u"Просмотр списка: Да", u"accounting_posting_journal",
       "10000000"},
      {"posting journal read", u"Проводка", u"Чтение: Да", u"accounting_posting_journal",
       "00000000"},
      {"monitor and codes", u"Константа", u"Монитор: Да\r\n0x1F: Да\r\n0x00: Да", u"constant",
       "00000000"},
      {"spelled report", u"Отчёт", u"Чтение: Да", u"report", "10000000"},
      {"chart", u"План счетов", u"Чтение: Да", u"account", "10000000"},
  };
  for (const Case& test_case : cases) {
    const std::u16string text = u"Описание: профиль\r\n" + test_case.kind_word + u":\r\n{\r\n  " +
                                test_case.body + u"\r\n}\r\n";
    const ParsedRightsProfile profile = parse_rights_profile(text, kSource);
    ASSERT_TRUE(profile.ok) << test_case.name << ": "
                            << std::string(profile.error.begin(), profile.error.end());
    ASSERT_EQ(profile.common.count(test_case.kind), 1u) << test_case.name;
    EXPECT_EQ(profile.common.at(test_case.kind), test::rights_flags(test_case.flags))
        << test_case.name;
  }
}

TEST(RightsProfileText, OperationBlockAlsoGivesTheOperationJournal) {
  const ParsedRightsProfile profile = parse_rights_profile(
      u"Операция:\n{\nЧтение: Да\nПросмотр списка: Нет\n}\n"
      u"Регистр: Остатки\n{\nчто угодно\n}\n",
      kSource);
  ASSERT_TRUE(profile.ok);
  EXPECT_EQ(profile.common.size(), 2u);
  EXPECT_EQ(profile.common.at(u"accounting_operation"), test::rights_flags("10000000"));
  EXPECT_EQ(profile.common.at(u"accounting_operation_journal"), test::rights_flags("00000000"));
}

TEST(RightsProfileText, ObjectBlocksAreKeyedByKindAndIdentifier) {
  const ParsedRightsProfile profile = parse_rights_profile(
      u"Справочник: Справочник.Склады\n{\nЧтение: Да\n}\n"
      u"Справочник: 125\n{\nУдаление: Да\n}\n"
      u"Журнал документов: Журнал.Общий\n{\nЧтение: Да\n}\n"
      u"План счетов: Бухгалтерия.ПланСчетов.Основной\n{\nЧтение: Да\n}\n",
      kSource);
  ASSERT_TRUE(profile.ok);
  const std::vector<std::u16string> keys = {u"account\nОсновной", u"catalog\n125",
                                            u"catalog\nСклады", u"journal\nОбщий"};
  std::vector<std::u16string> found;
  for (const auto& [key, rights] : profile.objects) found.push_back(key);
  EXPECT_EQ(found, keys);
  EXPECT_EQ(profile.objects.at(u"catalog\n125"), test::rights_flags("00000100"));
  EXPECT_TRUE(profile.common.empty());
}

TEST(RightsProfileText, ConfigurationBlockFillsSystemRightsOnlyOnSuccess) {
  const std::u16string configuration =
      u"Конфигурация:\n{\nАдминистративные функции: Да\nЛюбое своё право: Нет\n}\n";
  SystemRights system = {{u"stale", true}};
  ParsedRightsProfile profile = parse_rights_profile_text(configuration, kSource, &system);
  ASSERT_TRUE(profile.ok);
  EXPECT_EQ(system,
            (SystemRights{{u"Административные функции", true}, {u"Любое своё право", false}}));
  EXPECT_TRUE(profile.common.empty());

  profile =
      parse_rights_profile_text(configuration + u"Справочник:\n{\nЧтение\n}\n", kSource, &system);
  EXPECT_FALSE(profile.ok);
  EXPECT_TRUE(system.empty());
}

TEST(RightsProfileText, KindWordsAndObjectNames) {
  EXPECT_EQ(resolve_rights_object_kind(u"  Журнал документов "), u"journal");
  EXPECT_EQ(resolve_rights_object_kind(u"справочник"), u"");
  EXPECT_EQ(resolve_rights_object_kind(u"Конфигурация"), u"");
  EXPECT_EQ(resolve_rights_object_kind(u"Регистр"), u"");

  struct Case {
    std::u16string kind;
    std::u16string name;
    std::u16string identifier;  // empty: refused
  };
  const std::vector<Case> cases = {
      {u"catalog", u"0042", u"0042"},
      {u"catalog", u"Справочник.Склады", u"Склады"},
      {u"catalog", u"Справочник .Склады", u""},
      {u"catalog", u".Склады", u""},
      {u"catalog", u"Справочник.", u""},
      {u"journal", u"Журнал документов.Общий", u"Общий"},
      {u"report", u"Отчёт.Итоги", u"Итоги"},
      {u"account", u"Бухгалтерия.ПланСчетов.Основной", u"Основной"},
      {u"account", u"Бухгалтерия.ПланСчетов.", u""},
      {u"account", u"План счетов.Основной", u"Основной"},
      {u"document", u"Бухгалтерия.ПланСчетов.Основной", u""},
  };
  for (const Case& test_case : cases) {
    std::u16string identifier;
    const bool ok = normalize_rights_object_name(test_case.kind, test_case.name, &identifier);
    EXPECT_EQ(ok, !test_case.identifier.empty())
        << std::string(test_case.name.begin(), test_case.name.end());
    if (ok) {
      EXPECT_EQ(identifier, test_case.identifier);
    }
  }
  EXPECT_FALSE(normalize_rights_object_name(u"catalog", u"12", nullptr));
}

TEST(RightsProfileText, SeenNamesNeedTheirFlag) {
  const std::map<std::u16string, bool> names = {{u"Чтение", true}, {u"Удаление", false}};
  EXPECT_TRUE(rights_name_seen(names, u"Чтение"));
  EXPECT_FALSE(rights_name_seen(names, u"Удаление"));
  EXPECT_FALSE(rights_name_seen(names, u"Выбор"));
}

}  // namespace
}  // namespace pelmora77::application
