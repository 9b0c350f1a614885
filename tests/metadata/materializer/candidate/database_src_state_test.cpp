#include "metadata/materializer/candidate/database_src_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::configuration_materializer {
namespace {

namespace fs = std::filesystem;

TEST(DatabaseSrcState, TheFirstFailingConditionDecides) {
  struct Case {
    const char* title;
    // Prepares the base under the given folder; returns the path to check.
    std::function<fs::path(const fs::path&)> prepare;
    std::u16string code;
    bool needs_links = false;
  };
  const auto base_with_md = [](const fs::path& dir) {
    fs::create_directory(dir / "base");
    test::write_file(dir / "base" / "1Zu7.MD", "md");
    return dir / "base";
  };
  const std::vector<Case> cases = {
      {"ready base", base_with_md, u"ready"},
      {"missing folder", [](const fs::path& dir) { return dir / "none"; }, u"database_invalid"},
      {"a file instead of a folder",
       [](const fs::path& dir) {
         test::write_file(dir / "file", "");
         return dir / "file";
       },
       u"database_invalid"},
      {"no configuration file",
       [](const fs::path& dir) {
         fs::create_directory(dir / "base");
         return dir / "base";
       },
       u"md_missing"},
      {"configuration file is a folder",
       [](const fs::path& dir) {
         fs::create_directories(dir / "base" / "1Zu7.MD");
         return dir / "base";
       },
       u"md_missing"},
      {"Src folder exists",
       [&](const fs::path& dir) {
         const fs::path base = base_with_md(dir);
         fs::create_directory(base / "Src");
         return base;
       },
       u"src_exists"},
      {"Src is a file",
       [&](const fs::path& dir) {
         const fs::path base = base_with_md(dir);
         test::write_file(base / "Src", "");
         return base;
       },
       u"src_exists"},
      {"base reached through a link",
       [&](const fs::path& dir) {
         fs::create_directory_symlink(base_with_md(dir), dir / "link");
         return dir / "link";
       },
       u"database_reparse", true},
      {"configuration file is a link to a file",
       [](const fs::path& dir) {
         fs::create_directory(dir / "base");
         test::write_file(dir / "real.MD", "md");
         fs::create_symlink(dir / "real.MD", dir / "base" / "1Zu7.MD");
         return dir / "base";
       },
       u"md_missing", true},
      {"Src is a link to nothing",
       [&](const fs::path& dir) {
         const fs::path base = base_with_md(dir);
         fs::create_directory_symlink(dir / "gone", base / "Src");
         return base;
       },
       u"src_exists", true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    test::TempDir temp;
    fs::path path;
    try {
      path = item.prepare(temp.path());
    } catch (const fs::filesystem_error&) {
      if (item.needs_links) continue;  // links cannot be made here
      throw;
    }
    const DatabaseSrcState state = check_database_src_state(test::wide(path));
    EXPECT_EQ(state.code, item.code);
    EXPECT_EQ(state.ready, item.code == u"ready");
  }
  EXPECT_EQ(check_database_src_state(u"").code, u"database_invalid");
}

TEST(DatabaseSrcState, MessagesAreTheUsersTexts) {
  test::TempDir temp;
  fs::create_directory(temp / "base");
  EXPECT_EQ(check_database_src_state(test::wide(temp / "base")).message,
            u"В выбранной базе нет обычного файла 1Zu7.MD.");
  test::write_file(temp / "base" / "1Zu7.MD", "");
  EXPECT_EQ(check_database_src_state(test::wide(temp / "base")).message,
            u"Можно создать Src из 1Zu7.MD.");
}

TEST(SrcCreation, TheClosedJobAnswersWithItsClosingEventAndWritesNothing) {
  test::TempDir temp;
  test::write_file(temp / "1Zu7.MD", "md");
  const std::u16string base = test::wide(temp.path());
  for (const bool cancelled : {false, true}) {
    for (const bool as_is : {false, true}) {
      std::atomic<bool> cancel{cancelled};
      const SrcCreationResult result = run_src_creation(base, &cancel, as_is);
      EXPECT_FALSE(result.ok);
      EXPECT_FALSE(result.published);
      EXPECT_EQ(result.code, u"Закрыто");
      EXPECT_EQ(result.message, u"Закрыто");
      EXPECT_EQ(result.database, base);
      EXPECT_EQ(result.state, 0u);
    }
  }
  EXPECT_FALSE(fs::exists(temp / "Src"));
  EXPECT_EQ(check_database_src_state(base).code, u"ready");
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
