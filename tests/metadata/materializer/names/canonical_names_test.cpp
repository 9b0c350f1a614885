#include "metadata/materializer/names/canonical_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/metadata/materializer/materializer_failure_probe.h"

namespace pelmora77::configuration_materializer {
namespace {

using test_probe::materializer_code_of;
using test_probe::materializer_failure_of;

TEST(CanonicalNames, TextConvertsToExactWindows1251Bytes) {
  EXPECT_EQ(to_cp1251(u"Ёлка"), (std::vector<uint8_t>{0xA8, 0xEB, 0xEA, 0xE0}));
  EXPECT_EQ(to_cp1251(u"€\r\n"), (std::vector<uint8_t>{0x88, 0x0D, 0x0A}));
  EXPECT_TRUE(to_cp1251(u"").empty());
  // No best fit: a Latin letter with a macron or a CJK character is refused, not guessed.
  for (const std::u16string& text : {std::u16string(u"abā"), std::u16string(u"日本"),
                                     std::u16string(1, static_cast<char16_t>(0xD800))}) {
    EXPECT_EQ(
        materializer_failure_of([&] { to_cp1251(text); }),
        std::make_pair(std::u16string(u"canonical_name_not_cp1251"),
                       std::u16string(u"Canonical text contains a character outside CP1251.")));
  }
}

TEST(CanonicalNames, ExactBasenamesAreKeptOrRefused) {
  struct Case {
    std::u16string name;
    std::u16string code;  // empty: accepted unchanged
  };
  const std::vector<Case> cases = {
      {u"Касса.mxl", u""},
      {u"Отчет по кассе", u""},
      {u"a.b", u""},
      {u"COM0", u""},
      {u"com10", u""},
      {u"CONSOLE", u""},
      {u"Отчет.", u"canonical_name_unsafe"},
      {u"Отчет ", u"canonical_name_unsafe"},
      {u"a/b", u"canonical_name_unsafe"},
      {u"a\\b", u"canonical_name_unsafe"},
      {u"a:b", u"canonical_name_unsafe"},
      {u"x?", u"canonical_name_unsafe"},
      {u"a\tb", u"canonical_name_unsafe"},
      {u"", u"canonical_name_unsafe"},
      {u".", u"canonical_name_unsafe"},
      {u"..", u"canonical_name_unsafe"},
      {u"aux", u"canonical_name_reserved"},
      {u"Nul.txt", u"canonical_name_reserved"},
      {u"com7", u"canonical_name_reserved"},
      {u"clock$", u"canonical_name_reserved"},
      {u"LPT3.mxl", u"canonical_name_reserved"},
      {u"ā", u"canonical_name_not_cp1251"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(std::string(item.name.begin(), item.name.end()));
    if (item.code.empty()) {
      EXPECT_EQ(canonical_basename(item.name), item.name);
    } else {
      EXPECT_EQ(materializer_code_of([&] { canonical_basename(item.name); }), item.code);
    }
  }
  EXPECT_EQ(materializer_failure_of([] { canonical_basename(u"con"); }).second,
            u"Logical name resolves to a reserved Windows device.");
  EXPECT_EQ(materializer_failure_of([] { canonical_basename(u"a|b"); }).second,
            u"Logical name is not a safe exact Windows basename.");
}

TEST(CanonicalNames, ObjectNamesAreRewrittenThenChecked) {
  EXPECT_EQ(canonical_object_name(u"Прайс-лист"), u"Прайс_лист");
  EXPECT_EQ(canonical_object_name(u"Прайс лист"), u"Прайс_лист");
  EXPECT_EQ(canonical_object_name(u"Итоги.2024"), u"Итоги_2024");
  EXPECT_EQ(canonical_object_name(u"Ёжик_ЇЄ"), u"Ёжик_ЇЄ");
  EXPECT_EQ(materializer_failure_of([] { canonical_object_name(u"CON"); }),
            std::make_pair(std::u16string(u"canonical_name_reserved"),
                           std::u16string(u"Invalid canonical name: CON")));
  EXPECT_EQ(materializer_code_of([] { canonical_object_name(u""); }), u"canonical_name_unsafe");
  EXPECT_EQ(materializer_code_of([] { canonical_object_name(u"日"); }),
            u"canonical_name_not_cp1251");
}

TEST(CanonicalNames, KindFoldersAndCaseKeys) {
  EXPECT_EQ(object_kind_folder(u"catalog"), u"Справочники");
  EXPECT_EQ(object_kind_folder(u"document"), u"Документы");
  EXPECT_EQ(object_kind_folder(u"journal"), u"ЖурналыДокументов");
  EXPECT_EQ(object_kind_folder(u"report"), u"Отчеты");
  EXPECT_EQ(object_kind_folder(u"processing"), u"Обработки");
  EXPECT_EQ(object_kind_folder(u"Catalog"), u"");
  EXPECT_EQ(object_kind_folder(u"enumeration"), u"");

  EXPECT_EQ(canonical_case_key(u"Касса"), canonical_case_key(u"КАССА"));
  EXPECT_EQ(canonical_case_key(u"ёлка"), canonical_case_key(u"ЁЛКА"));
  EXPECT_NE(canonical_case_key(u"е"), canonical_case_key(u"ё"));
  EXPECT_EQ(canonical_case_key(u""), u"");
  // Every letter of the code page keeps one key for both its cases.
  EXPECT_EQ(canonical_case_key(u"ђѓљњќћџўјґєїіѕ"), canonical_case_key(u"ЂЃЉЊЌЋЏЎЈҐЄЇІЅ"));
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
