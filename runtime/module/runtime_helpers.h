// Small helpers of the module context: the group membership of accounts by the chart's
// definitions, the base-36 form of decimal identifiers and the handle texts of the emulated
// price database objects.
//
// Promises: stateless except for the price state's counter; bad input gives an empty or absent
// result, never an exception; the account walk stops on cycles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/applied/v7_value.h"

namespace pelmora77::application {
struct AccountDefinition;
}

namespace pelmora77::account {

// Whether `subject` lies in the group `group` (an account reference) of the chart whose
// definitions are given; absent when the group is no well-formed account reference or names no
// account of the chart.
std::optional<bool> is_account_in_group(const std::vector<application::AccountDefinition>& chart,
                                        const application::AccountDefinition& subject,
                                        const value::V7Value& group);

}  // namespace pelmora77::account

namespace pelmora77::module {

// The decimal digits' value (non-zero, fitting 64 bits) in base 36 with 0-9 and A-Z; empty for
// anything else.
std::string decimal_to_base36(std::u16string_view digits);

// The emulated price database of one session: one counter for the handles of all its objects.
struct SqlitePriceQueryState {
  uint64_t next_id = 1;
  // "sqlite-price/<kind>/<n>".
  std::string next_statement_id(std::string_view kind);
};

}  // namespace pelmora77::module
