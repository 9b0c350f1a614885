// The launcher's support helpers: the user's working folder, the legacy platform folder check,
// the rights profile file name and the exported-dispatch thread flag.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "app/launcher/exported_global_dispatch.h"
#include "app/launcher/legacy_platform_folder.h"
#include "app/launcher/rights_profile_file.h"
#include "app/launcher/user_working_folder.h"
#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

TEST(UserWorkingFolder, Cases) {
  const std::u16string relative = u"Иванов";
  const std::u16string dotted = u"..\\Общая\\.\\Папка\\";
  const std::u16string drive_relative = u"D:work";
  const std::u16string absolute = u"E:/Users//Петров";
  const std::u16string rooted = u"\\Shared";
  const std::u16string share = u"\\\\srv\\share\\u";
  const struct {
    std::u16string base;
    const std::u16string* user;
    std::string folder;
  } cases[] = {
      {u"C:\\Base", nullptr, "C:\\Base\\USERS"},
      {u"C:\\Base\\", &relative, "C:\\Base\\Иванов"},
      {u"C:\\Base", &dotted, "C:\\Общая\\Папка\\"},
      {u"C:\\Base", &drive_relative, ""},
      {u"C:\\Base", &absolute, "E:\\Users\\Петров"},
      {u"C:\\Base", &rooted, "C:\\Shared"},
      {u"C:\\Base", &share, "\\\\srv\\share\\u"},
      {u"\\\\srv\\bases\\Торговля", nullptr, "\\\\srv\\bases\\Торговля\\USERS"},
      {u"", nullptr, ""},
      {u"Base", nullptr, ""},
      {u"C:Base", nullptr, ""},
      {u"\\Base", nullptr, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_working_folder(c.base, c.user), c.folder) << c.folder;
  }
}

TEST(UserWorkingFolder, LexicallyNormal) {
  EXPECT_EQ(lexically_normal_windows_path(u"C:\\..\\a\\..\\..\\b"), u"C:\\b");
  EXPECT_EQ(lexically_normal_windows_path(u"a\\..\\..\\b"), u"..\\b");
  EXPECT_EQ(lexically_normal_windows_path(u"C:/x//y/."), u"C:\\x\\y\\");
}

TEST(LegacyPlatformFolder, NeedsEveryLibraryAndAccountDll) {
  test::TempDir dir;
  const std::u16string folder = dir.path().u16string();
  EXPECT_FALSE(is_legacy_platform_folder(u""));
  EXPECT_FALSE(is_legacy_platform_folder(folder + u"/missing"));
  for (const auto& library : kLegacyPlatformLibraries) {
    EXPECT_FALSE(is_legacy_platform_folder(folder));
    test::write_file(dir / std::filesystem::path(library.file_name), "MZ");
  }
  EXPECT_FALSE(is_legacy_platform_folder(folder)) << "the three libraries without Account.dll";
  std::filesystem::create_directory(dir / "Account.dll");
  EXPECT_FALSE(is_legacy_platform_folder(folder)) << "a folder named Account.dll";
  std::filesystem::remove(dir / "Account.dll");
  test::write_file(dir / "Account.dll", "MZ");
  EXPECT_TRUE(is_legacy_platform_folder(folder));
  EXPECT_TRUE(is_legacy_platform_folder(folder + u"/"));
  EXPECT_FALSE(is_legacy_platform_folder(folder + u"/Account.dll")) << "a file is not a folder";
}

TEST(RightsProfileFile, CanonicalNamePlusTxt) {
  const CanonicalNameRule rule = [](std::u16string_view name) -> std::u16string {
    if (name.empty()) throw std::runtime_error("canonical_name_unsafe");
    return std::u16string(name) + u"_";
  };
  EXPECT_EQ(rights_profile_file_name(u"Бухгалтер", rule), u"Бухгалтер_.txt");
  EXPECT_THROW(rights_profile_file_name(u"", rule), std::runtime_error);
}

TEST(ExportedGlobalDispatch, FlagIsPerThreadAndNests) {
  EXPECT_FALSE(exported_global_dispatch_active());
  {
    ExportedGlobalDispatchScope outer;
    {
      ExportedGlobalDispatchScope inner;
      EXPECT_TRUE(exported_global_dispatch_active());
    }
    EXPECT_TRUE(exported_global_dispatch_active());
    bool other_thread = true;
    std::thread([&] { other_thread = exported_global_dispatch_active(); }).join();
    EXPECT_FALSE(other_thread);
  }
  EXPECT_FALSE(exported_global_dispatch_active());
}

}  // namespace
}  // namespace pelmora77
