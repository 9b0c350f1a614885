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

}  // namespace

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
        if (!accounts.find_first_row("ID", account)) {
          throw std::runtime_error("selection account is missing");
        }
        sides[account] |= debit ? 1 : 2;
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
