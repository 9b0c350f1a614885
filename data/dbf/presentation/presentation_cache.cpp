// The reference presentation cache and its batch.
#include "data/dbf/presentation/presentation_cache.h"

#include <chrono>
#include <functional>

#include "core/value/applied/value_date_number.h"
#include "core/value/applied/value_reference.h"
#include "core/value/dates/calendar_date.h"

namespace pelmora77::data {

namespace {

std::u16string unsigned_text(uint64_t number) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

void set_all_texts(value::Presentation& presentation, const std::u16string& text, bool presented) {
  presentation.primary = text;
  presentation.secondary = text;
  presentation.tertiary = text;
  presentation.resolved = presented;
}

// The three texts become `text`, which may be the primary text itself, copied without a
// temporary: list pages present every plain cell this way.
void present_as_own_text(value::Presentation& presentation, const std::u16string& text) {
  if (&text != &presentation.primary) presentation.primary = text;
  presentation.secondary = presentation.primary;
  presentation.tertiary = presentation.primary;
  presentation.resolved = true;
}

size_t combine(size_t seed, size_t hash) {
  return seed ^ (hash + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace

void clear_presentation_statistics(PresentationStatistics& statistics) {
  statistics = PresentationStatistics{};
}

std::u16string format_presentation_statistics(const PresentationStatistics& statistics) {
  return u"presentation;rows=" + unsigned_text(statistics.rows) + u";unique-references=" +
         unsigned_text(statistics.unique_references) + u";resolved=" +
         unsigned_text(statistics.resolved) + u";missing=" + unsigned_text(statistics.missing) +
         u";cache-hits=" + unsigned_text(statistics.cache_hits) + u";storage-reads=" +
         unsigned_text(statistics.storage_reads) + u";elapsed-ms=" +
         unsigned_text(statistics.elapsed_ms);
}

bool operator==(const PresentationKey& a, const PresentationKey& b) {
  const value::Reference& x = a.reference;
  const value::Reference& y = b.reference;
  return a.kind == b.kind && x.storage == y.storage && x.metadata == y.metadata &&
         a.token == b.token && x.object_kind == y.object_kind && x.logical == y.logical &&
         x.type_scope == y.type_scope && x.empty == y.empty && x.identity_mode == y.identity_mode &&
         x.numeric_id == y.numeric_id && x.id_suffix == y.id_suffix;
}

PresentationKey make_presentation_key(const std::u16string& token, int32_t kind,
                                      const value::Reference& reference) {
  PresentationKey key{token, kind, reference};
  key.reference.type_detail.clear();
  return key;
}

size_t hash_presentation_key(const PresentationKey& key) {
  const std::hash<std::u16string> text;
  const value::Reference& reference = key.reference;
  size_t seed = text(reference.storage);
  seed = combine(seed, text(reference.metadata));
  seed = combine(seed, text(key.token));
  seed = combine(seed, text(reference.object_kind));
  seed = combine(seed, text(reference.logical));
  seed = combine(seed, text(reference.type_scope));
  seed = combine(seed, static_cast<size_t>(key.kind) * 31 + (reference.empty ? 1 : 0));
  seed = combine(seed, static_cast<size_t>(reference.identity_mode) * 131 +
                           static_cast<size_t>(static_cast<uint32_t>(reference.numeric_id)));
  return seed;
}

bool presentation_text_is_usable(const std::u16string& text, const value::Reference& reference) {
  if (text.empty() || text == reference.storage) return false;
  if (reference.object_kind != u"account" && !reference.logical.empty() &&
      text == reference.logical) {
    return false;
  }
  return !(text.size() >= 7 && text.compare(0, 7, u"dbf-id:") == 0);
}

void present_empty_reference(value::V7Value& value) {
  set_all_texts(value.presentation, std::u16string(), true);
}

void present_scalar_value(value::V7Value& value) {
  std::u16string text;
  switch (value.kind) {
    case value::kind::undefined:
    case value::kind::empty:
      present_empty_reference(value);
      return;
    case value::kind::date: {
      value::V7Date date;
      if (value::read_date_value(value, date)) {
        const std::string formatted = value::format_date_text(date);
        text.assign(formatted.begin(), formatted.end());
      }
      break;
    }
    case value::kind::boolean:
      text = value.boolean ? u"Истина" : u"Ложь";
      break;
    case value::kind::number:
      if (!value.number.empty()) {
        present_as_own_text(value.presentation, value.number);
        return;
      }
      [[fallthrough]];
    default:
      present_as_own_text(value.presentation,
                          value.presentation.resolved ? value.presentation.primary : value.text);
      return;
  }
  set_all_texts(value.presentation, text, true);
}

void complete_presentation(value::Presentation& presentation, const value::Reference& reference) {
  if (!presentation_text_is_usable(presentation.secondary, reference)) {
    presentation.secondary = presentation.primary;
  }
  if (!presentation_text_is_usable(presentation.tertiary, reference)) {
    presentation.tertiary = presentation.primary;
  }
}

namespace {

// A reference of the batch as the batch's own dedupe sees it: the fields that key equality
// compares, read in place (the token is one for the whole batch), so that a reference repeated
// on many rows costs a hash and a compare, not a copy of its key.
struct BatchReference {
  int32_t kind = 0;
  const value::Reference* reference = nullptr;
};

struct BatchReferenceHash {
  size_t operator()(const BatchReference& item) const {
    const std::hash<std::u16string_view> text;
    const value::Reference& reference = *item.reference;
    size_t seed = text(reference.storage);
    seed = combine(seed, text(reference.metadata));
    seed = combine(seed, text(reference.object_kind));
    seed = combine(seed, text(reference.logical));
    seed = combine(seed, text(reference.type_scope));
    seed = combine(seed, static_cast<size_t>(item.kind) * 31 + (reference.empty ? 1 : 0));
    return combine(seed, static_cast<size_t>(reference.identity_mode) * 131 +
                             static_cast<size_t>(static_cast<uint32_t>(reference.numeric_id)));
  }
};

struct BatchReferenceEqual {
  bool operator()(const BatchReference& a, const BatchReference& b) const {
    const value::Reference& x = *a.reference;
    const value::Reference& y = *b.reference;
    return a.kind == b.kind && x.storage == y.storage && x.metadata == y.metadata &&
           x.object_kind == y.object_kind && x.logical == y.logical &&
           x.type_scope == y.type_scope && x.empty == y.empty &&
           x.identity_mode == y.identity_mode && x.numeric_id == y.numeric_id &&
           x.id_suffix == y.id_suffix;
  }
};

// What the batch knows of one distinct reference: its full key (made once), the cache entry an
// unpresented occurrence found, or its slot among the references left for the resolver.
struct DistinctReference {
  PresentationKey key;
  const value::Presentation* cached = nullptr;
  bool looked_up = false;
  size_t pending = static_cast<size_t>(-1);
};

}  // namespace

PresentationBatch ReferencePresentationCache::resolve_batch(std::vector<value::V7Value> values,
                                                            const PresentationContext& context) {
  const auto start = std::chrono::steady_clock::now();
  PresentationBatch batch;
  batch.values = std::move(values);
  PresentationStatistics& statistics = batch.statistics;
  statistics.rows = static_cast<uint32_t>(batch.values.size());
  const bool use_cache = !context.session_token.empty();
  // Distinct references in first-seen order. The values are not moved while the batch runs, so
  // the map may point into them.
  std::unordered_map<BatchReference, size_t, BatchReferenceHash, BatchReferenceEqual> unique;
  std::vector<DistinctReference> distinct;
  std::vector<size_t> pending_keys;  // distinct indexes waiting for the resolver
  std::vector<std::vector<size_t>> pending_indexes;
  for (size_t i = 0; i < batch.values.size(); ++i) {
    value::V7Value& item = batch.values[i];
    if (!value::is_reference_kind(item.kind)) {
      present_scalar_value(item);
      continue;
    }
    if (!item.has_reference || !value::reference_is_well_formed(item.kind, item.reference)) {
      set_all_texts(item.presentation, kInvalidReferenceText, true);
      ++statistics.missing;
      continue;
    }
    if (item.reference.empty) {
      present_empty_reference(item);
      continue;
    }
    if (!context.enabled) {
      set_all_texts(item.presentation, std::u16string(), false);
      continue;
    }
    const auto [entry, inserted] =
        unique.emplace(BatchReference{item.kind, &item.reference}, distinct.size());
    if (inserted) {
      distinct.push_back({make_presentation_key(context.session_token, item.kind, item.reference)});
    }
    DistinctReference& known = distinct[entry->second];
    if (item.presentation.resolved &&
        presentation_text_is_usable(item.presentation.primary, item.reference)) {
      complete_presentation(item.presentation, item.reference);
      ++statistics.resolved;
      // A presentation stored here is what later occurrences must find in the cache.
      if (use_cache && entries_.emplace(known.key, item.presentation).second) {
        known.looked_up = false;
      }
      continue;
    }
    if (item.presentation.resolved) set_all_texts(item.presentation, std::u16string(), false);
    if (use_cache) {
      if (!known.looked_up) {
        const auto cached = entries_.find(known.key);
        known.cached = cached == entries_.end() ? nullptr : &cached->second;
        known.looked_up = true;
      }
      if (known.cached != nullptr) {
        item.presentation = *known.cached;
        ++statistics.cache_hits;
        if (known.cached->resolved) {
          ++statistics.resolved;
        } else {
          ++statistics.missing;
        }
        continue;
      }
    }
    if (known.pending == static_cast<size_t>(-1)) {
      known.pending = pending_keys.size();
      pending_keys.push_back(entry->second);
      pending_indexes.emplace_back();
    }
    pending_indexes[known.pending].push_back(i);
  }
  statistics.unique_references = static_cast<uint32_t>(distinct.size());

  std::vector<std::optional<value::Presentation>> resolutions(pending_keys.size());
  if (!pending_keys.empty() && context.resolver) {
    std::vector<presentation::PresentationReference> request;
    request.reserve(pending_keys.size());
    for (size_t slot = 0; slot < pending_keys.size(); ++slot) {
      request.push_back({distinct[pending_keys[slot]].key.kind,
                         batch.values[pending_indexes[slot].front()].reference});
    }
    const presentation::BatchResolution answer = context.resolver(request);
    statistics.storage_reads += answer.storage_reads;
    for (const presentation::ResolvedPresentation& resolved : answer.items) {
      if (!resolved.found ||
          !presentation_text_is_usable(resolved.presentation.primary, resolved.reference)) {
        continue;
      }
      const auto found = unique.find(BatchReference{resolved.value_kind, &resolved.reference});
      if (found == unique.end()) continue;
      const size_t slot = distinct[found->second].pending;
      if (slot == static_cast<size_t>(-1) || resolutions[slot]) continue;
      value::Presentation presentation = resolved.presentation;
      complete_presentation(presentation, resolved.reference);
      resolutions[slot] = presentation;
    }
  }
  for (size_t slot = 0; slot < pending_keys.size(); ++slot) {
    value::Presentation presentation;
    if (resolutions[slot]) {
      presentation = *resolutions[slot];
      // The resolver's texts are the object's own: the value shows them as presented.
      presentation.resolved = true;
      statistics.resolved += static_cast<uint32_t>(pending_indexes[slot].size());
    } else {
      set_all_texts(presentation, kObjectNotFoundText, false);
      statistics.missing += static_cast<uint32_t>(pending_indexes[slot].size());
    }
    if (use_cache) entries_[distinct[pending_keys[slot]].key] = presentation;
    for (size_t index : pending_indexes[slot]) batch.values[index].presentation = presentation;
  }
  statistics.elapsed_ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count() /
      1000000);
  return batch;
}

std::pair<value::V7Value, PresentationStatistics> ReferencePresentationCache::resolve_value(
    const value::V7Value& value, const PresentationContext& context) {
  PresentationBatch batch = resolve_batch({value}, context);
  value::V7Value presented = batch.values.empty() ? value::V7Value{} : batch.values.front();
  return {std::move(presented), batch.statistics};
}

std::optional<value::V7Value> ReferencePresentationCache::lookup_cached(
    const value::V7Value& value, const std::u16string& token) const {
  if (!value::is_reference_kind(value.kind) || !value.has_reference ||
      !value::reference_is_well_formed(value.kind, value.reference)) {
    return std::nullopt;
  }
  value::V7Value copy = value;
  if (value.reference.empty) {
    present_empty_reference(copy);
    return copy;
  }
  if (token.empty()) return std::nullopt;
  const auto found = entries_.find(make_presentation_key(token, value.kind, value.reference));
  if (found == entries_.end()) return std::nullopt;
  copy.presentation = found->second;
  return copy;
}

const value::Presentation* ReferencePresentationCache::find(
    const std::u16string& token, int32_t kind, const value::Reference& reference) const {
  const auto found = entries_.find(make_presentation_key(token, kind, reference));
  return found == entries_.end() ? nullptr : &found->second;
}

void ReferencePresentationCache::store(const std::u16string& token, int32_t kind,
                                       const value::Reference& reference,
                                       const value::Presentation& presentation) {
  entries_[make_presentation_key(token, kind, reference)] = presentation;
}

void ReferencePresentationCache::erase_token(const std::u16string& token) {
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    if (entry->first.token == token) {
      entry = entries_.erase(entry);
    } else {
      ++entry;
    }
  }
}

}  // namespace pelmora77::data
