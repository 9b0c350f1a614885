// The header check handed to the metadata library: an image answers only for the text it was
// compiled from, in every version the decoder reads, and a damaged header answers no.
#include "language/ir/ir_header_check.h"

#include <gtest/gtest.h>

#include "language/ir/module_compiler.h"

namespace pelmora77::module_ir {
namespace {

std::vector<uint8_t> header_check_image(const std::string& text) {
  std::string image;
  std::string error;
  EXPECT_TRUE(compile_module_text(text, image, error)) << error;
  return std::vector<uint8_t>(image.begin(), image.end());
}

TEST(IrHeaderCheck, AnswersOnlyForTheTextTheImageCameFrom) {
  const std::string plain = "Процедура П()\nКонецПроцедуры\n";
  const std::string remainder = "Функция Ф(А)\nВозврат А % 2;\nКонецФункции\n";  // version 9
  const std::vector<uint8_t> plain_image = header_check_image(plain);
  std::vector<uint8_t> future = plain_image;
  future[8] = 10;  // the version field
  const struct {
    const char* name;
    std::vector<uint8_t> image;
    std::string text;
    bool matches;
  } cases[] = {
      {"same text", plain_image, plain, true},
      {"highest version", header_check_image(remainder), remainder, true},
      {"one byte more of text", plain_image, plain + " ", false},
      {"same length, other text", plain_image, "процедура П()\nКонецПроцедуры\n", false},
      {"empty image", {}, plain, false},
      {"header cut short", std::vector<uint8_t>(plain_image.begin(), plain_image.begin() + 40),
       plain, false},
      {"unknown version", future, plain, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ir_header_matches_text(c.image, c.text), c.matches) << c.name;
}

}  // namespace
}  // namespace pelmora77::module_ir
