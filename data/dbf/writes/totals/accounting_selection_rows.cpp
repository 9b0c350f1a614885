// The accounting selection rows (see the header).
#include "data/dbf/writes/totals/accounting_selection_rows.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

using own_document_storage::Image;

constexpr std::array<const char*, 5> kCommonFields = {"DATE", "TIME", "DOCID", "NUMBER", "CORNO"};

std::string text_of(Image& image, uint32_t row, const std::string& name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

void put_exact(Image& image, uint32_t row, const std::string& name, const std::string& text) {
  const database::Field& field = image.schema.fields[image.field_index(name)];
  if (text.size() != field.length) throw std::runtime_error("prepared DBF field length mismatch");
  image.write_exact_width_field(row, name, text);
}

// Whether subconto kinds stored as this text are kept in the subconto selection.
bool selectable_kind(const application::ApplicationModel& model, const std::string& stored) {
  const std::string trimmed = database::trim_ascii_spaces(stored);
  if (trimmed.empty()) return false;
  const std::optional<std::u16string> decimal = parse_base36(utf8_to_utf16(trimmed));
  if (!decimal || *decimal == u"0") return false;
  for (const application::SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    if (kind.id == *decimal) return kind.selection;
  }
  return false;
}

const application::AccountDefinition* find_definition(const application::ApplicationModel& model,
                                                      const std::u16string& id) {
  for (const application::ChartOfAccountsDefinition& chart : model.accounting.charts) {
    for (const application::AccountDefinition& account : chart.accounts) {
      if (account.id == id) return &account;
    }
  }
  return nullptr;
}

size_t definition_count(const application::ApplicationModel& model) {
  size_t count = 0;
  for (const application::ChartOfAccountsDefinition& chart : model.accounting.charts) {
    count += chart.accounts.size();
  }
  return count;
}

}  // namespace

std::vector<std::string> account_selection_chain(Image& accounts,
                                                 const application::ApplicationModel& model,
                                                 const std::string& identity) {
  if (is_blank_or_zero(identity.data(), identity.size())) return {};
  std::vector<std::string> chain = {identity};
  const std::optional<uint32_t> row = accounts.find_first_row("ID", identity);
  if (!row) throw std::runtime_error("selection account is missing");
  if (!database::find_field_index(accounts.schema, "PLANID") ||
      !database::find_field_index(accounts.schema, "MDID")) {
    return chain;
  }
  const std::string plan = text_of(accounts, *row, "PLANID");
  const std::optional<std::u16string> own =
      parse_base36(utf8_to_utf16(database::trim_ascii_spaces(text_of(accounts, *row, "MDID"))));
  const application::AccountDefinition* current = own ? find_definition(model, *own) : nullptr;
  for (size_t steps = definition_count(model);
       current != nullptr && !current->parent.empty() && steps > 0; --steps) {
    const application::AccountDefinition* parent = find_definition(model, current->parent);
    for (const application::ChartOfAccountsDefinition& chart : model.accounting.charts) {
      for (const application::AccountDefinition& account : chart.accounts) {
        if (parent == nullptr && account.account_code == current->parent) parent = &account;
      }
    }
    if (parent == nullptr) break;
    const std::u16string wanted = decimal_to_base36(parent->id);
    std::optional<uint32_t> found;
    for (uint32_t candidate = 0; candidate < accounts.row_count && !found; ++candidate) {
      if (accounts.is_row_deleted(candidate, false)) continue;
      if (utf8_to_utf16(database::trim_ascii_spaces(text_of(accounts, candidate, "MDID"))) ==
              wanted &&
          text_of(accounts, candidate, "PLANID") == plan) {
        found = candidate;
      }
    }
    if (!found) throw std::runtime_error("selection parent account is missing");
    const std::string parent_id = text_of(accounts, *found, "ID");
    if (std::find(chain.begin(), chain.end(), parent_id) != chain.end()) {
      throw std::runtime_error("selection account parent cycle");
    }
    chain.push_back(parent_id);
    current = parent;
  }
  return chain;
}

void write_accounting_selection_rows(Image* account_selection, Image* subconto_selection,
                                     Image& entries, Image& accounts,
                                     const application::ApplicationModel& model,
                                     const std::string& identity) {
  for (Image* image : {account_selection, subconto_selection}) {
    if (image != nullptr) image->mark_rows_deleted_by_docid(identity);
  }
  if (account_selection == nullptr && subconto_selection == nullptr) return;
  const std::vector<uint32_t> postings = entries.rows_with_field_value("DOCID", identity);
  if (postings.empty()) return;
  std::unordered_map<std::string, bool> selectable;
  std::unordered_map<std::string, std::vector<std::string>> chains;
  for (const uint32_t posting : postings) {
    std::array<std::string, 5> common;
    for (size_t i = 0; i < kCommonFields.size(); ++i) {
      common[i] = text_of(entries, posting, kCommonFields[i]);
    }
    const auto start_row = [&](Image& image) {
      const uint32_t row = image.append_row();
      for (size_t i = 0; i < kCommonFields.size(); ++i) {
        put_exact(image, row, kCommonFields[i], common[i]);
      }
      return row;
    };
    if (account_selection != nullptr) {
      // Each account of the posting once, with the sides it is on.
      std::map<std::string, uint8_t> sides;
      for (const bool debit : {true, false}) {
        const std::string account = text_of(entries, posting, debit ? "ACCDTID" : "ACCKTID");
        if (is_blank_or_zero(account.data(), account.size())) continue;
        auto known = chains.find(account);
        if (known == chains.end()) {
          known = chains.emplace(account, account_selection_chain(accounts, model, account)).first;
        }
        for (const std::string& member : known->second) sides[member] |= debit ? 1 : 2;
      }
      for (const auto& [account, flags] : sides) {
        const uint32_t row = start_row(*account_selection);
        put_exact(*account_selection, row, "ACCID", account);
        put_exact(*account_selection, row, "DT", (flags & 1) != 0 ? "*" : " ");
        put_exact(*account_selection, row, "KT", (flags & 2) != 0 ? "*" : " ");
      }
    }
    if (subconto_selection != nullptr) {
      std::vector<std::pair<std::string, std::string>> pairs;
      for (const char* side : {"DT", "KT"}) {
        for (int slot = 0; slot < 3; ++slot) {
          const std::string name = std::string(side) + "SC" + std::to_string(slot);
          const std::string kind = text_of(entries, posting, "V" + name);
          auto known = selectable.find(kind);
          if (known == selectable.end()) {
            known = selectable.emplace(kind, selectable_kind(model, kind)).first;
          }
          if (!known->second) continue;
          pairs.emplace_back(kind, text_of(entries, posting, name));
        }
      }
      std::sort(pairs.begin(), pairs.end());
      pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
      for (const auto& [kind, value] : pairs) {
        const uint32_t row = start_row(*subconto_selection);
        put_exact(*subconto_selection, row, "SBKINDID", kind);
        put_exact(*subconto_selection, row, "VAL", value);
      }
    }
  }
}

}  // namespace pelmora77::data
