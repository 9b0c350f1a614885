// The splash star's travelling point: the loop starts and ends at vertex 0, passes each vertex
// at the share of the perimeter that lies before it, and is half-way round at 3 seconds.
#include "app/launcher/splash/splash_star_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmora77 {
namespace {

constexpr float kTolerance = 0.01f;

void expect_near(StarPoint actual, StarPoint expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
}

TEST(SplashStarPath, KnownMomentsOfTheLoop) {
  struct Case {
    const char* name;
    double seconds;
    StarPoint expected;
  };
  // Half-way and vertex times computed apart, in double precision, from the outline.
  const Case cases[] = {
      {"start", 0.0, {210.2381f, -0.0016f}},
      {"one loop", 6.0, {210.2381f, -0.0016f}},
      {"two loops", 12.0, {210.2381f, -0.0016f}},
      {"half-way", 3.0, {212.80560f, 337.97851f}},
      {"vertex 1", 0.5836446357, {260.2668f, 131.1129f}},
      {"vertex 5", 2.9134531876, {231.3647f, 328.5653f}},
      {"vertex 9", 5.4163607016, {160.2130f, 131.1129f}},
      {"half-way in the second loop", 9.0, {212.80560f, 337.97851f}},
  };
  for (const Case& c : cases) expect_near(star_path_point(c.seconds), c.expected, c.name);
}

TEST(SplashStarPath, TheEndOfTheLoopApproachesVertexZeroWithoutAJump) {
  // Just before 6 s the point is on the last edge, a hair before vertex 0.
  StarPoint previous = star_path_point(5.99);
  for (double t = 5.991; t < 6.0; t += 0.001) {
    const StarPoint point = star_path_point(t);
    EXPECT_LT(std::hypot(point.x - previous.x, point.y - previous.y), 1.0f) << t;
    previous = point;
  }
  // 1 ms before the end is a quarter unit before vertex 0.
  EXPECT_LT(std::hypot(previous.x - kStarVertices[0].x, previous.y - kStarVertices[0].y), 0.5f);
}

}  // namespace
}  // namespace pelmora77
