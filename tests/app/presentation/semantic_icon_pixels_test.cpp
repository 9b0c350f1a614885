#include "app/presentation/semantic_icon_pixels.h"

#include <gtest/gtest.h>

namespace pelmora77::presentation {
namespace {

TEST(SemanticIconPixels, DescriptorRulesAndStoredValues) {
  struct Case {
    uint32_t first, second;
    uint8_t left, right;
  };
  for (const Case& c : {Case{2, 4, 2, 4}, Case{0, 4, 7, 4}, Case{3, 0, 3, 3}, Case{0, 0, 7, 7}}) {
    const SemanticIconDescriptor d = make_semantic_icon_descriptor(c.first, c.second);
    EXPECT_EQ(d.left, c.left) << c.first << "," << c.second;
    EXPECT_EQ(d.right, c.right) << c.first << "," << c.second;
    EXPECT_EQ(decode_semantic_icon_descriptor(encode_semantic_icon_descriptor(d)), d);
  }
  // Values stored by someone else that are no descriptor.
  for (uintptr_t stored : {uintptr_t{0}, uintptr_t{0x0004}, uintptr_t{0x0200}, uintptr_t{0x0208},
                           uintptr_t{0x0800 + 1}, uintptr_t{0x10204}}) {
    EXPECT_FALSE(decode_semantic_icon_descriptor(stored).has_value()) << stored;
  }
  EXPECT_FALSE(semantic_icon_argument(0x0204).has_value()) << "third byte 0: not given";
  EXPECT_EQ(semantic_icon_argument(make_semantic_icon_argument(2, 4)),
            (SemanticIconDescriptor{2, 4}));
  EXPECT_EQ(semantic_icon_colour(1), 0x36FF91u);
  EXPECT_EQ(semantic_icon_colour(6), 0xFF994Bu);
  EXPECT_EQ(semantic_icon_colour(9), semantic_icon_colour(7));
}

// A 4x3 image: a light pixel in the middle row grows into warm neighbours but never onto the
// border; light border pixels are recoloured themselves; each half takes its own colour.
TEST(SemanticIconPixels, RecoloursTheLightGlyphByHalves) {
  constexpr uint32_t dark_warm = 0x80402010;  // alpha 0x80, red 0x40 >= 8, R+G >= B
  constexpr uint32_t cold = 0xFF0000FF;       // pure blue: R+G < B
  constexpr uint32_t light = 0xFFC0C0C0;
  std::vector<uint32_t> pixels = {
      dark_warm, dark_warm, dark_warm, light,  //
      dark_warm, light,     dark_warm, cold,   //
      dark_warm, dark_warm, dark_warm, dark_warm,
  };
  recolour_semantic_icon(pixels, 4, 3, SemanticIconDescriptor{2, 4});
  const uint32_t left = semantic_icon_colour(2);
  const uint32_t right = semantic_icon_colour(4);
  EXPECT_EQ(pixels[0], dark_warm) << "border pixels are not grown into";
  EXPECT_EQ(pixels[3], 0xFF000000u | right) << "a light border pixel is recoloured";
  EXPECT_EQ(pixels[5], 0xFF000000u | left);
  EXPECT_EQ(pixels[6], 0x80000000u | right) << "grown into, alpha kept";
  EXPECT_EQ(pixels[7], cold);
  EXPECT_EQ(pixels[8], dark_warm);
}

}  // namespace
}  // namespace pelmora77::presentation
