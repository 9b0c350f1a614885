// The point that travels along the outline of a ten-vertex star in the loading splash's
// animation: one full loop every 6 seconds, in a 400-unit drawing space.
#pragma once

namespace pelmora77 {

struct StarPoint {
  float x;
  float y;
};

inline constexpr int kStarVertexCount = 10;
inline constexpr double kStarLoopSeconds = 6.0;

// The vertices in the order the point visits them; the outline closes back to the first.
extern const StarPoint kStarVertices[kStarVertexCount];

StarPoint star_path_point(double elapsed_seconds);

}  // namespace pelmora77
