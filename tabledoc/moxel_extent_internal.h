// How an embedded object's two corners meet a range of lines: shared by copy and paste so that
// both decide "crosses the edge" and "lies inside" the same way. Points compare as (index, offset).
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "tabledoc/moxel_document.h"

namespace pelmora77::moxel::internal {

using MoxelPoint = std::pair<uint64_t, uint64_t>;

struct AxisExtent {
  MoxelPoint start;
  MoxelPoint end;
};

inline AxisExtent row_extent(const MoxelBinaryObject& o) {
  const MoxelPoint a{o.top_row, o.top_offset};
  const MoxelPoint b{o.bottom_row, o.bottom_offset};
  return {std::min(a, b), std::max(a, b)};
}

inline AxisExtent column_extent(const MoxelBinaryObject& o) {
  const MoxelPoint a{o.left_column, o.left_offset};
  const MoxelPoint b{o.right_column, o.right_offset};
  return {std::min(a, b), std::max(a, b)};
}

// The range lo..hi covers the points from (lo, 0) up to (hi + 1, 0).
inline bool extent_meets(const AxisExtent& e, uint32_t lo, uint32_t hi) {
  if (e.start == e.end) return lo <= e.start.first && e.start.first <= hi;
  return e.start < MoxelPoint{uint64_t{hi} + 1, 0} && e.end > MoxelPoint{lo, 0};
}

inline bool extent_inside(const AxisExtent& e, uint32_t lo, uint32_t hi) {
  return e.start.first >= lo && e.end <= MoxelPoint{uint64_t{hi} + 1, 0};
}

inline bool object_meets(const MoxelBinaryObject& o, uint32_t top, uint32_t left, uint32_t bottom,
                         uint32_t right) {
  return extent_meets(row_extent(o), top, bottom) && extent_meets(column_extent(o), left, right);
}

inline bool object_inside(const MoxelBinaryObject& o, uint32_t top, uint32_t left, uint32_t bottom,
                          uint32_t right) {
  return extent_inside(row_extent(o), top, bottom) && extent_inside(column_extent(o), left, right);
}

inline bool spans_meet(uint32_t first, uint32_t last, uint32_t lo, uint32_t hi) {
  return last >= lo && first <= hi;
}

inline bool span_inside(uint32_t first, uint32_t last, uint32_t lo, uint32_t hi) {
  return first >= lo && last <= hi;
}

}  // namespace pelmora77::moxel::internal
