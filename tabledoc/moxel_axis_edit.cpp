// Band edits and merges. Each part of the document is renumbered in place with the same three
// remapping rules (index, span, object corner), so every part agrees on where a line went.
#include "tabledoc/moxel_axis_edit.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace pelmora77::moxel {
namespace {

template <typename Container, typename Pred>
void erase_where(Container& container, Pred pred) {
  container.erase(std::remove_if(container.begin(), container.end(), pred), container.end());
}

// Remaps an index in place; true when the line was removed.
bool drop_index(uint32_t& index, const MoxelAxisEdit& edit) {
  const auto moved = remap_index(index, edit);
  if (!moved) return true;
  index = *moved;
  return false;
}

template <typename Int>
bool drop_span(Int& first, Int& last, const MoxelAxisEdit& edit) {
  const auto moved = remap_span(static_cast<uint32_t>(first), static_cast<uint32_t>(last), edit);
  if (!moved) return true;
  first = static_cast<Int>(moved->first);
  last = static_cast<Int>(moved->second);
  return false;
}

}  // namespace

std::optional<uint32_t> remap_index(uint32_t index, const MoxelAxisEdit& edit) {
  const uint32_t p = edit.position;
  const uint32_t n = edit.count;
  if (n == 0 || index < p) return index;
  if (!edit.remove) return index + n;
  if (index - p < n) return std::nullopt;
  return index - n;
}

std::optional<std::pair<uint32_t, uint32_t>> remap_span(uint32_t first, uint32_t last,
                                                        const MoxelAxisEdit& edit) {
  const uint32_t p = edit.position;
  const uint32_t n = edit.count;
  if (n == 0) return std::pair{first, last};
  if (!edit.remove) {
    return std::pair{first >= p ? first + n : first, last >= p ? last + n : last};
  }
  const uint64_t end = uint64_t{p} + n;  // first line after the band
  if (first >= p && last < end) return std::nullopt;
  const uint32_t new_first = first < p ? first : first < end ? p : first - n;
  const uint32_t new_last = last < p ? last : last < end ? p - 1 : last - n;
  // A span that ended before the band and started in it cannot occur (first <= last); one that
  // lies within the band was dropped above, so p - 1 is only taken when first < p.
  if (new_last < new_first) return std::nullopt;
  return std::pair{new_first, new_last};
}

std::pair<uint32_t, uint32_t> remap_point(uint32_t index, uint32_t offset,
                                          const MoxelAxisEdit& edit) {
  const uint32_t p = edit.position;
  const uint32_t n = edit.count;
  if (n == 0 || index < p) return {index, offset};
  if (!edit.remove) return {index + n, offset};
  if (index - p < n) return {p, 0};
  return {index - n, offset};
}

MoxelStatus edit_axis(const MoxelDocumentView& view, const MoxelAxisEdit& edit) {
  const uint32_t size = edit.rows ? view.row_count : view.column_count;
  const bool fits =
      edit.position <= size && (edit.remove ? edit.count <= size - edit.position
                                            : edit.count <= kMaxCount - std::min(size, kMaxCount));
  if (!fits) return make_error("moxel-axis-range-invalid");
  if (edit.count == 0) return make_ok();
  std::vector<uint32_t>& breaks = edit.rows ? view.row_page_breaks : view.column_page_breaks;
  if (!edit.remove) {
    for (const uint32_t line : breaks) {
      if (line >= edit.position && uint64_t{line} + edit.count > 0xFFFFFFFFull) {
        return make_error("moxel-break-coordinate-overflow");
      }
    }
  }
  const bool rows = edit.rows;
  erase_where(view.cells, [&](MoxelBinaryCell& cell) {
    return drop_index(rows ? cell.row : cell.column, edit);
  });
  if (rows) {
    erase_where(view.row_formats, [&](MoxelBinaryCell& f) { return drop_index(f.row, edit); });
    erase_where(view.row_heights, [&](auto& pair) { return drop_index(pair.first, edit); });
  } else {
    erase_where(view.column_formats,
                [&](MoxelBinaryCell& f) { return drop_index(f.column, edit); });
    erase_where(view.column_widths, [&](auto& pair) { return drop_index(pair.first, edit); });
  }
  erase_where(view.merges, [&](MoxelMerge& m) {
    if (rows ? drop_span(m.top, m.bottom, edit) : drop_span(m.left, m.right, edit)) return true;
    return m.top == m.bottom && m.left == m.right;
  });
  const uint32_t axis = rows ? 0 : 1;
  for (auto* collection : view.section_collections) {
    erase_where(*collection, [&](MoxelSection& s) {
      return s.axis == axis && drop_span(s.first, s.last, edit);
    });
  }
  if (view.outline_groups != nullptr) {
    auto& groups = *view.outline_groups;
    erase_where(groups, [&](MoxelOutlineGroup& g) {
      return g.axis == axis && drop_span(g.first, g.last, edit);
    });
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, size_t> first_seen;
    std::vector<MoxelOutlineGroup> unique;
    for (const auto& group : groups) {
      const auto [at, inserted] =
          first_seen.emplace(std::tuple{group.axis, group.first, group.last}, unique.size());
      if (inserted) {
        unique.push_back(group);
      } else if (group.collapsed != 0) {
        unique[at->second].collapsed = 1;
      }
    }
    groups = std::move(unique);
  }
  erase_where(view.named_areas, [&](MoxelNamedArea& area) {
    if (rows && (area.kind == 1 || area.kind == 3)) return drop_span(area.top, area.bottom, edit);
    if (!rows && (area.kind == 2 || area.kind == 3)) return drop_span(area.left, area.right, edit);
    return false;
  });
  for (uint32_t& line : breaks) {
    if (!edit.remove) {
      if (line >= edit.position) line += edit.count;
    } else if (line >= edit.position && uint64_t{line} <= uint64_t{edit.position} + edit.count) {
      line = edit.position;
    } else if (line > edit.position) {
      line -= edit.count;
    }
  }
  (rows ? view.row_count : view.column_count) = edit.remove ? size - edit.count : size + edit.count;
  return make_ok();
}

bool remap_object_for_axis_edit(MoxelBinaryObject& object, const MoxelAxisEdit& edit) {
  if (edit.count == 0) return true;
  uint32_t& first_index = edit.rows ? object.top_row : object.left_column;
  uint32_t& first_offset = edit.rows ? object.top_offset : object.left_offset;
  uint32_t& second_index = edit.rows ? object.bottom_row : object.right_column;
  uint32_t& second_offset = edit.rows ? object.bottom_offset : object.right_offset;
  if (edit.remove) {
    using Point = std::pair<uint64_t, uint64_t>;
    const Point a{first_index, first_offset};
    const Point b{second_index, second_offset};
    const Point low = std::min(a, b);
    const Point high = std::max(a, b);
    const uint64_t end = uint64_t{edit.position} + edit.count;
    if (low.first >= edit.position && low.first < end && high <= Point{end, 0}) return false;
  }
  std::tie(first_index, first_offset) = remap_point(first_index, first_offset, edit);
  std::tie(second_index, second_offset) = remap_point(second_index, second_offset, edit);
  uint32_t& part_index = edit.rows ? object.cell.row : object.cell.column;
  if (const auto moved = remap_index(part_index, edit)) part_index = *moved;
  return true;
}

MoxelStatus set_merge(const MoxelDocumentView& view, uint32_t top, uint32_t left, uint32_t bottom,
                      uint32_t right, bool merge) {
  if (bottom < top || right < left || bottom >= kMaxCount || right >= kMaxCount ||
      bottom >= view.row_count || right >= view.column_count) {
    return make_error("moxel-merge-range-invalid");
  }
  const MoxelMerge wanted{left, top, right, bottom};
  for (const auto& existing : view.merges) {
    const bool overlaps = existing.left <= right && existing.right >= left &&
                          existing.top <= bottom && existing.bottom >= top;
    if (overlaps && !(existing == wanted)) return make_error("moxel-merge-conflict");
  }
  erase_where(view.merges, [&](const MoxelMerge& m) { return m == wanted; });
  if (merge && (top != bottom || left != right)) view.merges.push_back(wanted);
  return make_ok();
}

}  // namespace pelmora77::moxel
