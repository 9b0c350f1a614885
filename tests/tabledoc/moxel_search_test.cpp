#include "tabledoc/moxel_search.h"

#include <gtest/gtest.h>

#include "tests/tabledoc/moxel_edit_fixtures.h"

namespace pelmora77::moxel {
namespace {

using namespace moxel::testing;

MoxelSearchSpec spec_for(std::u16string pattern) {
  MoxelSearchSpec spec;
  spec.pattern = std::move(pattern);
  spec.bottom = 9;
  spec.right = 9;
  return spec;
}

MoxelSearchHit cursor_at(uint32_t row, uint32_t column, uint32_t stamp = 1) {
  MoxelSearchHit hit;
  hit.found = true;
  hit.active = true;
  hit.row = row;
  hit.column = column;
  hit.stamp[0] = stamp;
  return hit;
}

TEST(MoxelSearch, OrderAndCursor) {
  auto d = grid(10, 10);
  d.cells = {text_cell(0, 6, u"x"), text_cell(2, 5, u"x"), text_cell(2, 7, u"x"),
             text_cell(3, 0, u"x"), text_cell(3, 5, u"x")};
  const auto view = make_document_view(d);
  const uint32_t stamp[2] = {1, 0};
  auto spec = spec_for(u"x");
  auto hit = find_cell(view, spec, stamp, cursor_at(2, 5));
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.row, 2u);
  EXPECT_EQ(hit.column, 7u);
  spec.rows_first = false;
  hit = find_cell(view, spec, stamp, cursor_at(2, 5));
  EXPECT_EQ(hit.row, 3u);
  EXPECT_EQ(hit.column, 5u);
  spec.forward = false;
  hit = find_cell(view, spec, stamp, {});
  EXPECT_EQ(hit.row, 2u);  // the largest (column, row) key
  EXPECT_EQ(hit.column, 7u);
  EXPECT_EQ(find_cell(view, spec, stamp, cursor_at(2, 5, 2)).status.code,
            "moxel-search-cursor-stale");
  spec.pattern.clear();
  EXPECT_EQ(find_cell(view, spec, stamp, {}).status.code, "moxel-search-invalid");
  spec = spec_for(u"y");
  EXPECT_FALSE(find_cell(view, spec, stamp, {}).found);
  spec.bottom = 10;
  EXPECT_EQ(find_cell(view, spec, stamp, {}).status.code, "moxel-search-invalid");
}

TEST(MoxelSearch, TargetsSeparateKinds) {
  auto d = grid(3, 3);
  auto number = text_cell(0, 0, u"sum");
  number.attachment = std::make_shared<MoxelNumberAttachment>();
  auto expression = text_cell(0, 1, u"sum");
  expression.content_kind = 1;
  auto plain = text_cell(0, 2, u"sum");
  plain.details = u"sum";
  d.cells = {number, expression, plain};
  const auto view = make_document_view(d);
  const uint32_t stamp[2] = {};
  const uint32_t columns[] = {2, 1, 2};
  for (uint32_t target = 0; target < 3; ++target) {
    auto spec = spec_for(u"sum");
    spec.bottom = 2;
    spec.right = 2;
    spec.target = target;
    const auto hit = find_cell(view, spec, stamp, {});
    ASSERT_TRUE(hit.found) << target;
    EXPECT_EQ(hit.column, columns[target]) << target;
  }
}

TEST(MoxelSearch, Replacement) {
  const struct {
    std::u16string text, pattern, replacement;
    bool ignore_case, whole;
    std::u16string result;
    uint32_t changed, replacements;
  } cases[] = {
      {u"aaaa", u"aa", u"a", false, false, u"aa", 1, 2},
      {u"Итог и ИТОГ", u"итог", u"Всего", true, false, u"Всего и Всего", 1, 2},
      {u"same", u"same", u"same", false, true, u"same", 0, 0},
      {u"abc", u"b", u"b", false, false, u"abc", 0, 0},
      {u"abc", u"ABC", u"x", true, true, u"x", 1, 1},
  };
  for (const auto& c : cases) {
    auto d = grid(1, 1);
    d.cells = {text_cell(0, 0, c.text)};
    auto spec = spec_for(c.pattern);
    spec.bottom = 0;
    spec.right = 0;
    spec.ignore_case = c.ignore_case;
    spec.whole_text = c.whole;
    const auto outcome = replace_text(make_document_view(d), spec, c.replacement);
    ASSERT_TRUE(outcome.status.ok) << outcome.status.code;
    EXPECT_EQ(d.cells[0].text, c.result);
    EXPECT_EQ(outcome.changed_cells, c.changed);
    EXPECT_EQ(outcome.replacements, c.replacements);
  }
}

TEST(MoxelSearch, InvalidResultsChangeNothing) {
  auto d = grid(2, 1);
  d.cells = {text_cell(0, 0, u"ab"), text_cell(1, 0, std::u16string(10, u'a'))};
  auto spec = spec_for(u"a");
  spec.bottom = 1;
  spec.right = 0;
  EXPECT_EQ(replace_text(make_document_view(d), spec, u"宋").status.code, "moxel-text-invalid");
  // The second cell would grow past the text ceiling.
  const std::u16string huge(kMaxTextBytes / 8, u'b');
  EXPECT_EQ(replace_text(make_document_view(d), spec, huge).status.code, "moxel-text-invalid");
  EXPECT_EQ(d.cells[0].text, u"ab");
}

}  // namespace
}  // namespace pelmora77::moxel
