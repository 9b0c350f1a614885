#include "metadata/interfaces/src_file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "core/failure.h"
#include "platform/text_conversion.h"
#include "tests/support/links.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

namespace fs = std::filesystem;
using test::wide;

// The canonical name as UTF-16, or the code it is refused with.
std::u16string canonical(std::u16string_view name) {
  try {
    return check_canonical_name(name);
  } catch (const Failure& failure) {
    return std::u16string(failure.code().begin(), failure.code().end());
  }
}

TEST(CanonicalName, KeepsLettersAndDigitsAndReplacesTheRestWithUnderscores) {
  const struct {
    std::u16string name;
    std::u16string expected;
  } cases[] = {
      {u"Отчет по остаткам", u"Отчет_по_остаткам"},
      {u"Прайс.txt", u"Прайс_txt"},
      {u"Ёлка_2024", u"Ёлка_2024"},
      {u"Zz09", u"Zz09"},
      // Letters of the code page's upper half stay; its signs and punctuation do not.
      {u"ЂЃѓЉЊЌЋЏђљњќћџЎўЈҐЁЄЇІіґµёєјЅѕї", u"ЂЃѓЉЊЌЋЏђљњќћџЎўЈҐЁЄЇІіґµёєјЅѕї"},
      {u"«№1»—€§©®°±¶·…‰‹›", u"__1______________"},
      {u"a/b\\c:d*e?f\"g<h>i|j", u"a_b_c_d_e_f_g_h_i_j"},
      {u".,- !$'", u"_______"},
      {u"CLOCK$", u"CLOCK_"},
      {u"COM0", u"COM0"},
      {u"COM10", u"COM10"},
      {u"CONSOLE", u"CONSOLE"},
      {u"con.txt", u"con_txt"},
      {u"", u"canonical_name_unsafe"},
      {u"汉字", u"canonical_name_not_cp1251"},
      {u"Отчет😀", u"canonical_name_not_cp1251"},
      {u"café", u"canonical_name_not_cp1251"},
      {u"Ŝ", u"canonical_name_not_cp1251"},
      {std::u16string(1, char16_t{0xD800}), u"canonical_name_not_cp1251"},
      {u"con", u"canonical_name_reserved"},
      {u"Com1", u"canonical_name_reserved"},
      {u"LPT9", u"canonical_name_reserved"},
      {u"nul", u"canonical_name_reserved"},
      {u"Aux", u"canonical_name_reserved"},
      {u"PRN", u"canonical_name_reserved"},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(canonical(item.name), item.expected) << platform::utf16_to_utf8(item.name);
  }
}

struct TextFiles {
  test::TempDir dir;
  std::u16string path(const char16_t* name) const { return wide(dir / name); }
  std::u16string write(const char16_t* name, const std::string& bytes) const {
    test::write_file(dir / name, bytes);
    return path(name);
  }
};

TEST(SrcTextFile, ReadsWindows1251TextWithItsLineEnds) {
  const TextFiles files;
  std::u16string text = u"old";
  ASSERT_TRUE(interface_layout::read_cp1251_text_file(
      files.write(u"Команды.txt", "\xCA\xEE\xEC\xE0\xED\xE4\xE0 \xB8\r\nB\r\n"), text));
  EXPECT_EQ(text, u"Команда ё\r\nB\r\n");
  ASSERT_TRUE(interface_layout::read_cp1251_text_file(files.write(u"Пусто.txt", ""), text));
  EXPECT_EQ(text, u"");
}

TEST(SrcTextFile, RefusesWhatIsNotAPlainTextFileOfTheTree) {
  const TextFiles files;
  const std::u16string plain = files.write(u"Меню.txt", "A\r\n");
  fs::create_directory(files.dir / u"Папка");
  const struct {
    const char* name;
    std::u16string path;
  } cases[] = {
      {"unassigned byte 0x98", files.write(u"a.txt", "A\x98\r\n")},
      {"line feed without carriage return", files.write(u"b.txt", "A\nB\r\n")},
      {"byte-order mark", files.write(u"c.txt",
                                      "\xEF\xBB\xBF"
                                      "A\r\n")},
      {"folder", files.path(u"Папка")},
      {"missing file", files.path(u"Нет.txt")},
  };
  for (const auto& item : cases) {
    std::u16string text;
    EXPECT_FALSE(interface_layout::read_cp1251_text_file(item.path, text)) << item.name;
  }
  std::u16string text;
  EXPECT_TRUE(interface_layout::read_cp1251_text_file(plain, text));
}

TEST(SrcTextFile, RefusesLinksAndReportsThemAsReparsePoints) {
  const TextFiles files;
  const std::u16string plain = files.write(u"Панели.txt", "A\r\n");
  fs::create_directory(files.dir / u"Интерфейсы");
  EXPECT_FALSE(is_reparse_point(plain));
  EXPECT_FALSE(is_reparse_point(files.path(u"Интерфейсы")));
  EXPECT_FALSE(is_reparse_point(files.path(u"Нет.txt")));

  if (!test::make_folder_link(files.dir / u"Интерфейсы", files.dir / u"Связь")) {
    GTEST_SKIP() << "this system cannot make a folder link";
  }
  EXPECT_TRUE(is_reparse_point(files.path(u"Связь")));
  std::error_code error;
  fs::create_symlink(files.dir / u"Панели.txt", files.dir / u"Ссылка.txt", error);
  if (error) GTEST_SKIP() << "this system cannot make a file link";
  std::u16string text;
  EXPECT_TRUE(is_reparse_point(files.path(u"Ссылка.txt")));
  EXPECT_FALSE(interface_layout::read_cp1251_text_file(files.path(u"Ссылка.txt"), text));
}

}  // namespace
}  // namespace pelmora77
