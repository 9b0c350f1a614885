// Small operations that the provider's reads and writes share: the canonical word of an object
// kind, whether a value refers to a given target, the quarter shift of a totals period and the
// hash of a totals key in the postings writer's memo.
//
// Promises: every function is pure and thread-safe; only the period shift throws (standard
// invalid-argument and out-of-range errors for a malformed period).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

// "catalog", "document", "journal" or "account" for the kind words callers use in either
// language, singular or plural; empty for anything else.
std::u16string canonical_kind_word(const std::u16string& text);

// True when the value is a well-formed reference of the target's kind and, when the target names
// a metadata identity, of that metadata.
bool reference_matches_target(const std::u16string& target_kind, const std::u16string& target_id,
                              const value::V7Value& value);

// "YYYYM" or "YYYYMM" -> the first day, "YYYYMM01", of the month three months later.
std::string period_start_after_three_months(const std::string& period);

struct TotalsKey {
  uint32_t account = 0;
  uint32_t period = 0;
  uint32_t currency = 0;
  std::array<std::string, 4> texts;  // subconto and other key texts, as stored

  friend bool operator==(const TotalsKey&, const TotalsKey&) = default;
};

uint32_t totals_key_hash(const TotalsKey& key);

struct TotalsKeyHasher {
  size_t operator()(const TotalsKey& key) const { return totals_key_hash(key); }
};

}  // namespace pelmora77::data
