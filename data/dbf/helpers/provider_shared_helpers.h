// Small operations that the provider's reads and writes share: the canonical word of an object
// kind, whether a value refers to a given target, the quarter shift of a totals period, the
// hash of a totals key in the postings writer's memo and the storage key texts (catalog code,
// document number and date) of a reference whose presentation is not known yet.
//
// Promises: every function is thread-safe; only the period shift throws (standard
// invalid-argument and out-of-range errors for a malformed period). The key resolution reads
// the referenced table and reports anything missing as no key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/dbf/values/storage_value_tests.h"

namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

class DbfApplicationDataProvider;
class DbfCandidateSelectionScope;

// "catalog", "document", "journal" or "account" for the kind words callers use in either
// language, singular or plural; empty for anything else.
std::u16string canonical_kind_word(const std::u16string& text);

// A qualified name split at its first ".": the two parts trimmed ("Справочник.Товары" gives
// "Справочник" and "Товары"); a name without a dot gives the one trimmed text.
std::vector<std::u16string> split_qualified_name(const std::u16string& name);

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

// For a well-formed reference whose presentation is not yet known and whose storage identity is
// a "dbf-id:" identity: the catalog code key, else the document number key; none otherwise.
std::optional<ReferenceKeyTexts> resolve_reference_key(const value::V7Value& value,
                                                       const application::ApplicationModel& model,
                                                       const DataDictionaryMap& map);

// When the scope is the provider's and its journal CDX statistics run: releases the thread's
// cached readers of the journal's CDX file except those of the tag "DOCTYPE". False when the
// scope is another provider's or inactive, or the thread has no reader cache.
bool trim_candidate_scope_readers(const DbfCandidateSelectionScope& scope,
                                  const DbfApplicationDataProvider& provider);

}  // namespace pelmora77::data
