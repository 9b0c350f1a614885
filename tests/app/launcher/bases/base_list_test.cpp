#include "app/launcher/bases/base_list.h"
#include "app/launcher/legacy/legacy_platform_folder.h"

#include <gtest/gtest.h>

#include "app/launcher/bases/src_state_check.h"
#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

void register_base(test::FakeUserRegistry& registry, std::u16string path, std::u16string title) {
  ASSERT_EQ(registry.write_text(kLegacyTitlesKey, path, title), 0u);
}

TEST(BaseList, MissingKeyGivesEmptyList) {
  test::FakeUserRegistry registry;
  EXPECT_TRUE(read_legacy_base_list(registry).empty());
  EXPECT_EQ(preferred_base_row({}, u""), -1);
}

TEST(BaseList, SortsByTitleIgnoringCase) {
  test::FakeUserRegistry registry;
  register_base(registry, u"C:\\b3", u"Склад");
  register_base(registry, u"C:\\b1", u"бухгалтерия");
  register_base(registry, u"C:\\b2", u"Зарплата");
  register_base(registry, u"C:\\b4", u"Бухгалтерия 2");
  register_base(registry, u"C:\\b5", u"alpha");
  const std::vector<BaseEntry> bases = read_legacy_base_list(registry);
  ASSERT_EQ(bases.size(), 5u);
  EXPECT_EQ(bases[0].title, u"alpha");
  EXPECT_EQ(bases[1].title, u"бухгалтерия");
  EXPECT_EQ(bases[2].title, u"Бухгалтерия 2");
  EXPECT_EQ(bases[3].title, u"Зарплата");
  EXPECT_EQ(bases[4].title, u"Склад");
}

TEST(BaseList, PreferredRow) {
  const std::vector<BaseEntry> bases = {{u"C:\\A", u"a"}, {u"C:\\B", u"b"}, {u"c:\\b", u"b2"}};
  EXPECT_EQ(preferred_base_row(bases, u"C:\\a"), 0);
  EXPECT_EQ(preferred_base_row(bases, u"C:\\B"), 2);  // the last match wins
  EXPECT_EQ(preferred_base_row(bases, u"C:\\gone"), 0);
  EXPECT_EQ(preferred_base_row(bases, u""), 0);
}

TEST(BaseList, SavingAnEditedEntry) {
  test::FakeUserRegistry registry;
  register_base(registry, u"C:\\Old", u"База");
  const BaseEntry old_entry{u"C:\\Old", u"База"};

  // Only the letter case of the path changed: one registry value, nothing deleted.
  BaseSaveResult result = save_legacy_base_entry(registry, &old_entry, {u"C:\\OLD", u"База 2"});
  EXPECT_EQ(result.outcome, BaseSaveOutcome::saved);
  ASSERT_EQ(read_legacy_base_list(registry).size(), 1u);
  EXPECT_EQ(read_legacy_base_list(registry)[0].title, u"База 2");

  // Moved to another folder: the old value goes.
  result = save_legacy_base_entry(registry, &old_entry, {u"D:\\New", u"База"});
  EXPECT_EQ(result.outcome, BaseSaveOutcome::saved);
  std::vector<BaseEntry> bases = read_legacy_base_list(registry);
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_EQ(bases[0].path, u"D:\\New");
  EXPECT_EQ(preferred_base_row(bases, u"D:\\New"), 0);

  // The old value cannot be deleted: the new one is kept and the caller warns.
  registry.delete_error = 5;
  const BaseEntry moved{u"D:\\New", u"База"};
  result = save_legacy_base_entry(registry, &moved, {u"E:\\Third", u"База"});
  EXPECT_EQ(result.outcome, BaseSaveOutcome::saved_old_kept);
  EXPECT_EQ(read_legacy_base_list(registry).size(), 2u);

  // A failed write changes nothing and reports the error.
  registry.write_error = 5;
  result = save_legacy_base_entry(registry, nullptr, {u"F:\\x", u"x"});
  EXPECT_EQ(result.outcome, BaseSaveOutcome::save_failed);
  EXPECT_EQ(result.error, 5u);
  EXPECT_EQ(read_legacy_base_list(registry).size(), 2u);
}

TEST(BaseList, DeleteReportsTheRegistryError) {
  test::FakeUserRegistry registry;
  register_base(registry, u"C:\\A", u"a");
  EXPECT_EQ(delete_legacy_base_entry(registry, u"c:\\a"), 0u);
  EXPECT_TRUE(read_legacy_base_list(registry).empty());
  EXPECT_EQ(delete_legacy_base_entry(registry, u"C:\\A"), 2u);
}

TEST(BaseList, SuggestedTitleIsTheLastElement) {
  EXPECT_EQ(suggested_base_title(u"C:\\Bases\\Торговля"), u"Торговля");
  EXPECT_EQ(suggested_base_title(u"/srv/bases/demo"), u"demo");
  EXPECT_EQ(suggested_base_title(u"C:\\Bases\\"), u"");
}

TEST(BaseList, FoldersOnDisk) {
  test::TempDir dir;
  const std::u16string root = test::wide(dir.path());
  const std::u16string md_base = test::wide(dir / "md");
  const std::u16string src_base = test::wide(dir / "src");
  std::filesystem::create_directories(dir / "md");
  test::write_file(dir / "md" / "1Zu7.MD", "x");
  std::filesystem::create_directories(dir / "src" / "Src");
  std::filesystem::create_directories(dir / "empty");
  test::write_file(dir / "file", "x");
  EXPECT_TRUE(is_information_base_folder(md_base));
  EXPECT_TRUE(is_information_base_folder(src_base));
  EXPECT_FALSE(is_information_base_folder(test::wide(dir / "empty")));
  EXPECT_FALSE(is_information_base_folder(test::wide(dir / "file")));
  EXPECT_FALSE(is_information_base_folder(test::wide(dir / "missing")));
  EXPECT_FALSE(is_information_base_folder(u""));

  EXPECT_TRUE(check_database_src_state(md_base).can_create);
  EXPECT_EQ(check_database_src_state(src_base).code, "md_missing");
  test::write_file(dir / "src" / "1Zu7.MD", "x");
  EXPECT_EQ(check_database_src_state(src_base).message, u"Src уже существует; замена запрещена.");
  EXPECT_EQ(check_database_src_state(test::wide(dir / "missing")).code, "database_invalid");

  // The legacy platform folder needs all four program files.
  const std::filesystem::path bin = dir / "native" / "7.70.027" / "BIN";
  std::filesystem::create_directories(bin);
  for (const char* name : {"BkEnd.dll", "RoZer32.dll", "UserDef.dll"})
    test::write_file(bin / name, "x");
  EXPECT_FALSE(is_legacy_platform_folder(test::wide(bin)));
  const std::u16string fallback = locate_legacy_platform_folder(u"", root);
  EXPECT_EQ(fallback, test::wide(bin));
  test::write_file(bin / "Account.dll", "x");
  EXPECT_TRUE(is_legacy_platform_folder(test::wide(bin)));
  EXPECT_EQ(locate_legacy_platform_folder(u"", root), test::wide(bin));
  EXPECT_EQ(locate_legacy_platform_folder(u"X:\\Legacy", root), u"X:\\Legacy");
}

}  // namespace
}  // namespace pelmora77
