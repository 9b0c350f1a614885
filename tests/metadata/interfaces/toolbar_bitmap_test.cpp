#include "metadata/interfaces/toolbar_bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/failure.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::interface_layout {
namespace {

// The header fields of a BMP built for a case; the defaults are a 16 x 16 24-bit image.
struct BmpShape {
  int32_t width = 16;
  int32_t height = 16;
  uint16_t planes = 1;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t info_size = 40;
  uint32_t colours_used = 0;
  int64_t data_offset = -1;  // -1: right after the headers, palette and masks
  uint32_t image_size = 0;
  int64_t pixel_bytes = -1;   // -1: exactly what the geometry needs
  size_t tail = 0;            // extra bytes after the image
  bool headers_only = false;  // only the 54 header bytes, whatever the fields say
};

void put_u16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  put_u16(bytes, at, value & 0xFFFF);
  put_u16(bytes, at + 2, value >> 16);
}

uint64_t pixel_size_of(const BmpShape& shape) {
  if (shape.width <= 0) return 0;
  const uint64_t rows = shape.height < 0 ? -int64_t{shape.height} : shape.height;
  return ((uint64_t{shape.bits} * static_cast<uint64_t>(shape.width) + 31) / 32) * 4 * rows;
}

// Written by hand, field by field, so that the check is compared with the format and not with a
// writer of the same program.
std::vector<uint8_t> make_bmp(const BmpShape& shape) {
  uint64_t palette = shape.colours_used;
  if (shape.bits <= 8 && palette == 0) palette = uint64_t{1} << shape.bits;
  uint64_t offset = 14 + shape.info_size + 4 * palette;
  if (shape.compression == 3 && shape.info_size == 40) offset += 12;
  if (shape.data_offset >= 0) offset = static_cast<uint64_t>(shape.data_offset);
  const uint64_t pixels =
      shape.pixel_bytes >= 0 ? static_cast<uint64_t>(shape.pixel_bytes) : pixel_size_of(shape);
  std::vector<uint8_t> bytes(shape.headers_only ? 54 : offset + pixels + shape.tail, 0x5A);
  if (bytes.size() < 54) bytes.resize(54, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put_u32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  put_u32(bytes, 6, 0);
  put_u32(bytes, 10, static_cast<uint32_t>(offset));
  put_u32(bytes, 14, shape.info_size);
  put_u32(bytes, 18, static_cast<uint32_t>(shape.width));
  put_u32(bytes, 22, static_cast<uint32_t>(shape.height));
  put_u16(bytes, 26, shape.planes);
  put_u16(bytes, 28, shape.bits);
  put_u32(bytes, 30, shape.compression);
  put_u32(bytes, 34, shape.image_size);
  put_u32(bytes, 38, 2835);
  put_u32(bytes, 42, 2835);
  put_u32(bytes, 46, shape.colours_used);
  put_u32(bytes, 50, 0);
  return bytes;
}

// The geometry as "length width height", or the code of the failure.
std::string check(const std::vector<uint8_t>& bytes, uint32_t offset, bool exact, uint32_t slots) {
  try {
    const BitmapGeometry geometry = decode_toolbar_bitmap(bytes, offset, exact, slots);
    return std::to_string(geometry.byte_length) + " " + std::to_string(geometry.width) + " " +
           std::to_string(geometry.height);
  } catch (const Failure& failure) {
    return failure.code();
  }
}

struct BitmapCase {
  const char* name;
  BmpShape shape;
  bool exact;
  uint32_t slots;
  std::string expected;
};

TEST(ToolbarBitmap, AcceptsAtlasesAndRefusesEachBrokenRuleWithItsCode) {
  const BitmapCase cases[] = {
      {"one 24-bit slot, exact", {}, true, 1, "822 16 16"},
      {"one byte past the image, exact", {.tail = 1}, true, 1, "bitmap_span_invalid"},
      {"one byte past the image, not exact", {.tail = 1}, false, 1, "822 16 16"},
      {"32 x 15 holds two slots", {.width = 32, .height = 15}, true, 2, "1494 32 15"},
      {"32 x 15 lacks a third slot",
       {.width = 32, .height = 15},
       true,
       3,
       "bitmap_atlas_slots_invalid"},
      {"14 rows are too few for any slot",
       {.width = 32, .height = 14},
       true,
       1,
       "bitmap_atlas_slots_invalid"},
      {"14 rows pass without slots", {.width = 32, .height = 14}, true, 0, "1398 32 14"},
      {"top-down rows count as positive", {.height = -16}, true, 1, "822 16 16"},
      {"8-bit full palette", {.bits = 8}, true, 1, std::to_string(54 + 1024 + 256) + " 16 16"},
      {"8-bit palette one entry short",
       {.bits = 8, .data_offset = 54 + 1020},
       false,
       1,
       "bitmap_span_invalid"},
      {"8-bit with 16 colours used",
       {.bits = 8, .colours_used = 16},
       true,
       1,
       std::to_string(54 + 64 + 256) + " 16 16"},
      {"8-bit with 300 colours used",
       {.bits = 8, .colours_used = 300},
       true,
       1,
       "bitmap_span_invalid"},
      {"1-bit image", {.bits = 1}, true, 1, std::to_string(54 + 8 + 64) + " 16 16"},
      {"bit fields with a 40-byte header keep masks",
       {.bits = 32, .compression = 3},
       true,
       1,
       std::to_string(54 + 12 + 1024) + " 16 16"},
      {"bit fields without room for masks",
       {.bits = 32, .compression = 3, .data_offset = 54},
       false,
       1,
       "bitmap_span_invalid"},
      {"bit fields with a 108-byte header need no masks",
       {.bits = 16, .compression = 3, .info_size = 108},
       true,
       1,
       std::to_string(14 + 108 + 512) + " 16 16"},
      {"24 bits with bit fields", {.compression = 3}, true, 1, "bitmap_geometry_unsupported"},
      {"run-length compression",
       {.bits = 8, .compression = 1},
       true,
       1,
       "bitmap_geometry_unsupported"},
      {"2 bits per pixel", {.bits = 2}, true, 1, "bitmap_geometry_unsupported"},
      {"two planes", {.planes = 2}, true, 1, "bitmap_geometry_unsupported"},
      {"width 0", {.width = 0}, false, 0, "bitmap_geometry_unsupported"},
      {"negative width", {.width = -16}, false, 0, "bitmap_geometry_unsupported"},
      {"height 0", {.height = 0}, false, 0, "bitmap_geometry_unsupported"},
      {"width past the limit",
       {.width = 1048577, .height = 1, .pixel_bytes = 0},
       false,
       0,
       "bitmap_geometry_unsupported"},
      {"height past the limit",
       {.width = 1, .height = -1048577, .pixel_bytes = 0},
       false,
       0,
       "bitmap_geometry_unsupported"},
      {"core header of 12 bytes", {.info_size = 12}, true, 1, "bitmap_dib_unsupported"},
      {"image size field disagrees", {.image_size = 767}, true, 1, "bitmap_span_invalid"},
      {"image size field agrees", {.image_size = 768}, true, 1, "822 16 16"},
      {"pixel data cut short", {.pixel_bytes = 767}, false, 1, "bitmap_span_invalid"},
      {"pixel data over 64 MiB",
       {.width = 1048576, .height = 17, .bits = 32, .pixel_bytes = 0},
       false,
       0,
       "bitmap_span_invalid"},
      {"pixel data offset near 4 GiB",
       {.data_offset = 0xFFFFFFFF, .headers_only = true},
       false,
       0,
       "bitmap_span_invalid"},
  };
  for (const BitmapCase& item : cases) {
    EXPECT_EQ(check(make_bmp(item.shape), 0, item.exact, item.slots), item.expected) << item.name;
  }
}

TEST(ToolbarBitmap, SixtyFourMebibytesOfPixelsIsTheLargestAccepted) {
  // 4,194,304 columns of 32-bit pixels would break the width limit, so 1,048,576 x 16 x 4 bytes.
  const BmpShape at_limit{.width = 1048576, .height = 16, .bits = 32};
  ASSERT_EQ(pixel_size_of(at_limit), max_bitmap_pixel_bytes);
  EXPECT_EQ(check(make_bmp(at_limit), 0, true, 65536),
            std::to_string(54 + max_bitmap_pixel_bytes) + " 1048576 16");
}

TEST(ToolbarBitmap, RefusesMissingHeadersAndFindsAnImageInsideALargerRecord) {
  const std::vector<uint8_t> image = make_bmp({});
  EXPECT_EQ(check({}, 0, false, 0), "bitmap_header_invalid");
  EXPECT_EQ(check(std::vector<uint8_t>(image.begin(), image.begin() + 53), 0, false, 0),
            "bitmap_header_invalid");
  std::vector<uint8_t> unsigned_image = image;
  unsigned_image[1] = 'A';
  EXPECT_EQ(check(unsigned_image, 0, false, 0), "bitmap_header_invalid");
  EXPECT_EQ(check(image, static_cast<uint32_t>(image.size() + 1), false, 0),
            "bitmap_header_invalid");

  std::vector<uint8_t> record = {1, 2, 3};
  record.insert(record.end(), image.begin(), image.end());
  record.push_back(9);
  EXPECT_EQ(check(record, 3, false, 0), "822 16 16");
  EXPECT_EQ(check(record, 3, true, 0), "bitmap_span_invalid");
  EXPECT_EQ(check(record, 0, false, 0), "bitmap_header_invalid");
}

TEST(ToolbarBitmap, HeaderFieldsReadLittleEndianAndRefuseShortReads) {
  const std::vector<uint8_t> bytes = {0x34, 0x12, 0x78, 0x56};
  EXPECT_EQ(image_u16_at(bytes, 0), 0x1234);
  EXPECT_EQ(image_u16_at(bytes, 2), 0x5678);
  EXPECT_EQ(image_u32_at(bytes, 0), 0x56781234u);
  EXPECT_EQ(test::error_of([&] { image_u16_at(bytes, 3); }), "image_truncated");
  EXPECT_EQ(test::error_of([&] { image_u32_at(bytes, 1); }), "image_truncated");
  EXPECT_EQ(test::error_of([&] { image_u32_at(bytes, 0xFFFFFFFFFFFFFFFFULL); }), "image_truncated");
}

TEST(ToolbarBitmap, AcceptsAnAtlasWrittenByAnIndependentWriter) {
  // Written by python3-pil (data/make_pil_toolbar.py): 48 x 16, 8 bits, a full palette.
  const std::vector<uint8_t> bytes =
      test::file_bytes(test::source_folder() / "metadata/interfaces/data/pil_toolbar_3_slots.bmp");
  EXPECT_EQ(check(bytes, 0, true, 3), "1846 48 16");
  EXPECT_EQ(check(bytes, 0, true, 4), "bitmap_atlas_slots_invalid");
}

}  // namespace
}  // namespace pelmora77::interface_layout
