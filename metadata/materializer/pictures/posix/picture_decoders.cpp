// The validator's decoders where the system has none: what the Windows decoders need of the
// data beyond the spans the validator checked. An icon image must be a bitmap-header image or a
// PNG; a metafile's own header must name its type and header size. Bitmaps and enhanced
// metafiles need nothing the validator has not checked.
#include "metadata/materializer/pictures/picture_decoders.h"

#include <cstring>

namespace pelmora77::configuration_materializer {
namespace {

uint16_t u16_at(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

}  // namespace

bool platform_builds_bitmap(std::span<const uint8_t>, uint32_t) { return true; }

bool platform_builds_icon(std::span<const uint8_t> image) {
  static constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (image.size() >= 8 && std::memcmp(image.data(), png_signature, 8) == 0) return true;
  return image.size() >= 40 && image[0] == 40 && image[1] == 0 && image[2] == 0 && image[3] == 0;
}

bool platform_builds_metafile(std::span<const uint8_t> metafile) {
  if (metafile.size() < 18) return false;
  const uint16_t type = u16_at(metafile, 0);
  return (type == 1 || type == 2) && u16_at(metafile, 2) == 9;
}

bool platform_builds_enhanced_metafile(std::span<const uint8_t>) { return true; }

}  // namespace pelmora77::configuration_materializer
