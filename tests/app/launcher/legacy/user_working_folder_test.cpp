#include "app/launcher/legacy/user_working_folder.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmora77
