// Search and replace over the cells of a range.
#include "tabledoc/moxel_search.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "tabledoc/moxel_style.h"

namespace pelmora77::moxel {
namespace {

// The text a search looks at in a cell, or nothing when the cell has none for the target.
const std::u16string* target_text(const MoxelBinaryCell& cell, uint32_t target) {
  switch (target) {
    case 0:
      return cell.content_kind == 0 && !cell.attachment ? &cell.text : nullptr;
    case 1:
      return cell.content_kind >= 1 && cell.content_kind <= 3 ? &cell.text : nullptr;
    case 2:
      return &cell.details;
    default:
      return nullptr;
  }
}

bool in_range(const MoxelBinaryCell& cell, const MoxelSearchSpec& spec) {
  return cell.row >= spec.top && cell.row <= spec.bottom && cell.column >= spec.left &&
         cell.column <= spec.right;
}

bool spec_valid(const MoxelDocumentView& view, const MoxelSearchSpec& spec) {
  return !spec.pattern.empty() &&
         is_valid_range(view, spec.top, spec.left, spec.bottom, spec.right, false);
}

}  // namespace

bool text_matches(std::u16string_view text, const MoxelSearchSpec& spec) {
  if (spec.ignore_case) {
    const std::u16string folded_text = fold_name_case(text);
    const std::u16string folded_pattern = fold_name_case(spec.pattern);
    return spec.whole_text ? folded_text == folded_pattern
                           : folded_text.find(folded_pattern) != std::u16string::npos;
  }
  return spec.whole_text ? text == spec.pattern : text.find(spec.pattern) != std::u16string::npos;
}

MoxelSearchHit find_cell(const MoxelDocumentView& view, const MoxelSearchSpec& spec,
                         const uint32_t (&stamp)[2], const MoxelSearchHit& cursor) {
  MoxelSearchHit hit;
  if (!spec_valid(view, spec)) {
    hit.status = make_error("moxel-search-invalid");
    return hit;
  }
  if (cursor.active && !(cursor.status.ok && cursor.found && cursor.stamp[0] == stamp[0] &&
                         cursor.stamp[1] == stamp[1])) {
    hit.status = make_error("moxel-search-cursor-stale");
    return hit;
  }
  using Key = std::pair<uint32_t, uint32_t>;
  const auto key_of = [&](uint32_t row, uint32_t column) {
    return spec.rows_first ? Key{row, column} : Key{column, row};
  };
  const Key after = key_of(cursor.row, cursor.column);
  std::optional<Key> best;
  for (const auto& cell : view.cells) {
    if (!in_range(cell, spec)) continue;
    const std::u16string* text = target_text(cell, spec.target);
    if (text == nullptr || !text_matches(*text, spec)) continue;
    const Key key = key_of(cell.row, cell.column);
    if (cursor.active && (spec.forward ? key <= after : key >= after)) continue;
    if (!best || (spec.forward ? key < *best : key > *best)) best = key;
  }
  hit.stamp[0] = stamp[0];
  hit.stamp[1] = stamp[1];
  if (!best) return hit;
  hit.found = true;
  hit.row = spec.rows_first ? best->first : best->second;
  hit.column = spec.rows_first ? best->second : best->first;
  return hit;
}

MoxelReplaceOutcome replace_text(const MoxelDocumentView& view, const MoxelSearchSpec& spec,
                                 std::u16string_view replacement) {
  MoxelReplaceOutcome outcome;
  if (!spec_valid(view, spec)) {
    outcome.status = make_error("moxel-search-invalid");
    return outcome;
  }
  outcome.status = validate_text(replacement);
  if (!outcome.status.ok) return outcome;
  std::deque<MoxelBinaryCell> cells = view.cells;
  uint64_t changed = 0;
  uint64_t replacements = 0;
  const std::u16string pattern = spec.ignore_case ? fold_name_case(spec.pattern) : spec.pattern;
  for (auto& cell : cells) {
    if (!in_range(cell, spec)) continue;
    const std::u16string* text = target_text(cell, spec.target);
    if (text == nullptr || !text_matches(*text, spec)) continue;
    std::u16string updated;
    uint64_t count = 0;
    if (spec.whole_text) {
      updated = std::u16string(replacement);
      count = 1;
    } else {
      // Positions in the folded text are those of the original: folding maps unit to unit.
      const std::u16string scanned = spec.ignore_case ? fold_name_case(*text) : *text;
      size_t from = 0;
      for (size_t at = scanned.find(pattern); at != std::u16string::npos;
           at = scanned.find(pattern, from)) {
        // A text past the ceiling would be refused anyway; stop before it grows further.
        if (updated.size() + (at - from) + replacement.size() > kMaxTextBytes) {
          outcome.status = make_error("moxel-text-invalid");
          return outcome;
        }
        updated.append(*text, from, at - from);
        updated.append(replacement);
        from = at + pattern.size();
        ++count;
      }
      updated.append(*text, from, std::u16string::npos);
    }
    MoxelStatus status = validate_text(updated);
    if (!status.ok) {
      outcome.status = status;
      return outcome;
    }
    if (updated == *text) continue;
    (spec.target == 2 ? cell.details : cell.text) = std::move(updated);
    ++changed;
    replacements += count;
  }
  view.cells = std::move(cells);
  outcome.changed_cells = static_cast<uint32_t>(std::min<uint64_t>(changed, UINT32_MAX));
  outcome.replacements = static_cast<uint32_t>(std::min<uint64_t>(replacements, UINT32_MAX));
  outcome.status = make_ok();
  return outcome;
}

}  // namespace pelmora77::moxel
