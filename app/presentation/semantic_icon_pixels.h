// The arithmetic of semantic icons, kept apart from window code so that both builds test it:
// the two colour codes of a descriptor, their colours, how a descriptor is stored on a window,
// and the recolouring of the application icon's light glyph (left half in the left colour,
// right half in the right colour).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora77::presentation {

struct SemanticIconDescriptor {
  uint8_t left = 7;
  uint8_t right = 7;
  bool operator==(const SemanticIconDescriptor&) const = default;
};

// left = the first code, or 7 when it is 0; right = the second code, or left when it is 0.
SemanticIconDescriptor make_semantic_icon_descriptor(uint32_t first, uint32_t second);

// The 32-bit argument of the window factory: low byte right, next byte left, third byte set
// when a descriptor is given; empty when the third byte is 0.
std::optional<SemanticIconDescriptor> semantic_icon_argument(uint32_t argument);
uint32_t make_semantic_icon_argument(uint32_t left, uint32_t right);

// The value kept in the window property: left * 256 + right. A stored value is a descriptor
// only when both bytes are 1 to 7.
uintptr_t encode_semantic_icon_descriptor(SemanticIconDescriptor descriptor);
std::optional<SemanticIconDescriptor> decode_semantic_icon_descriptor(uintptr_t stored);

// 0x00RRGGBB of a colour code; any code outside 1 to 6 is the neutral 7.
uint32_t semantic_icon_colour(uint32_t code);

// Recolours the light glyph of a top-down image of 0xAARRGGBB pixels in place, keeping alpha.
void recolour_semantic_icon(std::vector<uint32_t>& pixels, int width, int height,
                            SemanticIconDescriptor descriptor);

}  // namespace pelmora77::presentation
