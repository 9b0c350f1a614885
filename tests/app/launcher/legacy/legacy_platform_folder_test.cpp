#include "app/launcher/legacy/legacy_platform_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace pelmora77 {
namespace {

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

}  // namespace
}  // namespace pelmora77
