#include "metadata/source/windows_path.h"

#include <gtest/gtest.h>

namespace pelmora77::source {
namespace {

// The same answers in both builds: nothing here asks the file system.
TEST(WindowsPathRules, RootsAreFoundByWindowsRulesInBothBuilds) {
  struct Case {
    std::u16string path;
    size_t root_length;
  };
  const Case cases[] = {
      {u"Справочники/Банки.mdp", 0},
      {u"C:\\Src", 3},
      {u"c:Src", 2},
      {u"\\Src", 1},
      {u"/Src", 1},
      {u"\\\\server\\share\\Src", 15},
      {u"\\\\?\\C:\\Src", 7},
      {u"1:x", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windows_root_length(c.path), c.root_length);
    EXPECT_EQ(has_windows_root(c.path), c.root_length > 0);
  }
}

TEST(WindowsPathRules, ElementsThatMeanOtherFilesOnWindowsAreNotPortable) {
  struct Case {
    std::u16string element;
    bool parent;
    bool portable;
  };
  const Case cases[] = {
      {u"Формы", false, true},     {u"..", true, false},      {u".. ", true, false},
      {u"...", true, false},       {u"a.", false, false},     {u"a ", false, false},
      {u"a:stream", false, false}, {u"CON", false, false},    {u"nul.txt", false, false},
      {u"a?", false, false},       {u".lintra", false, true}, {u"COM0", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_parent_element(c.element), c.parent);
    EXPECT_EQ(is_portable_element(c.element), c.portable);
  }
  EXPECT_EQ(relative_path_elements(u"./a\\.//b/"), (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(WindowsPathRules, CaseIsFoldedForLatinAndCyrillicNames) {
  EXPECT_TRUE(names_equal_ignoring_case(u"ОбъектыМетаданных.TXT", u"объектыметаданных.txt"));
  EXPECT_TRUE(names_equal_ignoring_case(u"Ёлка", u"ёЛКА"));
  EXPECT_TRUE(names_equal_ignoring_case(u"Ђ", u"ђ"));
  EXPECT_FALSE(names_equal_ignoring_case(u"Е", u"Ё"));
  EXPECT_FALSE(names_equal_ignoring_case(u"a", u"ab"));
  EXPECT_EQ(last_path_element(u"C:\\Base\\Src\\"), u"Src");
  EXPECT_EQ(last_path_element(u"C:\\"), u"");
}

}  // namespace
}  // namespace pelmora77::source
