// The platform's image decoders as the picture validator uses them: each builds the picture
// once from bytes whose spans the validator has already checked, and destroys it. On Windows
// these are the system's own decoders; elsewhere a stand-in checks what those decoders need of
// the data and accepts the rest, since there is no system decoder to ask.
#pragma once

#include <cstdint>
#include <span>

namespace pelmora77::configuration_materializer {

// A whole bitmap file whose headers decode_toolbar_bitmap accepted; pixel_offset is the
// pixel-data offset of its file header.
bool platform_builds_bitmap(std::span<const uint8_t> file, uint32_t pixel_offset);
// One image of an icon file (its resource bytes).
bool platform_builds_icon(std::span<const uint8_t> image);
// A metafile without its 22-byte placeable header.
bool platform_builds_metafile(std::span<const uint8_t> metafile);
bool platform_builds_enhanced_metafile(std::span<const uint8_t> metafile);

}  // namespace pelmora77::configuration_materializer
