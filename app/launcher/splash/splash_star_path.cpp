// Walking the star outline by distance, in single precision as the splash draws it.
#include "app/launcher/splash/splash_star_path.h"

#include <cmath>

namespace pelmora77 {

const StarPoint kStarVertices[kStarVertexCount] = {
    {210.2381f, -0.0016f},  {260.2668f, 131.1129f}, {410.00006f, 158.4212f},
    {305.1490f, 273.4033f}, {334.5981f, 397.9592f}, {231.3647f, 328.5653f},
    {90.5247f, 399.9996f},  {120.1028f, 265.7885f}, {10.000084f, 158.4212f},
    {160.2130f, 131.1129f},
};

namespace {

float edge_length(int edge) {
  const StarPoint& from = kStarVertices[edge];
  const StarPoint& to = kStarVertices[(edge + 1) % kStarVertexCount];
  return std::hypot(to.x - from.x, to.y - from.y);
}

}  // namespace

StarPoint star_path_point(double elapsed_seconds) {
  float lengths[kStarVertexCount];
  float perimeter = 0.0f;
  for (int edge = 0; edge < kStarVertexCount; ++edge) {
    lengths[edge] = edge_length(edge);
    perimeter += lengths[edge];
  }
  float distance = static_cast<float>(std::fmod(elapsed_seconds, kStarLoopSeconds) /
                                      kStarLoopSeconds * perimeter);
  int edge = 0;
  // The last edge takes whatever is left, so rounding past its end extends it, never jumps.
  while (edge < kStarVertexCount - 1 && distance >= lengths[edge]) {
    distance -= lengths[edge];
    ++edge;
  }
  const StarPoint& from = kStarVertices[edge];
  const StarPoint& to = kStarVertices[(edge + 1) % kStarVertexCount];
  const float share = distance / lengths[edge];
  return {from.x + (to.x - from.x) * share, from.y + (to.y - from.y) * share};
}

}  // namespace pelmora77
