// The stored text of a reference to an account of a chart of accounts: the 9-character account
// identity, or in a 13-character column the chart's 4-character identity followed by it.
//
// Promises: nothing is written; every failure is a std::runtime_error with a fixed text.
#pragma once

#include <cstddef>
#include <string>

#include "data/dbf/writes/encoding/field_encoding_context.h"

namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

struct BindingEntry;
struct FieldEncodingContext;

// True when the declared type text, as a name key, is "счет" or "account".
bool is_account_type(const std::u16string& type_text);

// An account binding: by its declared type, or by the reference kind the model resolved it to.
bool is_account_binding(const BindingEntry& binding);

// Throws "account field requires a typed account reference;kind=<k>;ref=<0|1>;meta=<m>;
// storage=<s>" for anything but a well-formed account reference, "account reference storage
// width is unsupported" for a width other than 9 and 13, "account reference is unresolved" when
// the context's resolver finds no account, and "resolved account raw identity has invalid width"
// when what it finds is not 4 and 9 characters. The empty reference gives "     0   " (9) or
// "   0     0   " (13).
std::string encode_account_reference_field(const FieldEncodingContext& context,
                                           const value::V7Value& value, size_t width);

// The resolver the encoders consult for account references of a base: the account the typed
// reference names in the base's resident chart of accounts (1SACCS), as its PLANID and ID bytes.
// Nothing for a reference that names no account of the base.
AccountResolver account_resolver_for_base(const std::u16string& base_directory);

// The 13-character stored text (PLANID and ID) of an account reference of the base, as the
// constants and periodic writers store it. Throws "account reference is unresolved".
std::string account_reference_text(const std::u16string& base_directory,
                                   const value::V7Value& value);

}  // namespace pelmora77::data
