#include "core/text/path_key.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

#ifdef _WIN32
TEST(PathKey, NormalisesDriveLetterPaths) {
  EXPECT_EQ(normalized_absolute_path(u"C:/Data/Base/"), u"c:\\data\\base");
  EXPECT_EQ(normalized_absolute_path(u"C:\\Data\\.\\Other\\..\\Base\\\\"), u"c:\\data\\base");
  EXPECT_EQ(normalized_absolute_path(u"C:/Данные/Base"), u"c:\\Данные\\base");
}
#else
TEST(PathKey, NormalisesAbsolutePaths) {
  EXPECT_EQ(normalized_absolute_path(u"/Data/Base/"), u"\\data\\base");
  EXPECT_EQ(normalized_absolute_path(u"/Data/./Other/../Base//"), u"\\data\\base");
  EXPECT_EQ(normalized_absolute_path(u"/Данные/Base"), u"\\Данные\\base");
}
#endif

TEST(PathKey, RelativePathsBecomeAbsolute) {
  const std::u16string key = normalized_absolute_path(u"Some/Table.DBF");
  const std::u16string cwd = normalized_absolute_path(std::filesystem::current_path());
  EXPECT_EQ(key, cwd + u"\\some\\table.dbf");
}

}  // namespace
}  // namespace pelmora77
