// Small helpers of the module context.
#include "runtime/module/runtime_helpers.h"

#include "core/value/applied/value_reference.h"
#include "metadata/model/application_model.h"

namespace pelmora77::account {

std::optional<bool> is_account_in_group(const std::vector<application::AccountDefinition>& chart,
                                        const application::AccountDefinition& subject,
                                        const value::V7Value& group) {
  if (group.kind != value::kind::account_reference || !group.has_reference ||
      !value::reference_is_well_formed(group.kind, group.reference))
    return std::nullopt;
  if (group.reference.empty) return false;
  // An account reference carries its account's identity as its storage identity, or as its
  // logical name when it has no storage identity.
  const std::u16string& group_identity =
      group.reference.storage.empty() ? group.reference.logical : group.reference.storage;
  const application::AccountDefinition* found = nullptr;
  for (const application::AccountDefinition& definition : chart) {
    if (definition.id == group_identity) {
      found = &definition;
      break;
    }
  }
  if (!found) return std::nullopt;
  const application::AccountDefinition* current = &subject;
  for (size_t steps = 0; steps <= chart.size(); ++steps) {
    if (current->id == group_identity) return true;
    const std::u16string& parent = current->parent;
    if (parent.empty() || parent == u"0") return false;
    const application::AccountDefinition* next = nullptr;
    for (const application::AccountDefinition& definition : chart) {
      if (definition.id == parent) {
        next = &definition;
        break;
      }
    }
    if (!next) return false;
    current = next;
  }
  return false;
}

}  // namespace pelmora77::account

namespace pelmora77::module {

std::string decimal_to_base36(std::u16string_view digits) {
  if (digits.empty()) return {};
  uint64_t value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return {};
    const uint64_t digit = static_cast<uint64_t>(c - u'0');
    if (value > (UINT64_MAX - digit) / 10) return {};
    value = value * 10 + digit;
  }
  if (value == 0) return {};
  std::string result;
  while (value != 0) {
    const auto digit = static_cast<int>(value % 36);
    result.insert(result.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10));
    value /= 36;
  }
  return result;
}

std::string SqlitePriceQueryState::next_statement_id(std::string_view kind) {
  const uint64_t taken = next_id++;
  return "sqlite-price/" + std::string(kind) + "/" + std::to_string(taken);
}

}  // namespace pelmora77::module
