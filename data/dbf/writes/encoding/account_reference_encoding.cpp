// Account references in catalog, document and history columns.
#include "data/dbf/writes/encoding/account_reference_encoding.h"

#include <stdexcept>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "data/accounts/account_lookup.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/writes/encoding/field_encoding_context.h"

namespace pelmora77::data {

bool is_account_type(const std::u16string& type_text) {
  const std::u16string key = normalize_name_key(type_text);
  return key == u"счет" || key == u"account";
}

bool is_account_binding(const BindingEntry& binding) {
  return is_account_type(binding.type_text) || name_key_equals(binding.type_detail_1, u"account");
}

std::string encode_account_reference_field(const FieldEncodingContext& context,
                                           const value::V7Value& value, size_t width) {
  if (value.kind != value::kind::account_reference || !value.holds_well_formed_reference()) {
    throw std::runtime_error(
        "account field requires a typed account reference;kind=" + std::to_string(value.kind) +
        ";ref=" + (value.has_reference ? "1" : "0") +
        ";meta=" + text::ascii_from_wide(value.reference.metadata) +
        ";storage=" + text::ascii_from_wide(value.reference.storage));
  }
  if (width != 9 && width != 13) {
    throw std::runtime_error("account reference storage width is unsupported");
  }
  if (value.reference.empty) return width == 13 ? "   0     0   " : "     0   ";
  const std::optional<ResolvedAccountIdentity> resolved =
      context.resolve_account ? context.resolve_account(value) : std::nullopt;
  if (!resolved) throw std::runtime_error("account reference is unresolved");
  if (resolved->chart.size() != 4 || resolved->account.size() != 9) {
    throw std::runtime_error("resolved account raw identity has invalid width");
  }
  return width == 13 ? resolved->chart + resolved->account : resolved->account;
}

AccountResolver account_resolver_for_base(const std::u16string& base_directory) {
  return
      [base_directory](const value::V7Value& reference) -> std::optional<ResolvedAccountIdentity> {
        const account::AccountLookupResult found =
            account::decode_account_reference(base_directory, reference);
        if (!found.ok || !found.storage) return std::nullopt;
        return ResolvedAccountIdentity{found.storage->plan_bytes, found.storage->id_bytes};
      };
}

std::string account_reference_text(const std::u16string& base_directory,
                                   const value::V7Value& value) {
  FieldEncodingContext context;
  context.resolve_account = account_resolver_for_base(base_directory);
  return encode_account_reference_field(context, value, 13);
}

}  // namespace pelmora77::data
