#include "metadata/rights/rights_definition.h"
#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "tests/metadata/rights/rights_flags.h"
#include "tests/support/test_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::application {
namespace {

// A catalog, a document, a chart of accounts and a constant.
ApplicationModel small_model() {
  ApplicationModel model;
  MetadataObject stores;
  stores.id = u"125";
  stores.kind = u"catalog";
  stores.name = u"Склады";
  model.objects.push_back(stores);
  MetadataObject invoice;
  invoice.id = u"12";
  invoice.kind = u"document";
  invoice.name = u"Счет";
  model.objects.push_back(invoice);
  ChartOfAccountsDefinition chart;
  chart.id = u"7";
  chart.chart_code = u"Основной";
  model.accounting.charts.push_back(chart);
  ConstantDefinition rate;
  rate.id = u"3";
  rate.name = u"Ставка";
  model.constants.push_back(rate);
  return model;
}

constexpr char16_t kProfile[] =
    u"Справочник:\n{\nЧтение: Да\nЛюбые изменения: Да\n}\n"
    u"Справочник: Справочник.Склады\n{\nЧтение: Да\n}\n"
    u"Справочник: Справочник.Кассы\n{\nЧтение: Да\nУдаление: Да\n}\n"
    u"Документ: 12\n{\nПроведение документа: Да\n}\n"
    u"План счетов: Бухгалтерия.ПланСчетов.Основной\n{\nЧтение: Да\n}\n"
    u"Константа: Константа.Ставка\n{\nКорректировка: Да\n}\n";

TEST(RightsDefinition, BuiltFromAProfileAndTheModel) {
  const ParsedRightsProfile profile = parse_rights_profile(kProfile, u"Права/Кладовщик.txt");
  ASSERT_TRUE(profile.ok);
  const RightsDefinition definition =
      build_rights_definition(profile, u"Кладовщик", u"Права/Кладовщик.txt", small_model());
  EXPECT_EQ(definition.name, u"Кладовщик");
  EXPECT_EQ(definition.source, u"Права/Кладовщик.txt");
  EXPECT_EQ(definition.location, (SrcLocation{u"Права/Кладовщик.txt", 0}));

  struct Expected {
    std::u16string subject, target_id, target_name;
    bool common;
  };
  // Common entries first; the unknown catalog Кассы is dropped.
  const std::vector<Expected> expected = {{u"catalog", u"", u"", true},
                                          {u"account", u"7", u"Основной", false},
                                          {u"catalog", u"125", u"Склады", false},
                                          {u"constant", u"3", u"Ставка", false},
                                          {u"document", u"12", u"Счет", false}};
  ASSERT_EQ(definition.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(definition.entries[i].subject, expected[i].subject) << i;
    EXPECT_EQ(definition.entries[i].target_id, expected[i].target_id) << i;
    EXPECT_EQ(definition.entries[i].target_name, expected[i].target_name) << i;
    EXPECT_EQ(definition.entries[i].common, expected[i].common) << i;
  }
}

// An object's own block wins even when the common block grants more; an object without a block
// takes the common flags; a kind without a common block gives nothing.
TEST(RightsDefinition, LookupsPreferTheObjectsOwnBlock) {
  const ParsedRightsProfile profile = parse_rights_profile(kProfile, u"p");
  const RightsDefinition definition = build_rights_definition(profile, u"p", u"p", small_model());
  struct Case {
    const char* name;
    std::u16string kind, identifier;
    const char* flags;
  };
  const std::vector<Case> cases = {
      {"own block", u"catalog", u"125", "10000000"},
      {"common block", u"catalog", u"300", "11111000"},
      {"dropped block falls back", u"catalog", u"Кассы", "11111000"},
      {"document by id", u"document", u"12", "00000010"},
      {"document without block", u"document", u"13", "00000000"},
      {"chart", u"account", u"7", "10000000"},
      {"constant", u"constant", u"3", "00100000"},
      {"kind never named", u"report", u"1", "00000000"},
  };
  for (const Case& test_case : cases) {
    EXPECT_EQ(rights_in_definition(definition, test_case.kind, test_case.identifier),
              test::rights_flags(test_case.flags))
        << test_case.name;
  }
}

// The demo base's storekeeper: the common document block denies reading, the receipt's own block
// (written with its numeric identifier) grants it. The gateways ask by the metadata name.
TEST(RightsDefinition, TheDemoStorekeeperReadsReceiptsByTheirName) {
  // The folder and file names are given as UTF-16 so that the path is right on every platform.
  const std::vector<uint8_t> bytes =
      test::file_bytes(test::source_folder().parent_path() / "tools" / "demo_base" / "Src" /
                       std::filesystem::path(std::u16string(u"Права")) /
                       std::filesystem::path(std::u16string(u"Кладовщик.txt")));
  const ParsedRightsProfile profile =
      parse_rights_profile(text::decode_cp1251(test::text(bytes)), u"Права/Кладовщик.txt");
  ASSERT_TRUE(profile.ok);
  ApplicationModel model;
  for (const auto& [id, name] : {std::pair<std::u16string, std::u16string>{u"50", u"Приход"},
                                 {u"60", u"Расход"},
                                 {u"70", u"Возврат"}}) {
    MetadataObject document;
    document.id = id;
    document.kind = u"document";
    document.name = name;
    model.objects.push_back(document);
  }
  const RightsDefinition definition =
      build_rights_definition(profile, u"Кладовщик", u"Права/Кладовщик.txt", model);
  struct Case {
    std::u16string identifier;
    bool read;
    bool create;
  };
  const std::vector<Case> cases = {{u"Приход", true, true},
                                   {u"50", true, true},
                                   {u"Расход", false, false},
                                   {u"60", false, false},
                                   {u"Возврат", false, false}};
  for (const Case& test_case : cases) {
    const ObjectRights rights = rights_in_definition(definition, u"document", test_case.identifier);
    EXPECT_EQ(rights.read != 0, test_case.read) << utf16_to_utf8(test_case.identifier);
    EXPECT_EQ(rights.create != 0, test_case.create) << utf16_to_utf8(test_case.identifier);
  }
  // Catalogs have only the common block: reading.
  EXPECT_NE(rights_in_definition(definition, u"catalog", u"Товары").read, 0);
}

TEST(RightsDefinition, TableLookupFallsBackToItsDefault) {
  ObjectRightsTable table;
  table.rights[u"catalog\n125"] = test::rights_flags("10000000");
  EXPECT_EQ(find_object_rights(table, u"catalog", u"125"), test::rights_flags("10000000"));
  EXPECT_EQ(find_object_rights(table, u"catalog", u"126"), ObjectRights{});
  table.default_rights = test::rights_flags("11000000");
  EXPECT_EQ(find_object_rights(table, u"document", u"125"), test::rights_flags("11000000"));
}

struct Record {
  std::string code;
  std::u16string message;
};
struct Result {
  Record record;
  std::u16string message;
};

TEST(RightsDefinition, MissingRightRefusesTheOperation) {
  Result result{{"ok", u"Объект записан"}, u"Объект записан"};
  EXPECT_FALSE(check_operation_right(&result, true));
  EXPECT_EQ(result.record.code, "ok");
  EXPECT_EQ(result.message, u"Объект записан");

  EXPECT_TRUE(check_operation_right(&result, false));
  EXPECT_EQ(result.record.code, "access-denied");
  EXPECT_EQ(result.record.message, u"операция запрещена профилем прав");
  EXPECT_EQ(result.message, u"операция запрещена профилем прав");
  EXPECT_TRUE(check_operation_right<Result>(nullptr, false));
}

}  // namespace
}  // namespace pelmora77::application
