// The check that decides whether bytes are a toolbar icon atlas: one uncompressed (or bit-field)
// Windows BMP image whose slots, 16 pixels wide and at least 15 rows high, hold the icons of the
// toolbar commands side by side (slot i is the band at x = 16 * i). It reads only the file and
// info headers and compares them with the bytes actually present; it neither decodes pixels nor
// copies data. The same check serves other pictures of a configuration (slot count 0).
//
// Promises: every product and sum of header values is computed in 64 bits, so no header can make
// the check wrap around; a refused image raises a Failure (core/failure.h) whose code is one of
// "bitmap_header_invalid", "bitmap_dib_unsupported", "bitmap_geometry_unsupported",
// "bitmap_span_invalid", "bitmap_atlas_slots_invalid" or "image_truncated".
#pragma once

#include <cstdint>
#include <span>

namespace pelmora77::interface_layout {

struct BitmapGeometry {
  uint32_t byte_length = 0;  // pixel data offset + pixel data size, from the start of the BMP
  int32_t width = 0;
  uint32_t height = 0;  // rows, for bottom-up and top-down images alike
  bool operator==(const BitmapGeometry&) const = default;
};

// Pixel data may not exceed 64 MiB.
inline constexpr uint64_t max_bitmap_pixel_bytes = 67108864;

// Checks the BMP that starts at `offset` within `bytes`. With `exact` the image must end where the
// bytes end; a non-zero `slot_count` asks for at least 15 rows and 16 * slot_count columns.
BitmapGeometry decode_toolbar_bitmap(std::span<const uint8_t> bytes, uint32_t offset, bool exact,
                                     uint32_t slot_count);

// Little-endian fields; fewer bytes than the field at the offset raises "image_truncated".
uint16_t image_u16_at(std::span<const uint8_t> bytes, uint64_t offset);
uint32_t image_u32_at(std::span<const uint8_t> bytes, uint64_t offset);

}  // namespace pelmora77::interface_layout
