#include "tabledoc/moxel_layout_stream.h"

#include <gtest/gtest.h>

#include "tabledoc/moxel_reader.h"
#include "tests/support/moxel_writer.h"

namespace pelmora77::moxel {
namespace {

TEST(MoxelLayoutStream, PlaceholderIsOneEmptyCell) {
  const auto result = read_binary(test::moxel_layout_stream(0));
  ASSERT_TRUE(result.status.ok);
  EXPECT_EQ(result.document.version, 7);
  EXPECT_EQ(result.document.row_count, 1u);
  EXPECT_EQ(result.document.column_count, 1u);
  EXPECT_TRUE(result.document.cells.empty());
  EXPECT_TRUE(result.document.sections.empty());
  EXPECT_EQ(read_binary(test::moxel_layout_stream(0, "x")).status.code,
            "trial-layout-kind-invalid");
  EXPECT_EQ(read_binary(test::moxel_layout_stream(1, "x")).status.code,
            "trial-layout-kind-invalid");
}

TEST(MoxelLayoutStream, SampleLayoutHasThreeSections) {
  const auto result = read_binary(test::moxel_layout_stream(1));
  ASSERT_TRUE(result.status.ok);
  const auto& d = result.document;
  EXPECT_EQ(d.row_count, 6u);
  EXPECT_EQ(d.column_count, 2u);
  ASSERT_EQ(d.cells.size(), 10u);
  EXPECT_EQ(d.cells[1].details, u"?((Дата1=0)И(Дата2=0),\"\",ПериодСтр(Дата1,Дата2))");
  EXPECT_EQ(d.cells[3].text, u"Курс НБ");
  EXPECT_EQ(d.cells[3].mask, 0u);
  ASSERT_EQ(d.sections.size(), 3u);
  EXPECT_EQ(d.sections[2].name, u"Подвал");
  EXPECT_EQ(d.sections[2].first, 4u);
  EXPECT_EQ(d.sections[2].last, 5u);
}

TEST(MoxelLayoutStream, ModuleTextGivesOneRowPerOutputSection) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"Т.ВывестиСекцию(\"Шапка|Колонка\"); Т.ВывестиСекцию(\"Строка\"); "
       u"Т.ВывестиСекцию(\"Шапка\");",
       {u"Шапка", u"Строка"}},
      {u"Сообщить(1);", {u"Основная"}},
      {u"T.AttachSection(\"B\"); T.PutSection(\"A\"); Т.ПрисоединитьСекцию(\"C\")",
       {u"C", u"A", u"B"}},
      {u"ВывестиСекцию(\"\"); ВывестиСекцию(\"" + std::u16string(256, u'x') + u"\")",
       {u"Основная"}},
      {u"ВывестиСекцию(\"" + std::u16string(255, u'x') + u"\")", {std::u16string(255, u'x')}},
      {u"ВывестиСекцию(\"открыта", {u"Основная"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(collect_output_section_names(c.text), c.names);
  }
  const auto result = read_binary(test::moxel_layout_stream(2, test::cp1251(cases[0].text)));
  ASSERT_TRUE(result.status.ok);
  ASSERT_EQ(result.document.row_count, 2u);
  EXPECT_EQ(result.document.column_count, 1u);
  EXPECT_EQ(result.document.cells[1].text, u"Строка");
  EXPECT_EQ(result.document.sections[1].name, u"Строка");
  EXPECT_EQ(result.document.sections[1].first, 1u);
  EXPECT_TRUE(read_binary(test::moxel_layout_stream(2)).status.ok);
}

}  // namespace
}  // namespace pelmora77::moxel
