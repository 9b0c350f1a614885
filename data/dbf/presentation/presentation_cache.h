// Presentations of values in batches: the provider-wide cache of reference presentations, the
// batch that presents a whole page of values with one storage resolver call, the statistics the
// page readers append to their plan text, and the rules that decide whether a text may stand as
// a reference's presentation.
//
// Promises: a batch never fails for a bad value (an ill-formed reference is shown as
// "<некорректная ссылка>", one the resolver does not find as "<Объект не найден>"); storage is
// read only through the context's resolver, once per batch, each distinct key asked once. The
// cache is not synchronised: its owner (the provider) serialises its use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value/applied/v7_value.h"

namespace pelmora77::presentation {

// One distinct reference handed to the batch resolver.
struct PresentationReference {
  int32_t value_kind = 0;
  value::Reference reference;
};

struct ResolvedPresentation {
  int32_t value_kind = 0;
  value::Reference reference;
  bool found = true;
  value::Presentation presentation;
};

struct BatchResolution {
  std::vector<ResolvedPresentation> items;
  uint32_t storage_reads = 0;
};

using BatchResolver = std::function<BatchResolution(const std::vector<PresentationReference>&)>;

}  // namespace pelmora77::presentation

namespace pelmora77::data {

inline constexpr char16_t kInvalidReferenceText[] = u"<некорректная ссылка>";
inline constexpr char16_t kObjectNotFoundText[] = u"<Объект не найден>";

struct PresentationStatistics {
  uint32_t rows = 0;
  uint32_t unique_references = 0;
  uint32_t resolved = 0;
  uint32_t missing = 0;
  uint32_t cache_hits = 0;
  uint32_t storage_reads = 0;
  uint64_t elapsed_ms = 0;
};

void clear_presentation_statistics(PresentationStatistics& statistics);
// "presentation;rows=..;unique-references=..;resolved=..;missing=..;cache-hits=..;
// storage-reads=..;elapsed-ms=..".
std::u16string format_presentation_statistics(const PresentationStatistics& statistics);

// The caller's frame of one batch: an empty token neither reads nor writes the cache; without a
// resolver pending references end as not found; a context that is not enabled presents no
// reference at all.
struct PresentationContext {
  std::u16string session_token;
  presentation::BatchResolver resolver;
  bool enabled = true;
};

struct PresentationBatch {
  std::vector<value::V7Value> values;
  PresentationStatistics statistics;
};

// Token, kind and the reference fields equality compares (the alternate name is not one).
struct PresentationKey {
  std::u16string token;
  int32_t kind = 0;
  value::Reference reference;
};
bool operator==(const PresentationKey& a, const PresentationKey& b);
PresentationKey make_presentation_key(const std::u16string& token, int32_t kind,
                                      const value::Reference& reference);
size_t hash_presentation_key(const PresentationKey& key);
struct PresentationKeyHash {
  size_t operator()(const PresentationKey& key) const { return hash_presentation_key(key); }
};

// False for an empty text, the storage identity, the logical identity (accounts excepted) and
// any text beginning with "dbf-id:".
bool presentation_text_is_usable(const std::u16string& text, const value::Reference& reference);

// Three empty texts, presented.
void present_empty_reference(value::V7Value& value);
// Dates as DD.MM.YYYY, numbers by their digits, booleans "Истина"/"Ложь", anything else by its
// presented text or string payload; all three texts, presented.
void present_scalar_value(value::V7Value& value);
// The second and third texts fall back to the primary one where they are not usable.
void complete_presentation(value::Presentation& presentation, const value::Reference& reference);

class ReferencePresentationCache {
 public:
  PresentationBatch resolve_batch(std::vector<value::V7Value> values,
                                  const PresentationContext& context);
  std::pair<value::V7Value, PresentationStatistics> resolve_value(
      const value::V7Value& value, const PresentationContext& context);
  // The value with its cached presentation (an empty reference presented with empty texts), or
  // nothing; never reads storage.
  std::optional<value::V7Value> lookup_cached(const value::V7Value& value,
                                              const std::u16string& token) const;
  // The entry of one key, whatever the token (empty included), for the provider core.
  const value::Presentation* find(const std::u16string& token, int32_t kind,
                                  const value::Reference& reference) const;
  void store(const std::u16string& token, int32_t kind, const value::Reference& reference,
             const value::Presentation& presentation);
  void clear() { entries_.clear(); }
  // Forgets every entry stored under this token.
  void erase_token(const std::u16string& token);
  size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<PresentationKey, value::Presentation, PresentationKeyHash> entries_;
};

}  // namespace pelmora77::data
