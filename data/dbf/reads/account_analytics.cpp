// Account analytics over the provider's typed projection of 1SACCS (see the header).
#include "data/dbf/reads/account_analytics.h"

#include <cwctype>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "core/value/applied/value_reference.h"
#include "data/accounts/account_texts.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

bool is_space(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

std::u16string without_spaces(const std::u16string& text) {
  std::u16string kept;
  for (char16_t c : text) {
    if (!is_space(c)) kept.push_back(c);
  }
  return kept;
}

AccountAnalytics failure(std::u16string code, std::u16string message) {
  AccountAnalytics result;
  result.code = std::move(code);
  result.message = std::move(message);
  return result;
}

uint32_t require(const database::Table& table, const char* name) {
  const std::optional<uint32_t> index = database::find_field_index(table, name);
  if (!index) throw std::runtime_error("1SACCS schema is incomplete");
  return *index;
}

void build_projection(AccountAnalyticsProjection& projection, const std::u16string& base) {
  const database::Table table =
      database::read_table(database::to_fs_path(base) / std::filesystem::path("1SACCS.DBF"), true);
  const uint32_t id = require(table, "ID");
  const uint32_t plan = require(table, "PLANID");
  const uint32_t code = require(table, "SCHKOD");
  const uint32_t currency = require(table, "SCHV");
  const uint32_t quantity = require(table, "SCHKOL");
  require(table, "ISFOLDER");
  const uint32_t kinds[] = {require(table, "SC0"), require(table, "SC1"), require(table, "SC2")};
  for (const database::Row& row : table.rows) {
    if (row.deleted) continue;
    AccountAnalytics analytics;
    for (uint32_t field : kinds) {
      if (std::optional<std::u16string> kind =
              account::canonical_base36_id(field_value_to_text(row.values[field]))) {
        analytics.subconto_kinds.push_back(std::move(*kind));
      }
    }
    analytics.currency = field_value_is_true(row.values[currency]);
    analytics.quantity = field_value_is_true(row.values[quantity]);
    analytics.found = true;
    analytics.code = u"ok";
    projection.by_identity[field_value_to_text(row.values[plan]) + u"\n" +
                           field_value_to_text(row.values[id])] = analytics;
    projection.by_code[without_spaces(field_value_to_text(row.values[code]))] =
        std::move(analytics);
  }
  projection.built = true;
}

}  // namespace

bool field_value_is_true(const database::FieldValue& value) {
  const std::u16string text = to_upper_wide(trim_white_space(field_value_to_text(value)));
  return text == u"1" || text == u"TRUE" || text == u"ДА";
}

const AccountAnalytics* find_account_analytics(const AccountAnalyticsProjection& projection,
                                               const std::u16string& plan_id,
                                               const std::u16string& account_id,
                                               const std::u16string& code_key) {
  if (!account_id.empty()) {
    const auto found = projection.by_identity.find(plan_id + u"\n" + account_id);
    if (found != projection.by_identity.end()) return &found->second;
  }
  if (code_key.empty()) return nullptr;
  const auto found = projection.by_code.find(code_key);
  return found == projection.by_code.end() ? nullptr : &found->second;
}

AccountAnalytics DbfApplicationDataProvider::read_account_analytics(const value::V7Value& account) {
  const bool accepted =
      account.kind == value::kind::account_reference && account.has_reference &&
      (value::reference_is_well_formed(value::kind::account_reference, account.reference) ||
       !account.text.empty());
  if (!accepted) {
    return failure(u"account-reference-invalid", u"provider ожидает типизированную ссылку на счет");
  }
  std::u16string plan_id;
  std::u16string account_id;
  if (account.reference.identity_mode == value::identity_mode::storage) {
    const std::vector<std::u16string> words = account::split_words(account.reference.storage);
    if (!words.empty()) plan_id = words[0];
    if (words.size() > 1) account_id = words[1];
  }
  const std::u16string code_key = without_spaces(account.text);
  if (account_analytics_ == nullptr) {
    account_analytics_ = std::make_shared<AccountAnalyticsProjection>();
  }
  try {
    if (!account_analytics_->built) build_projection(*account_analytics_, base_directory_);
    if (const AccountAnalytics* found =
            find_account_analytics(*account_analytics_, plan_id, account_id, code_key)) {
      return *found;
    }
  } catch (const std::exception& error) {
    std::u16string message;
    for (const char* c = error.what(); *c != '\0'; ++c) {
      message.push_back(static_cast<unsigned char>(*c));
    }
    return failure(u"provider-error", message);
  }
  return failure(u"account-analytics-not-found",
                 u"счет отсутствует в типизированной проекции выбранной базы");
}

}  // namespace pelmora77::data
