// The configuration source of an entry and its preload: which source a base folder selects, the
// failure texts of each source, the demo base loaded with its accounting and rights, and the
// binding key of the open model.
#include "app/startup/configuration_source.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/launcher/state/application_state.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/app/startup/startup_test_base.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

TEST(ConfigurationSource, TheBaseFolderChoosesTheSource) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "tree" / "Src");
  std::filesystem::create_directories(dir / "file");
  test::write_file(dir / "file" / "Src", "not a folder");
  std::filesystem::create_directories(dir / "md");
  test::write_file(dir / "md" / "1Zu7.MD", "");
  struct Case {
    const char* folder;
    bool force_md;
    ConfigurationSourceKind expected;
  } cases[] = {
      {"tree", false, kConfigurationSourceSrc}, {"tree", true, kConfigurationSourceMd},
      {"file", false, kConfigurationSourceSrc},  // a file named Src still selects the tree
      {"file", true, kConfigurationSourceMd},   {"md", false, kConfigurationSourceMd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_configuration_source(test::wide(dir / c.folder), c.force_md), c.expected)
        << c.folder << " " << c.force_md;
  }
}

TEST(ConfigurationSource, PreloadFailuresNameTheirSource) {
  test::TempDir dir;
  test::write_file(dir / "Src", "not a folder");
  const std::u16string base = test::wide(dir.path());
  EXPECT_EQ(preload_configuration_source(base, kConfigurationSourceSrc).error,
            u"Путь " + test::wide(dir / "Src") + u" существует, но не является каталогом.");
  EXPECT_EQ(preload_configuration_source(base, kConfigurationSourceNone).error,
            u"Не выбран источник конфигурации.");
  const StartupPreloadResult missing_md =
      preload_configuration_source(base, kConfigurationSourceMd);
  EXPECT_EQ(missing_md.error.rfind(u"md-resource-projection-failed:md_open_failed:", 0), 0u);
  test::write_file(dir / "1Zu7.MD", "not a compound file at all");
  const StartupPreloadResult damaged_md =
      preload_configuration_source(base, kConfigurationSourceMd);
  EXPECT_EQ(damaged_md.error.rfind(u"md-resource-projection-failed:cfb_rejected:", 0), 0u);
  EXPECT_GE(damaged_md.finished, damaged_md.started);

  // A tree whose object list is damaged is refused with the loader's own text.
  test::TempDir broken;
  test::write_demo_base_copy(broken.path(), false);
  test::write_file(broken / "Src" / std::filesystem::path(u"ОбъектыМетаданных.txt"),
                   "\xff\xfe garbage {{{\r\n");
  const StartupPreloadResult damaged_tree =
      preload_configuration_source(test::wide(broken.path()), kConfigurationSourceSrc);
  EXPECT_FALSE(damaged_tree.error.empty());
  EXPECT_TRUE(damaged_tree.from_source_tree);
}

TEST(ConfigurationSource, TheDemoTreeLoadsWithItsRights) {
  test::TempDir dir;
  test::write_demo_base_copy(dir.path(), false);
  const StartupPreloadResult result =
      preload_configuration_source(test::wide(dir.path()), kConfigurationSourceSrc);
  ASSERT_TRUE(result.error.empty()) << std::string(result.error.begin(), result.error.end());
  ASSERT_NE(result.model, nullptr);
  EXPECT_TRUE(result.model->indexable);
  // The standard load steps ran: the rights profiles are bound.
  EXPECT_TRUE(result.model->rights_loaded);
  ASSERT_NE(result.source_root, nullptr);
  EXPECT_TRUE(result.source_root->valid);
  EXPECT_TRUE(result.workspace_adopted);
}

TEST(ConfigurationSource, NamesAndBindingKey) {
  EXPECT_EQ(configuration_source_name(kConfigurationSourceSrc, true), u"Src");
  EXPECT_EQ(configuration_source_name(kConfigurationSourceMd, true),
            u"1Zu7.MD (принудительный режим)");
  EXPECT_EQ(configuration_source_name(kConfigurationSourceMd, false), u"1Zu7.MD (резервный режим)");
  std::u16string text;
  EXPECT_TRUE(report_configuration_authority(true, &text));
  EXPECT_EQ(text, u"Конфигурация открыта из канонического каталога Src; 1Zu7.MD не читается.");

  EXPECT_EQ(runtime_binding_key(nullptr), "dovoruzudi:unbound");
  test::FakeUserRegistry registry;
  State state(registry);
  state.model_identity = u"C:\\База\\Src";
  state.startup_generation = 4;
  const std::string before = runtime_binding_key(&state);
  EXPECT_EQ(before, "C:\\База\\Src:4");
  ++state.startup_generation;  // an invalidation
  EXPECT_NE(runtime_binding_key(&state), before);
}

}  // namespace
}  // namespace pelmora77
