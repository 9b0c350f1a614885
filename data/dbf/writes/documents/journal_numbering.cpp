// Journal questions of document numbering and identity allocation, by row scan and by index
// tags; see journal_numbering.h. The index answers walk a tag downwards from the top of the
// wanted key range and stop as soon as no key further down can hold a larger value, so a
// well-kept journal answers after a handful of keys whatever its size.
#include "data/dbf/writes/documents/journal_numbering.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "data/dbf/values/dbf_identity.h"
#include "platform/file.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/images/index/cdx_lookup_cache.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

constexpr uint32_t kWalkBatch = 32;

struct Column {
  uint32_t offset = 0;
  uint32_t width = 0;
  std::string_view of(std::span<const uint8_t> row) const {
    return {reinterpret_cast<const char*>(row.data()) + offset, width};
  }
};

Column column(Image& image, std::string_view name) {
  const uint32_t field = image.field_index(name);
  return {image.field_offsets[field], image.schema.fields[field].length};
}

std::string_view numbering_trim_spaces(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The value of an all-digit text; none for another text, an empty one or more than 64 bits.
std::optional<uint64_t> digits_value(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string normalized_expression(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
  }
  return out;
}

// A tag of the journal's index whose expression is `expression` (or, with led_by, begins with
// it followed by "+"), ascending, and unfiltered (or, with live_only_allowed, filtered to live
// rows). None when the table has no index file.
std::optional<database::CdxTagMetadata> usable_tag(Image& image, std::string_view expression,
                                                   bool led_by, bool live_only_allowed) {
  const std::u16string index = image.cdx_path();
  if (!platform::file_info(index)) return std::nullopt;
  for (const database::CdxTagMetadata& tag : cached_cdx_tags(index)) {
    if (tag.descending) continue;
    const std::string filter = normalized_expression(tag.filter_expression);
    if (!filter.empty() && !(live_only_allowed && filter == ".NOT.DELETED()")) continue;
    const std::string text = normalized_expression(tag.key_expression);
    if (text == expression) return tag;
    if (led_by && text.size() > expression.size() &&
        text.compare(0, expression.size(), expression) == 0 && text[expression.size()] == '+') {
      return tag;
    }
  }
  return std::nullopt;
}

database::CdxKey key_of(std::string_view text) {
  return database::CdxKey(text.begin(), text.end());
}

// Walks the tag's keys in [lower, upper) downwards, handing the visitor each committed row
// (record number made a row index and checked); stops when the visitor returns false.
template <typename Visitor>
void walk_down(Image& image, const database::CdxTagMetadata& tag, const database::CdxKey& lower,
               const database::CdxKey& upper, Visitor&& visitor) {
  database::scan_cdx_range(
      database::to_fs_path(image.cdx_path()), tag.name, lower, upper, kWalkBatch,
      [&](const database::CdxRecordBatch& batch) {
        for (const uint32_t row :
             own_document_storage::rows_from_cdx_record_numbers(image, batch)) {
          if (!visitor(row)) return false;
        }
        return true;
      },
      true);
}

bool in_overlay(const Image& image, uint32_t row) { return image.overlay.count(row) != 0; }

// --- numbers of a scope ---------------------------------------------------------------------

struct ScopeColumns {
  Column prefix;
  Column number;
  Column identity;
};

void count_scope_row(std::span<const uint8_t> row, const ScopeColumns& columns,
                     const std::string& scope, const std::string& number,
                     const std::string& own_identity, ScopeNumbers& out) {
  if (row[0] == '*' || columns.prefix.of(row) != scope) return;
  if (!own_identity.empty() && columns.identity.of(row) == own_identity) return;
  const std::string_view stored = numbering_trim_spaces(columns.number.of(row));
  if (stored == number) out.duplicate = true;
  if (const std::optional<uint64_t> value = digits_value(stored)) {
    out.largest = std::max(out.largest, *value);
  }
}

ScopeNumbers scan_scope_rows(Image& journal, const ScopeColumns& columns, const std::string& scope,
                             const std::string& number, const std::string& own_identity) {
  ScopeNumbers out;
  for (uint32_t row = 0; row < journal.row_count; ++row) {
    count_scope_row(journal.row_bytes(row), columns, scope, number, own_identity, out);
  }
  return out;
}

ScopeNumbers indexed_scope_numbers(Image& journal, const database::CdxTagMetadata& tag,
                                   const ScopeColumns& columns, const std::string& scope,
                                   const std::string& number, const std::string& own_identity) {
  ScopeNumbers out;
  const uint32_t width = columns.number.width;
  // Changed and appended rows first: the index knows only their committed keys.
  for (const auto& entry : journal.overlay) {
    count_scope_row(journal.row_bytes(entry.first), columns, scope, number, own_identity, out);
  }
  // The number is taken when a row holds it with any padding of the column.
  std::vector<std::string> keys;
  if (number.size() <= width) {
    for (size_t lead = 0; lead + number.size() <= width; ++lead) {
      keys.push_back(scope + std::string(lead, ' ') + number +
                     std::string(width - lead - number.size(), ' '));
      if (number.empty()) break;
    }
  }
  if (!out.duplicate && !keys.empty()) {
    const auto found = journal.rows_by_keys(tag.key_expression, keys, true);
    if (!found) return scan_scope_rows(journal, columns, scope, number, own_identity);
    for (const std::vector<uint32_t>& rows : *found) {
      for (const uint32_t row : rows) {
        ScopeNumbers probe;
        count_scope_row(journal.row_bytes(row), columns, scope, number, own_identity, probe);
        out.duplicate = out.duplicate || probe.duplicate;
      }
    }
  }
  // Every all-digit number lies between the scope's blank number and nines; the walk stops
  // once no key below can hold a larger number than the largest found.
  const database::CdxKey lower = key_of(scope + std::string(width, ' '));
  const database::CdxKey upper = key_of(scope + std::string(width - 1, '9') + ":");
  const std::string no_identity;
  walk_down(journal, tag, lower, upper, [&](uint32_t row) {
    const std::span<const uint8_t> committed = journal.committed_row(row);
    const std::string indexed(columns.number.of(committed));
    if (!in_overlay(journal, row)) {
      ScopeNumbers probe;
      count_scope_row(committed, columns, scope, number, own_identity, probe);
      out.largest = std::max(out.largest, probe.largest);
    }
    const std::optional<uint64_t> bound = largest_number_sorting_at_or_below(indexed);
    return bound && *bound > out.largest;
  });
  return out;
}

// --- identity counters ----------------------------------------------------------------------

bool is_base36_upper(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

uint64_t base36_digit(char c) {
  return c <= '9' ? static_cast<uint64_t>(c - '0') : static_cast<uint64_t>(c - 'A' + 10);
}

// A counter right-aligned in spaces, upper case, without a leading zero: every valid counter
// that sorts below it has a smaller value. Its value, or none for another form.
std::optional<uint64_t> canonical_counter(std::string_view counter) {
  const size_t first = counter.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  if (counter[first] == '0' && first + 1 != counter.size()) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = first; i < counter.size(); ++i) {
    if (!is_base36_upper(counter[i])) return std::nullopt;
    value = value * 36 + base36_digit(counter[i]);
  }
  return value;
}

void count_identity_row(std::span<const uint8_t> row, const Column& identity,
                        const std::string& suffix, uint64_t& highest) {
  if (identity.width != 9) return;
  const std::string_view text = identity.of(row);
  if (text.substr(6) != suffix) return;
  highest = std::max(highest, decode_base36_storage_number(std::string(text.substr(0, 6))));
}

}  // namespace

std::optional<uint64_t> largest_number_sorting_at_or_below(const std::string& bound) {
  const size_t width = bound.size();
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bound[i]); };
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  std::optional<uint64_t> best;
  const auto offer = [&](const std::string& digits) {
    // More than 19 digits may still be a 64-bit number with leading zeros: no useful bound.
    const uint64_t value = digits.size() > 19 ? kMax : *digits_value(digits);
    best = std::max(best.value_or(0), value);
  };
  for (size_t lead = 0; lead < width; ++lead) {
    // The leading spaces against the bound: already below it, equal so far, or above it.
    bool below = false;
    for (size_t i = 0; i < lead && !below; ++i) {
      if (byte(i) == ' ') continue;
      if (byte(i) < ' ') return best;  // this and every longer run of spaces sorts above
      below = true;
    }
    for (size_t count = 1; lead + count <= width; ++count) {
      if (below) {
        offer(std::string(count, '9'));
        continue;
      }
      // The largest `count` digits that, followed by spaces, do not pass the rest of the bound.
      std::string digits;
      std::optional<size_t> lowerable;  // last position taken equal to a digit above '0'
      bool fits = true;
      bool done = false;
      for (size_t i = 0; i < count && !done; ++i) {
        const unsigned char c = byte(lead + i);
        if (c > '9') {
          digits.append(count - i, '9');
          done = true;
        } else if (c >= '0') {
          if (c > '0') lowerable = i;
          digits.push_back(static_cast<char>(c));
        } else {
          fits = false;
          done = true;
        }
      }
      if (fits && !done) {
        for (size_t i = lead + count; i < width; ++i) {
          if (byte(i) == ' ') continue;
          fits = byte(i) > ' ';
          break;
        }
      }
      if (!fits) {
        if (!lowerable) continue;
        digits.resize(*lowerable);
        digits.push_back(static_cast<char>(bound[lead + *lowerable] - 1));
        digits.append(count - *lowerable - 1, '9');
      }
      offer(digits);
    }
  }
  return best;
}

std::optional<uint32_t> first_live_journal_row_of_kind(Image& journal, const std::string& kind_id,
                                                       JournalLookup lookup) {
  const Column kind = column(journal, "IDDOCDEF");
  if (lookup == JournalLookup::index_when_available && kind.width == kind_id.size()) {
    // A kind without any row is known from the index at once; otherwise the first row in row
    // order is near the start of a journal that holds the kind at all.
    if (const auto tag = usable_tag(journal, "IDDOCDEF", true, true)) {
      bool present = false;
      for (const auto& entry : journal.overlay) {
        present = present || kind.of(entry.second) == kind_id;
      }
      if (!present) {
        present = !database::seek_cdx_prefix(database::to_fs_path(journal.cdx_path()), tag->name,
                                             key_of(kind_id), 0, 1, false, true)
                       .records.empty();
      }
      if (!present) return std::nullopt;
    }
  }
  for (uint32_t row = 0; row < journal.row_count; ++row) {
    const std::span<const uint8_t> bytes = journal.row_bytes(row);
    if (bytes[0] != '*' && kind.of(bytes) == kind_id) return row;
  }
  return std::nullopt;
}

ScopeNumbers scan_scope_numbers(Image& journal, const std::string& scope, const std::string& number,
                                const std::string& own_identity, JournalLookup lookup) {
  const ScopeColumns columns{column(journal, "DNPREFIX"), column(journal, "DOCNO"),
                             column(journal, "IDDOC")};
  if (lookup == JournalLookup::index_when_available && columns.prefix.width == scope.size() &&
      columns.number.width > 0) {
    if (const auto tag = usable_tag(journal, "DNPREFIX+DOCNO", false, true)) {
      return indexed_scope_numbers(journal, *tag, columns, scope, number, own_identity);
    }
  }
  return scan_scope_rows(journal, columns, scope, number, own_identity);
}

uint64_t highest_document_counter(Image& journal, const std::string& suffix, uint64_t start,
                                  JournalLookup lookup) {
  const Column identity = column(journal, "IDDOC");
  uint64_t highest = start;
  // Deleted rows keep their identities taken, so only an unfiltered tag can answer.
  const std::optional<database::CdxTagMetadata> tag =
      lookup == JournalLookup::index_when_available && identity.width == 9
          ? usable_tag(journal, "IDDOC", false, false)
          : std::nullopt;
  if (!tag) {
    for (uint32_t row = 0; row < journal.row_count; ++row) {
      count_identity_row(journal.row_bytes(row), identity, suffix, highest);
    }
    return highest;
  }
  for (const auto& entry : journal.overlay) {
    count_identity_row(entry.second, identity, suffix, highest);
  }
  // From the lowest possible key to the end of the tag.
  const database::CdxKey lowest(tag->key_length, 0);
  walk_down(journal, *tag, lowest, database::CdxKey{}, [&](uint32_t row) {
    const std::span<const uint8_t> committed = journal.committed_row(row);
    if (!in_overlay(journal, row)) count_identity_row(committed, identity, suffix, highest);
    // Keys further down hold counters no larger than this one's when it is well formed.
    const std::optional<uint64_t> counter = canonical_counter(identity.of(committed).substr(0, 6));
    return !(counter && *counter <= highest);
  });
  return highest;
}

}  // namespace pelmora77::data
