#include "app/presentation/interface_language.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/process_state.h"
#include "platform/environment.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

using namespace presentation;

TEST(InterfaceLanguage, TableLookup) {
  EXPECT_EQ(localized_ui_text(u"Settings", kUiLanguageRussian), u"Настройки");
  EXPECT_EQ(localized_ui_text(u"Settings", kUiLanguageEnglish), u"Settings");
  EXPECT_EQ(localized_ui_text(u"Настройка", kUiLanguageEnglish), u"Settings");
  EXPECT_EQ(localized_ui_text(u"Закрыть", kUiLanguageEnglish), u"Close");
  EXPECT_EQ(localized_ui_text(u" Закрыть ", kUiLanguageEnglish), u" Закрыть ");
  EXPECT_EQ(localized_ui_text(u"", kUiLanguageEnglish), u"");
}

TEST(InterfaceLanguage, WriteFailureTexts) {
  const std::u16string storage =
      u"dbf-id:"
      u"2020202020"
      u"31323334";
  EXPECT_EQ(write_failure_text(u"catalog-item-not-found;catalog=Номенклатура;storage=" + storage,
                               u"", kUiLanguageRussian),
            u"Элемент справочника «Номенклатура» не найден. Внутренний ID: «1234».");
  EXPECT_EQ(write_failure_text(u"catalog-item-not-found", u"x;metadata=Товары", kUiLanguageEnglish),
            u"The item in catalog «Товары» was not found.");
  EXPECT_EQ(write_failure_text(u"catalog-item-not-found;storage=dbf-id:2020202020313233G4", u"",
                               kUiLanguageRussian),
            u"Элемент справочника не найден. Внутренний ID: «dbf-id:2020202020313233G4».");
  EXPECT_EQ(write_failure_text(u"catalog-item-not-found;storage=dbf-id:202020202031323301", u"",
                               kUiLanguageRussian),
            u"Элемент справочника не найден. Внутренний ID: «dbf-id:202020202031323301».");
  EXPECT_EQ(write_failure_text(u"locked", u"", kUiLanguageEnglish),
            u"The operation failed (locked).");
  EXPECT_EQ(write_failure_text(u"", u"", kUiLanguageEnglish), u"The operation failed.");
  EXPECT_EQ(write_failure_text(u"catalog-code-empty", u"", kUiLanguageRussian),
            u"Элемент справочника не записан: код не заполнен.");
  EXPECT_EQ(write_failure_text(u"a\u001Db", u"", kUiLanguageRussian), u"");
}

TEST(InterfaceLanguage, RegistryAndFileModes) {
  test::FakeUserRegistry registry;
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_UI_STATE_DIR", std::nullopt));
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageRussian);
  registry.write_text(kSettingsKey, u"UiLanguage", u"EN");
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageEnglish);
  registry.write_text(kSettingsKey, u"UiLanguage", u"english");
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageRussian);
  uint32_t error = 0;
  registry.write_error = 5;
  EXPECT_FALSE(save_ui_language(kUiLanguageEnglish, registry, &error));
  EXPECT_EQ(error, 5u);
  registry.write_error = 0;
  ASSERT_TRUE(save_ui_language(kUiLanguageEnglish, registry, &error));
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageEnglish);

  test::TempDir dir;
  const std::string folder = (dir / "state" / "deep").string();
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_UI_STATE_DIR",
                                                 std::u16string(folder.begin(), folder.end())));
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageRussian);  // file missing
  ASSERT_TRUE(save_ui_language(kUiLanguageEnglish, registry, &error));
  EXPECT_EQ(test::read_file(dir / "state" / "deep" / "ui-language.txt"), "en\n");
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageEnglish);
  test::write_file(dir / "state" / "deep" / "ui-language.txt", "EN\n");
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageRussian);
  test::write_file(dir / "state" / "deep" / "ui-language.txt", "english\n");
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageRussian);
  test::write_file(dir / "state" / "deep" / "ui-language.txt", "en\nmore\n");
  EXPECT_EQ(read_ui_language_setting(registry), kUiLanguageEnglish);

  // The language is read once; only a save or the reset brings a changed setting in.
  EXPECT_EQ(current_ui_language(), kUiLanguageEnglish);
  test::write_file(dir / "state" / "deep" / "ui-language.txt", "ru\n");
  EXPECT_EQ(current_ui_language(), kUiLanguageEnglish);
  reset_app_process_state();
  EXPECT_EQ(current_ui_language(), kUiLanguageRussian);
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_UI_STATE_DIR", std::nullopt));
  reset_app_process_state();
}

// A move that cannot replace the file (a folder stands in its way) reports the move's own error,
// not the status of removing the temporary file, and leaves the cached language alone.
TEST(InterfaceLanguage, FailedMoveKeepsItsErrorAndTheLanguage) {
  test::FakeUserRegistry registry;
  test::TempDir dir;
  const std::string folder = (dir / "state").string();
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_UI_STATE_DIR",
                                                 std::u16string(folder.begin(), folder.end())));
  reset_app_process_state();
  ASSERT_EQ(current_ui_language(), kUiLanguageRussian);
  std::filesystem::create_directories(dir / "state" / "ui-language.txt");
  test::write_file(dir / "state" / "ui-language.txt" / "blocker", "x");
  uint32_t error = 0;
  EXPECT_FALSE(save_ui_language(kUiLanguageEnglish, registry, &error));
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "state" / "ui-language.txt.tmp"));
  EXPECT_EQ(current_ui_language(), kUiLanguageRussian);
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_UI_STATE_DIR", std::nullopt));
  reset_app_process_state();
}

}  // namespace
}  // namespace pelmora77
