// Outline-group rules and operations. Every walk goes through the groups in canonical order with a
// stack of the groups that enclose the current one, so nesting, depth and validity are decided
// the same way everywhere.
#include "tabledoc/moxel_outline.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>
#include <utility>

namespace pelmora77::moxel {
namespace {

uint32_t axis_count(uint32_t axis, uint32_t row_count, uint32_t column_count) {
  return axis == 0 ? row_count : column_count;
}

}  // namespace

std::vector<uint32_t> sort_outline_groups(const std::vector<MoxelOutlineGroup>& groups) {
  std::vector<uint32_t> order(groups.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const auto& x = groups[a];
    const auto& y = groups[b];
    if (x.axis != y.axis) return x.axis < y.axis;
    if (x.first != y.first) return x.first < y.first;
    return x.last > y.last;
  });
  return order;
}

MoxelStatus validate_outline_groups(const std::vector<MoxelOutlineGroup>& groups,
                                    uint32_t row_count, uint32_t column_count) {
  if (groups.size() > kMaxCount) return make_error("moxel-outline-count-invalid");
  std::vector<const MoxelOutlineGroup*> open;
  for (const uint32_t index : sort_outline_groups(groups)) {
    const MoxelOutlineGroup& group = groups[index];
    if (group.axis > 1) return make_error("moxel-outline-axis-invalid");
    if (group.last < group.first || group.last >= axis_count(group.axis, row_count, column_count)) {
      return make_error("moxel-outline-range-invalid");
    }
    while (!open.empty()) {
      const MoxelOutlineGroup& top = *open.back();
      if (top.axis != group.axis || top.last < group.first) {
        open.pop_back();
        continue;
      }
      if (top.first == group.first && top.last == group.last) {
        return make_error("moxel-outline-duplicate");
      }
      if (group.last > top.last) return make_error("moxel-outline-intersection");
      break;
    }
    open.push_back(&group);
  }
  return make_ok();
}

MoxelOutlineResult build_outline_groups(const std::vector<MoxelOutlineBand>& bands,
                                        uint32_t row_count, uint32_t column_count,
                                        const std::vector<MoxelOutlineGroup>& previous) {
  MoxelOutlineResult result;
  if (bands.size() > kMaxCount) {
    result.status = make_error("moxel-outline-count-invalid");
    return result;
  }
  std::map<std::pair<uint32_t, uint32_t>, uint8_t> was_collapsed;
  for (const auto& group : previous) was_collapsed[{group.axis, group.first}] = group.collapsed;

  std::vector<MoxelOutlineGroup> emitted;
  for (uint32_t axis = 0; axis < 2; ++axis) {
    const uint32_t count = axis_count(axis, row_count, column_count);
    std::vector<const MoxelOutlineBand*> heads;
    const MoxelOutlineBand* before = nullptr;
    // A heading band's group runs from the line after it to the last line seen so far.
    const auto close_top = [&] {
      const MoxelOutlineBand& head = *heads.back();
      if (head.last < before->last) {
        MoxelOutlineGroup group;
        group.axis = axis;
        group.first = head.last + 1;
        group.last = before->last;
        const auto found = was_collapsed.find({axis, group.first});
        group.collapsed = found == was_collapsed.end() ? 0 : found->second;
        group.second_flag = 1;
        emitted.push_back(group);
      }
      heads.pop_back();
    };
    for (const auto& band : bands) {
      if (band.axis > 1) {
        result.status = make_error("moxel-outline-axis-invalid");
        return result;
      }
      if (band.axis != axis) continue;
      if (band.last < band.first || band.last >= count ||
          (before != nullptr && band.first <= before->last)) {
        result.status = make_error("moxel-outline-band-range-invalid");
        return result;
      }
      if (before != nullptr && (band.first != before->last + 1 || band.grouped == 0)) {
        while (!heads.empty()) close_top();
      } else if (band.grouped != 0) {
        while (!heads.empty() && heads.back()->level >= band.level) close_top();
      }
      if (band.grouped != 0) heads.push_back(&band);
      before = &band;
    }
    while (!heads.empty()) close_top();
  }
  for (const uint32_t index : sort_outline_groups(emitted)) result.groups.push_back(emitted[index]);
  result.status = validate_outline_groups(result.groups, row_count, column_count);
  return result;
}

MoxelStatus add_outline_groups(std::vector<MoxelOutlineGroup>& target,
                               const std::vector<MoxelOutlineGroup>& added, uint32_t row_count,
                               uint32_t column_count) {
  if (uint64_t{target.size()} + added.size() > kMaxCount) {
    return make_error("moxel-outline-count-invalid");
  }
  std::vector<MoxelOutlineGroup> merged;
  merged.reserve(target.size() + added.size());
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, size_t> seen;
  const auto add = [&](const MoxelOutlineGroup& group) {
    const auto [at, inserted] =
        seen.emplace(std::tuple{group.axis, group.first, group.last}, merged.size());
    if (inserted) {
      merged.push_back(group);
    } else if (group.collapsed != 0) {
      merged[at->second].collapsed = 1;
    }
  };
  for (const auto& group : target) add(group);
  for (const auto& group : added) add(group);
  MoxelStatus status = validate_outline_groups(merged, row_count, column_count);
  if (status.ok) target = std::move(merged);
  return status;
}

std::vector<uint32_t> outline_depths(const std::vector<MoxelOutlineGroup>& groups) {
  std::vector<uint32_t> depths(groups.size(), 0);
  std::vector<const MoxelOutlineGroup*> open;
  for (const uint32_t index : sort_outline_groups(groups)) {
    const MoxelOutlineGroup& group = groups[index];
    while (!open.empty() && (open.back()->axis != group.axis || open.back()->last < group.first)) {
      open.pop_back();
    }
    depths[index] = static_cast<uint32_t>(open.size());
    open.push_back(&group);
  }
  return depths;
}

MoxelStatus show_outline_level(std::vector<MoxelOutlineGroup>& groups, uint32_t axis,
                               uint32_t level) {
  if (axis > 1) return make_error("moxel-outline-axis-invalid");
  const std::vector<uint32_t> depths = outline_depths(groups);
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].axis == axis) groups[i].collapsed = depths[i] >= level ? 1 : 0;
  }
  return make_ok();
}

MoxelHiddenLines hidden_lines(const std::vector<MoxelOutlineGroup>& groups, uint32_t row_count,
                              uint32_t column_count) {
  MoxelHiddenLines hidden;
  for (uint32_t axis = 0; axis < 2; ++axis) {
    const uint32_t count = axis_count(axis, row_count, column_count);
    std::vector<bool>& lines = axis == 0 ? hidden.rows : hidden.columns;
    for (const auto& group : groups) {
      if (group.axis != axis || group.collapsed == 0) continue;
      if (lines.empty()) lines.assign(count, false);
      if (group.last >= count) continue;
      for (uint32_t line = group.first; line <= group.last; ++line) lines[line] = true;
    }
  }
  return hidden;
}

}  // namespace pelmora77::moxel
