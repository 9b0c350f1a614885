#include "metadata/model/src_rights_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "metadata/compound/cp1251_encoder.h"
#include "platform/fault_injection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::application {
namespace {

namespace fs = std::filesystem;
namespace fault = platform::fault;

constexpr char16_t kGoodProfile[] =
    u"Описание: бухгалтер\r\n"
    u"Справочник:\r\n{\r\nЧтение: Да\r\n}\r\n"
    u"Справочник: Справочник.Товары\r\n{\r\nЧтение: Да\r\nЛюбые изменения: Да\r\n}\r\n"
    u"План счетов: Бухгалтерия.ПланСчетов.Основной\r\n{\r\nЧтение: Да\r\n}\r\n";

// A canonical source tree whose folder Права holds the given profile files (name, text); the
// text is stored as the tree's files are, in Windows-1251.
struct RightsTree {
  test::TempDir dir;
  fs::path root = dir / "Src";

  explicit RightsTree(const std::vector<std::pair<std::u16string, std::u16string>>& files) {
    fs::create_directories(root / u"Интерфейсы");
    fs::create_directories(root / u"Права");
    test::write_file(root / u"ОбъектыМетаданных.txt", "\r\n");
    for (const auto& [name, text] : files) {
      test::write_file(root / u"Права" / name, text::encode_cp1251(text));
    }
  }

  source::SrcWorkspace open() {
    source::SrcWorkspace workspace;
    EXPECT_TRUE(source::check_src_root(workspace, test::wide(root)));
    return workspace;
  }
};

// A catalog Товары (125), a document (12) and the chart Основной (7).
ApplicationModel goods_model() {
  ApplicationModel model;
  MetadataObject goods;
  goods.id = u"125";
  goods.kind = u"catalog";
  goods.name = u"Товары";
  model.objects.push_back(goods);
  MetadataObject invoice;
  invoice.id = u"12";
  invoice.kind = u"document";
  invoice.name = u"Счет";
  model.objects.push_back(invoice);
  ChartOfAccountsDefinition chart;
  chart.id = u"7";
  chart.chart_code = u"Основной";
  model.accounting.charts.push_back(chart);
  return model;
}

TEST(SrcRightsBinding, ProfilesAreBoundToTheModel) {
  RightsTree tree({{u"Бухгалтер.txt", kGoodProfile}, {u"Заметки.md", u"x\r\n"}});
  source::SrcWorkspace workspace = tree.open();
  ApplicationModel model = goods_model();
  std::u16string error;
  EXPECT_TRUE(bind_src_rights(workspace, &model, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(model.rights_loaded);
  ASSERT_EQ(model.rights.size(), 1u);
  const RightsDefinition& profile = model.rights[0];
  EXPECT_EQ(profile.name, u"Бухгалтер");
  EXPECT_EQ(profile.source, u"src/Права/Бухгалтер.txt");
  EXPECT_EQ(profile.location, (SrcLocation{u"src/Права/Бухгалтер.txt", 0}));
  struct Expected {
    std::u16string subject, target_id, target_name;
    bool common;
    const char* flags;
  };
  const std::vector<Expected> expected = {{u"catalog", u"", u"", true, "10000000"},
                                          {u"account", u"7", u"Основной", false, "10000000"},
                                          {u"catalog", u"125", u"Товары", false, "11111000"}};
  ASSERT_EQ(profile.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const RightsEntry& entry = profile.entries[i];
    EXPECT_EQ(entry.subject, expected[i].subject) << i;
    EXPECT_EQ(entry.target_id, expected[i].target_id) << i;
    EXPECT_EQ(entry.target_name, expected[i].target_name) << i;
    EXPECT_EQ(entry.common, expected[i].common) << i;
    for (int flag = 0; flag < 8; ++flag) {
      EXPECT_EQ(entry.rights[flag], expected[i].flags[flag] == '1' ? 1 : 0) << i << " " << flag;
    }
  }
}

// Bad profile files never stop the binding: each clears the result, the rest are still read; an
// unknown object named by its metadata id only loses its block.
TEST(SrcRightsBinding, BadProfilesAreReportedAndSkipped) {
  struct Case {
    const char* name;
    bool result;
    std::vector<std::pair<std::u16string, std::u16string>> files;
    std::u16string error;
    std::vector<std::u16string> profiles;  // names stored in the model, in order
    size_t last_entries;                   // entries of the last stored profile
  };
  const std::vector<Case> cases = {
      {"names equal but for case",
       false,
       {{u"Бухгалтер.txt", kGoodProfile}, {u"БУХГАЛТЕР.txt", kGoodProfile}},
       u"",
       {u"БУХГАЛТЕР"},
       3},
      {"object unknown by name",
       false,
       {{u"Кладовщик.txt", u"Справочник: Справочник.Склады\r\n{\r\nЧтение: Да\r\n}\r\n"}},
       u"src/Права/Кладовщик.txt: объект прав не найден в application model: Склады",
       {u"Кладовщик"},
       0},
      {"object unknown by id",
       true,
       {{u"Кладовщик.txt", u"Справочник: 999\r\n{\r\nЧтение: Да\r\n}\r\n"}},
       u"",
       {u"Кладовщик"},
       0},
      {"damaged profile",
       false,
       {{u"Бухгалтер.txt", kGoodProfile},
        {u"Кассир.txt", u"Справочник:\r\n{\r\nЧтение: да\r\n}\r\n"}},
       u"src/Права/Кассир.txt: неизвестное значение права Чтение в блоке Справочник:",
       {u"Бухгалтер"},
       3},
      // Line ends without CR break the tree's text rules: the file cannot be read.
      {"unreadable profile",
       false,
       {{u"Бухгалтер.txt", kGoodProfile}, {u"Кассир.txt", u"Справочник:\n{\n}\n"}},
       u"",
       {u"Бухгалтер"},
       3},
  };
  for (const Case& test_case : cases) {
    RightsTree tree(test_case.files);
    // A file system that ignores case (Windows) keeps one file of two such names.
    const auto stored =
        std::distance(fs::directory_iterator(tree.root / u"Права"), fs::directory_iterator());
    if (static_cast<size_t>(stored) != test_case.files.size()) continue;
    source::SrcWorkspace workspace = tree.open();
    ApplicationModel model = goods_model();
    model.rights_loaded = true;
    std::u16string error;
    EXPECT_EQ(bind_src_rights(workspace, &model, &error), test_case.result) << test_case.name;
    EXPECT_EQ(model.rights_loaded, test_case.result) << test_case.name;
    EXPECT_EQ(error, test_case.error) << test_case.name;
    std::vector<std::u16string> names;
    for (const RightsDefinition& profile : model.rights) names.push_back(profile.name);
    EXPECT_EQ(names, test_case.profiles) << test_case.name;
    if (!model.rights.empty()) {
      EXPECT_EQ(model.rights.back().entries.size(), test_case.last_entries) << test_case.name;
    }
  }
}

TEST(SrcRightsBinding, MissingFolderLeavesTheFlagToTheLoader) {
  RightsTree tree({});
  source::SrcWorkspace workspace = tree.open();
  fs::remove(tree.root / u"Права");
  ApplicationModel model = goods_model();
  model.rights_loaded = true;
  std::u16string error;
  EXPECT_FALSE(bind_src_rights(workspace, &model, &error));
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(model.rights_loaded);
  EXPECT_FALSE(bind_src_rights(workspace, nullptr, &error));
}

// A folder that cannot be enumerated is reported, never thrown through the loader.
TEST(SrcRightsBinding, UnlistableFolderIsReported) {
  RightsTree tree({{u"Бухгалтер.txt", std::u16string(kGoodProfile)}});
  source::SrcWorkspace workspace = tree.open();
  ApplicationModel model = goods_model();
  model.rights_loaded = true;
  std::u16string error;
  bool result = true;
  {
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::list_folder), 1, 5,
                          fault::Persistence::from_then_on);
    EXPECT_NO_THROW(result = bind_src_rights(workspace, &model, &error));
  }
  EXPECT_FALSE(result);
  EXPECT_FALSE(model.rights_loaded);
  EXPECT_EQ(error.rfind(u"Src/Права: список профилей прав не прочитан: ", 0), 0u)
      << std::string(error.begin(), error.end());
  EXPECT_TRUE(model.rights.empty());
}

}  // namespace
}  // namespace pelmora77::application
