// Text labels for the base-opening view: the bitmap's size follows the width, the background
// stays transparent, the text is drawn, and an absent font or brush draws nothing.
#include "app/startup/win32/text_label.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/presentation/win32/presentation_helpers.h"

namespace pelmora77 {
namespace {

namespace G = Gdiplus;

int opaque_pixels(G::Bitmap& bitmap) {
  int count = 0;
  for (UINT y = 0; y < bitmap.GetHeight(); ++y) {
    for (UINT x = 0; x < bitmap.GetWidth(); ++x) {
      G::Color colour;
      bitmap.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &colour);
      if (colour.GetAlpha() != 0) ++count;
    }
  }
  return count;
}

TEST(TextLabel, SizeTransparencyAndText) {
  ASSERT_NE(presentation::ensure_gdiplus(), 0u);
  // The first installed of the families the splash uses as well.
  std::unique_ptr<G::FontFamily> family;
  for (const wchar_t* name :
       {L"Segoe UI", L"Tahoma", L"Arial", L"Liberation Sans", L"DejaVu Sans"}) {
    family = std::make_unique<G::FontFamily>(name);
    if (family->IsAvailable()) break;
  }
  ASSERT_TRUE(family->IsAvailable()) << "no sans-serif family is installed";
  G::Font font(family.get(), 11.0f, G::FontStyleRegular, G::UnitPixel);
  ASSERT_EQ(font.GetLastStatus(), G::Ok);
  G::SolidBrush brush(G::Color(255, 30, 60, 90));
  G::StringFormat format;

  auto label = render_text_label(&font, &format, &brush, L"Склад", 40.3f);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetWidth(), 45u) << "ceil(width) + 4";
  EXPECT_EQ(label->GetHeight(), 16u);
  EXPECT_GT(opaque_pixels(*label), 0) << "the text is drawn";
  G::Color corner;
  label->GetPixel(44, 15, &corner);
  EXPECT_EQ(corner.GetAlpha(), 0) << "cleared to transparent";

  struct Case {
    const G::Font* font;
    const G::StringFormat* format;
    const G::Brush* brush;
    bool drawn;
  };
  const Case cases[] = {{nullptr, &format, &brush, false},
                        {&font, &format, nullptr, false},
                        {&font, nullptr, &brush, true}};
  for (const Case& c : cases) {
    auto other = render_text_label(c.font, c.format, c.brush, L"Склад", 40.0f);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetWidth(), 44u);
    EXPECT_EQ(opaque_pixels(*other) > 0, c.drawn);
  }
}

}  // namespace
}  // namespace pelmora77
