#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/materializer/pictures/picture_validation.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/metadata/materializer/userdef_stream_builder.h"

namespace pelmora77::configuration_materializer {
namespace {

using test::UserDefStream;
using test_probe::materializer_failure_of;
using Bytes = std::vector<uint8_t>;

// One 16 x 16 32-bit icon image: its info header (height counts the mask too), colours, mask.
Bytes icon_image() {
  UserDefStream image;
  image.u32(40)
      .u32(16)
      .u32(32)
      .u16(1)
      .u16(32)
      .u32(0)
      .u32(16 * 16 * 4 + 16 * 4)
      .u32(0)
      .u32(0)
      .u32(0)
      .u32(0);
  Bytes bytes = image;
  bytes.resize(40 + 16 * 16 * 4 + 16 * 4, 0);
  return bytes;
}

// An icon file whose directory entries give (size, offset) pairs; images are appended as given.
Bytes icon_file(const std::vector<std::pair<uint32_t, uint32_t>>& spans, const Bytes& body) {
  UserDefStream file;
  file.u16(0).u16(1).u16(static_cast<uint16_t>(spans.size()));
  for (const auto& [size, offset] : spans) {
    file.u8(16).u8(16).u8(0).u8(0).u16(1).u16(32).u32(size).u32(offset);
  }
  return file.raw(body);
}

Bytes single_icon() {
  const Bytes image = icon_image();
  return icon_file({{static_cast<uint32_t>(image.size()), 22}}, image);
}

// A placeable metafile: its 22-byte header, the metafile header and the end record.
Bytes placeable_metafile(uint32_t declared_words) {
  UserDefStream file;
  file.u8(0xD7)
      .u8(0xCD)
      .u8(0xC6)
      .u8(0x9A)
      .u16(0)
      .u16(0)
      .u16(0)
      .u16(100)
      .u16(100)
      .u16(1440)
      .u32(0)
      .u16(0);
  file.u16(1).u16(9).u16(0x300).u32(declared_words).u16(0).u32(3).u16(0);
  file.u32(3).u16(0);
  return file;
}

// An enhanced metafile: its header record and the end record.
Bytes enhanced_metafile(uint32_t declared_size) {
  UserDefStream file;
  file.u32(1).u32(88).u32(0).u32(0).u32(10).u32(10).u32(0).u32(0).u32(100).u32(100);
  file.u8(0x20).u8('E').u8('M').u8('F').u32(0x10000).u32(declared_size).u32(2).u16(1).u16(0);
  file.u32(0).u32(0).u32(0).u32(1024).u32(768).u32(320).u32(240);
  file.u32(14).u32(20).u32(0).u32(16).u32(20);
  return file;
}

TEST(PictureValidation, SignaturesChooseTheExtension) {
  Bytes emf(44, 0);
  emf[40] = 0x20;
  emf[41] = 'E';
  emf[42] = 'M';
  emf[43] = 'F';
  const struct {
    Bytes bytes;
    std::u16string extension;
  } cases[] = {
      {{'B', 'M'}, u".bmp"}, {{0, 0, 1, 0}, u".ico"},  {{0xD7, 0xCD, 0xC6, 0x9A}, u".wmf"},
      {emf, u".emf"},        {{40, 0, 0, 0}, u".dib"}, {{124, 0, 0, 0, 9}, u".dib"},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_picture_signature(c.bytes), c.extension);
  for (const Bytes& unknown :
       {Bytes{}, Bytes{'B'}, Bytes{'G', 'I', 'F', '8'}, Bytes{41, 0, 0, 0}}) {
    EXPECT_EQ(materializer_failure_of([&] { classify_picture_signature(unknown); }),
              std::make_pair(std::u16string(u"image_variant_unsupported"),
                             std::u16string(u"Decoded picture has an unsupported signature.")));
  }
}

TEST(PictureValidation, SoundPicturesOfEveryKindPass) {
  const Bytes bitmap = test::small_bitmap_file(3, 2);
  const Bytes metafile = placeable_metafile(12);
  const Bytes enhanced = enhanced_metafile(108);
  ASSERT_EQ(metafile.size(), 46u);
  ASSERT_EQ(enhanced.size(), 108u);
  EXPECT_EQ(materializer_failure_of([&] { validate_picture(bitmap, u".bmp"); }).first,
            u"no failure");
  EXPECT_EQ(materializer_failure_of([&] { validate_picture(single_icon(), u".ico"); }).first,
            u"no failure");
  EXPECT_EQ(materializer_failure_of([&] { validate_picture(metafile, u".wmf"); }).first,
            u"no failure");
  EXPECT_EQ(materializer_failure_of([&] { validate_picture(enhanced, u".emf"); }).first,
            u"no failure");
}

TEST(PictureValidation, PicturesPastTheirLimitsAreRefusedWithTheirWord) {
  const Bytes image = icon_image();
  const auto image_size = static_cast<uint32_t>(image.size());
  Bytes two_images = image;
  two_images.insert(two_images.end(), image.begin(), image.end());
  Bytes spare = image;
  spare.insert(spare.end(), {0, 0, 0});
  Bytes long_bitmap = test::small_bitmap_file(3, 2);
  long_bitmap.push_back(0);
  Bytes huge_bitmap = test::small_bitmap_file(3, 2);
  huge_bitmap[18] = 0x01;  // width 0x01000001 columns, past the limit
  huge_bitmap[21] = 0x01;
  const struct {
    const char* what;
    Bytes bytes;
    std::u16string extension;
    std::u16string word;
  } cases[] = {
      {"bitmap longer than its headers say", long_bitmap, u".bmp", u"bitmap_span_invalid"},
      {"bitmap wider than the limit", huge_bitmap, u".bmp", u"bitmap_geometry_unsupported"},
      {"icon without images", icon_file({}, {}), u".ico", u"ico_directory_invalid"},
      {"icon directory cut short", Bytes{0, 0, 1, 0, 2, 0, 0}, u".ico", u"ico_directory_invalid"},
      {"icon header cut short", Bytes{0, 0, 1, 0}, u".ico", u"image_truncated"},
      {"icon images overlapping",
       icon_file({{image_size, 38}, {image_size, 38 + image_size - 1}}, two_images), u".ico",
       u"ico_span_invalid"},
      {"icon image past the end", icon_file({{image_size + 1, 22}}, image), u".ico",
       u"ico_span_invalid"},
      {"icon with three spare bytes", icon_file({{image_size, 22}}, spare), u".ico",
       u"ico_tail_invalid"},
      {"icon image that is no image", icon_file({{64, 22}}, Bytes(64, 0)), u".ico",
       u"ico_decoder_rejected"},
      {"metafile one word short", placeable_metafile(11), u".wmf", u"wmf_span_invalid"},
      {"metafile too small", Bytes(39, 0), u".wmf", u"wmf_span_invalid"},
      {"enhanced metafile of another size", enhanced_metafile(112), u".emf", u"emf_span_invalid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(materializer_failure_of([&] { validate_picture(c.bytes, c.extension); }),
              std::make_pair(std::u16string(u"image_schema_invalid"), c.word))
        << c.what;
  }
  EXPECT_EQ(materializer_failure_of([] {
              validate_picture(Bytes{40, 0, 0, 0}, u".dib");
            }),
            std::make_pair(std::u16string(u"image_variant_unsupported"),
                           std::u16string(u"Unsupported decoded image schema: .dib")));
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
