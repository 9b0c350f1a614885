// The records of the chart of accounts as lookups hand them out: the stored fields of one 1SACCS
// row, the decoded row, the resident chart with its hierarchy, and the request and answer of an
// account lookup. Plain values; an answer is copied out to every caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"

namespace pelmora77::account {

// The stored part of one 1SACCS row. Byte texts are the cells exactly as stored (Windows-1251,
// blanks kept): a 9-character field receives `id_bytes`, a 13-character one `plan_bytes` then
// `id_bytes`.
struct AccountRowStorage {
  std::string id_bytes;
  std::string plan_bytes;
  std::string active_bytes;
  std::string level_bytes;  // empty when the table has no LEVEL
  bool currency = false;
  bool quantity = false;
  bool folder = false;
  std::vector<std::u16string> subconto_kinds;  // decimal ids of SC0..SC2 that have one

  friend bool operator==(const AccountRowStorage&, const AccountRowStorage&) = default;
};

struct AccountRow {
  std::u16string id;           // ID trimmed
  std::u16string plan_id;      // PLANID trimmed
  std::u16string code;         // SCHKOD normalized
  std::u16string name;         // SCHIM trimmed
  std::u16string metadata_id;  // MDID in decimal, or empty
  AccountRowStorage storage;
};

struct ResidentAccount {
  int32_t index = 0;
  std::u16string plan_id;
  std::u16string id;
  std::u16string metadata_id;
  std::vector<int32_t> path;  // itself, its parent, ... up to its level-1 account; empty if invalid
  bool hierarchy_invalid = false;
};

// Every live account of every chart of the base, in table order. Never changed once built.
struct ResidentAccountPlan {
  uint64_t generation = 0;
  std::vector<ResidentAccount> accounts;
};

namespace lookup_kind {
inline constexpr int32_t by_code = 0;
inline constexpr int32_t by_reference = 1;  // chart and account id
inline constexpr int32_t by_stored_id = 2;
}  // namespace lookup_kind

struct AccountLookupRequest {
  int32_t kind = lookup_kind::by_code;
  std::u16string code;                  // normalized (by code)
  std::optional<std::u16string> chart;  // PLANID as stored, trimmed
  std::u16string account_id;            // ID trimmed (by reference)
  std::string stored_id;                // ID bytes (by stored id)
  std::u16string metadata_id;           // carried by a typed reference; may be empty
};

struct AccountLookupResult {
  bool ok = false;
  std::u16string code;
  std::u16string message;
  value::V7Value value;  // the account (kind 13), the empty account or undefined on failure
  std::optional<AccountRowStorage> storage;
  std::u16string chart_id;  // PLANID in decimal, or ""
};

}  // namespace pelmora77::account
