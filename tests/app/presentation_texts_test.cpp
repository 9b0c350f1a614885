#include <gtest/gtest.h>

#include "app/launcher/launcher_layout.h"
#include "app/presentation/interface_language.h"
#include "app/presentation/message_box_model.h"
#include "app/process_state.h"
#include "platform/environment.h"
#include "tests/app/fake_user_registry.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

using namespace presentation;

TEST(MessageBoxModel, ButtonsDefaultsAndCancel) {
  struct Case {
    uint32_t flags;
    std::vector<int32_t> ids;
    int32_t default_id;
    int32_t cancel_id;
  };
  const std::vector<Case> cases =
      {
          {0x0, {1}, 1, 1},         {0x1, {1, 2}, 1, 2}, {0x2, {3, 4, 5}, 3, 3},
          {0x3, {6, 7, 2}, 6, 2},   {0x4, {6, 7}, 6, 6}, {0x104, {6, 7}, 7, 7},
          {0x203, {6, 7, 2}, 2, 2}, {0x5, {4, 2}, 4, 2}, {0x9, {1}, 1, 1},
          {0x310, {1}, 1, 1},  // MB_ICONERROR changes nothing; a too-high default button is clamped
      };
  const std::u16string caption = u"Информационная база";
  for (const Case& c : cases) {
    const auto model = build_message_box_model(u"Текст", &caption, c.flags);
    ASSERT_TRUE(model.has_value());
    std::vector<int32_t> ids;
    for (const MessageBoxButton& button : model->buttons) ids.push_back(button.id);
    EXPECT_EQ(ids, c.ids) << c.flags;
    EXPECT_EQ(model->default_id, c.default_id) << c.flags;
    EXPECT_EQ(model->cancel_id, c.cancel_id) << c.flags;
  }
}

TEST(MessageBoxModel, TextRules) {
  EXPECT_FALSE(build_message_box_model(u"секрет\u001Dкод", nullptr, 0).has_value());
  const auto closed = build_message_box_model(u"Окно уже Закрыто пользователем", nullptr, 0);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->text, u"Закрыто");
  EXPECT_EQ(closed->caption, u"Pelmora");
  const std::u16string empty;
  EXPECT_EQ(build_message_box_model(u"x", &empty, 0)->caption, u"");
}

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

TEST(LauncherLayout, RowsAt96And144Dpi) {
  const LauncherLayout l = compute_launcher_layout(96, false, 640, 300);
  EXPECT_EQ(l.list_width, 640 - 24 - 296 - 16);
  EXPECT_EQ(l.right_x, 12 + l.list_width + 16);
  EXPECT_EQ(l.button_width, 93);
  EXPECT_EQ(l.top, 40);
  EXPECT_EQ(l.y[1], 76);
  EXPECT_EQ(l.y[9], 76 + 28 + 28 + 40 + 26 + 46 + 26 + 30 + 36);
  EXPECT_EQ(l.required_height, l.y[9] + 48 + 12 + 28 + 20);
  EXPECT_EQ(l.client_height, l.required_height);  // 300 is too small
  const LauncherLayout tray = compute_launcher_layout(96, true, 640, 300);
  EXPECT_EQ(tray.required_height, l.required_height + 12 + 44 + 6 + 44);
  const LauncherLayout big = compute_launcher_layout(144, false, 100, 2000);
  EXPECT_EQ(big.margin, 18);
  EXPECT_EQ(big.list_width, 1);
  EXPECT_EQ(big.client_height, 2000);
  EXPECT_EQ(big.bottom_y, 2000 - 42 - 18);
}

}  // namespace
}  // namespace pelmora77
