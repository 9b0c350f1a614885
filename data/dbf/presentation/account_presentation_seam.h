// The account decoding that presentations need: a stored account identity read back into the
// account value of its chart (code, name, chart), from the base's resident chart of accounts.
// An account that cannot be decoded answers nothing, and its cell is presented as a default value.
#pragma once

#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

// The decoded account value, or nothing when the account cannot be decoded.
std::optional<value::V7Value> decode_account_for_presentation(const std::u16string& base_folder,
                                                              const value::V7Value& account,
                                                              const std::string& identity_bytes);

}  // namespace pelmora77::data
