#include "tabledoc/moxel_style.h"

#include <gtest/gtest.h>

#include "tests/tabledoc/moxel_edit_fixtures.h"

namespace pelmora77::moxel {
namespace {

using namespace moxel::testing;

MoxelBinaryCell patch(uint32_t mask) {
  MoxelBinaryCell cell;
  cell.mask = mask;
  return cell;
}

TEST(MoxelStyle, StyleAndTextChecks) {
  const struct {
    const char* name;
    MoxelBinaryCell patch;
    const char* code;
  } cases[] = {
      {"colour 55",
       [] {
         auto p = patch(kMaskTextColour);
         p.text_colour = 55;
         return p;
       }(),
       "ok"},
      {"colour 56",
       [] {
         auto p = patch(kMaskBorderColour);
         p.border_colour = 56;
         return p;
       }(),
       "moxel-style-invalid"},
      {"pattern 26",
       [] {
         auto p = patch(kMaskPattern);
         p.pattern = 26;
         return p;
       }(),
       "moxel-style-invalid"},
      {"unchecked bit",
       [] {
         auto p = patch(0);
         p.pattern = 26;
         return p;
       }(),
       "ok"},
      {"alignment 4",
       [] {
         auto p = patch(kMaskHorizontalAlignment);
         p.horizontal_alignment = 4;
         return p;
       }(),
       "moxel-style-invalid"},
      {"vertical 3",
       [] {
         auto p = patch(kMaskVerticalAlignment);
         p.vertical_alignment = 3;
         return p;
       }(),
       "moxel-style-invalid"},
      {"control 6",
       [] {
         auto p = patch(kMaskControl);
         p.control = 6;
         return p;
       }(),
       "moxel-style-invalid"},
      {"empty font", patch(kMaskFontFace), "moxel-style-invalid"},
      {"foreign font",
       [] {
         auto p = patch(kMaskFontFace);
         p.font_name = u"宋体";
         return p;
       }(),
       "moxel-text-invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(validate_style(c.patch).code, c.code) << c.name;
  EXPECT_TRUE(validate_text(u"").ok);
  EXPECT_EQ(validate_text(std::u16string(1, u'\0')).code, "moxel-text-invalid");
  EXPECT_EQ(validate_text(std::u16string(kMaxTextBytes + 1, u'a')).code, "moxel-text-invalid");
}

TEST(MoxelStyle, RowsGetFormatsCellsStayAlone) {
  auto d = grid(8, 2);
  d.cells = {text_cell(4, 0, u"x")};
  auto bold = patch(kMaskWeight);
  bold.weight = 7;
  ASSERT_TRUE(apply_style(make_document_view(d), 3, 0, 5, 1, bold, 0, 1).ok);
  ASSERT_EQ(d.row_formats.size(), 3u);
  EXPECT_EQ(d.row_formats[2].row, 5u);
  EXPECT_EQ(d.row_formats[2].weight, 7);
  EXPECT_EQ(d.cells[0].weight, 4);
  EXPECT_EQ(d.cells.size(), 1u);
}

TEST(MoxelStyle, RectangleClearsAndMaterializes) {
  auto d = grid(3, 3);
  auto red = text_cell(1, 1, u"x");
  red.mask |= kMaskTextColour;
  red.text_colour = 2;
  d.cells = {red};
  ASSERT_TRUE(apply_style(make_document_view(d), 0, 0, 2, 2, patch(0), kMaskTextColour, 0).ok);
  EXPECT_EQ(d.cells.size(), 1u);  // a clear-only patch creates no cells
  EXPECT_EQ(d.cells[0].mask, kMaskText);
  auto blue = patch(kMaskBackgroundColour);
  blue.background_colour = 4;
  ASSERT_TRUE(apply_style(make_document_view(d), 1, 0, 2, 1, blue, 0, 0).ok);
  ASSERT_EQ(d.cells.size(), 4u);
  EXPECT_EQ(d.cells[1].row, 1u);
  EXPECT_EQ(d.cells[1].column, 0u);
  for (const auto& cell : d.cells) EXPECT_EQ(cell.background_colour, 4);

  auto big = grid(1001, 1000);
  big.cells = {text_cell(5, 5, u"stays")};
  EXPECT_EQ(apply_style(make_document_view(big), 0, 0, 1000, 999, blue, 0, 0).code,
            "moxel-style-materialization-limit");
  EXPECT_EQ(big.cells[0].mask, kMaskText);  // nothing was touched before the refusal
  EXPECT_TRUE(apply_style(make_document_view(big), 0, 0, 1000, 999, patch(0), 0x4000, 0).ok);
  EXPECT_EQ(apply_style(make_document_view(big), 0, 0, 1000, 999, patch(0), 0x800, 0).code,
            "moxel-style-range-invalid");
  EXPECT_EQ(apply_style(make_document_view(big), 0, 0, 1001, 0, blue, 0, 0).code,
            "moxel-style-range-invalid");
  ASSERT_TRUE(apply_style(make_document_view(big), 0, 0, 0, 0, blue, 0, 3).ok);
  EXPECT_EQ(big.table_format.background_colour, 4);
}

TEST(MoxelStyle, Orientation) {
  MoxelBinaryCell cell;
  for (const int32_t degrees : {360, -360, -90, 0}) {
    ASSERT_TRUE(set_text_orientation(cell, degrees).ok) << degrees;
    EXPECT_EQ(text_orientation(cell), degrees);
  }
  EXPECT_EQ(set_text_orientation(cell, 361).code, "moxel-text-orientation-invalid");
  EXPECT_EQ(set_text_orientation(cell, -361).code, "moxel-text-orientation-invalid");
  EXPECT_EQ(cell.has_stored_format, 1);
}

std::vector<uint8_t> record_v6(uint32_t mask, std::vector<uint8_t> payload = {}) {
  std::vector<uint8_t> bytes(30, 0);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(mask >> (8 * i));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

TEST(MoxelStyle, UpgradeConvertsHeaderAndFooter) {
  auto d = grid(1, 1);
  d.version = 6;
  auto bytes = record_v6(kMaskText, {2, 'h', 'i'});
  const auto footer = record_v6(0);
  bytes.insert(bytes.end(), footer.begin(), footer.end());
  d.header_footer_bytes = bytes;
  ASSERT_TRUE(upgrade_document_version(d).ok);
  EXPECT_EQ(d.version, 7);
  ASSERT_EQ(d.header_footer_bytes.size(), bytes.size() + 4);
  EXPECT_EQ(d.header_footer_bytes[30], 0);
  EXPECT_EQ(d.header_footer_bytes[32], 2);
  EXPECT_EQ(d.header_footer_bytes[33], 'h');

  auto fresh = grid(1, 1);
  fresh.version = 0;
  fresh.header_footer_bytes = {1, 2, 3};
  ASSERT_TRUE(upgrade_document_version(fresh).ok);
  EXPECT_EQ(fresh.header_footer_bytes, (std::vector<uint8_t>{1, 2, 3}));

  const struct {
    std::vector<uint8_t> bytes;
    const char* code;
  } bad[] = {{record_v6(0), "moxel-header-footer-invalid"},
             {[] {
                auto b = record_v6(0);
                auto f = record_v6(0);
                b.insert(b.end(), f.begin(), f.end());
                b.push_back(9);
                return b;
              }(),
              "moxel-header-footer-trailing-data"},
             {record_v6(kMaskText, {5, 'a'}), "moxel-header-footer-invalid"}};
  for (const auto& c : bad) {
    auto doc = grid(1, 1);
    doc.version = 6;
    doc.header_footer_bytes = c.bytes;
    EXPECT_EQ(upgrade_document_version(doc).code, c.code);
    EXPECT_EQ(doc.version, 6);
    EXPECT_EQ(doc.header_footer_bytes, c.bytes);
  }
  auto odd = grid(1, 1);
  odd.version = 5;
  EXPECT_EQ(upgrade_document_version(odd).code, "moxel-version-unsupported");
  std::vector<uint8_t> some = {1};
  EXPECT_EQ(convert_header_footer(some, 7, 6).code, "moxel-version-transition-unsupported");
}

}  // namespace
}  // namespace pelmora77::moxel
