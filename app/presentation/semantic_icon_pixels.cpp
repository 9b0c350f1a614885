// Semantic icon colours and the glyph recolouring: light pixels are marked, the mark grows twice
// into warm, non-dark neighbours (never onto the outer border), and marked pixels take the colour
// of their half.
#include "app/presentation/semantic_icon_pixels.h"

#include <algorithm>

namespace pelmora77::presentation {
namespace {

constexpr uint32_t kColours[8] = {0xEDF8FF, 0x36FF91, 0xFFD349, 0xFF67BE,
                                  0x43E1FF, 0xC17DFF, 0xFF994B, 0xEDF8FF};

uint32_t red(uint32_t pixel) { return (pixel >> 16) & 0xFF; }
uint32_t green(uint32_t pixel) { return (pixel >> 8) & 0xFF; }
uint32_t blue(uint32_t pixel) { return pixel & 0xFF; }

bool is_light(uint32_t pixel) {
  const uint32_t low = std::min({red(pixel), green(pixel), blue(pixel)});
  const uint32_t high = std::max({red(pixel), green(pixel), blue(pixel)});
  return low >= 128 && high - low <= 96;
}

}  // namespace

SemanticIconDescriptor make_semantic_icon_descriptor(uint32_t first, uint32_t second) {
  SemanticIconDescriptor descriptor;
  descriptor.left = static_cast<uint8_t>(first == 0 ? 7 : first);
  descriptor.right = static_cast<uint8_t>(second == 0 ? descriptor.left : second);
  return descriptor;
}

std::optional<SemanticIconDescriptor> semantic_icon_argument(uint32_t argument) {
  if (((argument >> 16) & 0xFF) == 0) return std::nullopt;
  return make_semantic_icon_descriptor((argument >> 8) & 0xFF, argument & 0xFF);
}

uint32_t make_semantic_icon_argument(uint32_t left, uint32_t right) {
  return 0x10000u | ((left & 0xFF) << 8) | (right & 0xFF);
}

uintptr_t encode_semantic_icon_descriptor(SemanticIconDescriptor descriptor) {
  return static_cast<uintptr_t>(descriptor.left) * 256 + descriptor.right;
}

std::optional<SemanticIconDescriptor> decode_semantic_icon_descriptor(uintptr_t stored) {
  if (stored > 0xFFFF) return std::nullopt;
  const auto left = static_cast<uint8_t>(stored >> 8);
  const auto right = static_cast<uint8_t>(stored & 0xFF);
  if (left < 1 || left > 7 || right < 1 || right > 7) return std::nullopt;
  return SemanticIconDescriptor{left, right};
}

uint32_t semantic_icon_colour(uint32_t code) { return kColours[code >= 1 && code <= 6 ? code : 7]; }

void recolour_semantic_icon(std::vector<uint32_t>& pixels, int width, int height,
                            SemanticIconDescriptor descriptor) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * height) return;
  const auto at = [width](int x, int y) { return static_cast<size_t>(y) * width + x; };
  std::vector<uint8_t> marked(static_cast<size_t>(width) * height, 0);
  for (size_t i = 0; i < marked.size(); ++i) marked[i] = is_light(pixels[i]) ? 1 : 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint8_t> grown = marked;
    for (int y = 1; y <= height - 2; ++y) {
      for (int x = 1; x <= width - 2; ++x) {
        const uint32_t pixel = pixels[at(x, y)];
        if (marked[at(x, y)] || red(pixel) < 8 || red(pixel) + green(pixel) < blue(pixel)) continue;
        bool near_mark = false;
        for (int dy = -1; dy <= 1 && !near_mark; ++dy) {
          for (int dx = -1; dx <= 1 && !near_mark; ++dx) near_mark = marked[at(x + dx, y + dy)];
        }
        if (near_mark) grown[at(x, y)] = 1;
      }
    }
    marked.swap(grown);
  }
  const uint32_t left = semantic_icon_colour(descriptor.left);
  const uint32_t right = semantic_icon_colour(descriptor.right);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!marked[at(x, y)]) continue;
      uint32_t& pixel = pixels[at(x, y)];
      pixel = (pixel & 0xFF000000u) | (x < width / 2 ? left : right);
    }
  }
}

}  // namespace pelmora77::presentation
