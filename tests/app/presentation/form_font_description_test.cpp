// What a user sees when nothing was saved: the default font of a form.
#include "app/presentation/form_font_description.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(RecordDefaults, FormFontIsNormalWeightAndOtherwiseEmpty) {
  const FormFontDescription f;
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.height + f.width + f.escapement + f.orientation, 0);
  EXPECT_EQ(f.italic + f.underline + f.strike_out + f.char_set, 0);
  EXPECT_TRUE(f.face_name.empty());
}

}  // namespace
}  // namespace pelmora77
