// The memos of the postings and totals writers: work that repeats for the same key within one
// posting (the totals rows of a totals key, the conversion of a value, a record computed from a
// text) is done once and answered from the memo afterwards. A memo belongs to one writer on one
// thread and lives as long as that writer's operation.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>

#include "core/value/applied/v7_value.h"
#include "data/dbf/helpers/provider_shared_helpers.h"

namespace pelmora77::data {

// Rows by totals key, hashed with totals_key_hash and compared member by member.
template <class Rows>
class TotalsRowMemo {
 public:
  // The stored rows of the key; build(key) makes them the first time the key is asked for. A
  // failing build stores nothing.
  template <class Build>
  const Rows& rows(const TotalsKey& key, Build&& build) {
    if (const auto found = rows_.find(key); found != rows_.end()) return found->second;
    return rows_.emplace(key, build(key)).first->second;
  }
  size_t size() const { return rows_.size(); }

 private:
  std::unordered_map<TotalsKey, Rows, TotalsKeyHasher> rows_;
};

// Results by text key: a value's conversion keyed by its memo key (below), or any record
// computed from a text.
template <class Result>
class TextKeyedMemo {
 public:
  template <class Build>
  const Result& get(const std::u16string& key, Build&& build) {
    if (const auto found = results_.find(key); found != results_.end()) return found->second;
    return results_.emplace(key, build()).first->second;
  }
  size_t size() const { return results_.size(); }

 private:
  std::unordered_map<std::u16string, Result> results_;
};

// The key under which a value's conversion is memoised: its kind, the metadata of a reference
// and its scalar text (number, date, flag, identity or text), so that values that convert
// differently never share an entry.
inline std::u16string value_memo_key(const value::V7Value& value) {
  std::u16string key;
  for (const char digit : std::to_string(value.kind)) key.push_back(static_cast<char16_t>(digit));
  key += u'|';
  if (value.has_reference) key += value.reference.metadata;
  key += u'|';
  key += value.scalar_text();
  return key;
}

}  // namespace pelmora77::data
