// The accounting totals recalculation (see the header).
#include "data/dbf/writes/totals/accounting_recalculation.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "core/value/numbers/decimal.h"
#include "data/dbf/writes/documents/document_dates.h"
#include "data/dbf/writes/totals/account_layouts.h"
#include "data/dbf/writes/totals/correspondence_rows.h"
#include "data/dbf/writes/totals/posting_totals_deltas.h"
#include "data/dbf/writes/totals/totals_index_batch.h"
#include "data/dbf/writes/totals/totals_row_lookup.h"
#include "storage/dbf/dbf_field_encoding.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/ib_files.h"
#include "storage/images/accounting_totals_rows.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

using own_document_storage::Image;

[[noreturn]] void stop_recalculation(const std::string& text) { throw std::runtime_error(text); }

std::string recalc_quarter_of(const std::string& date) {
  if (date.size() != 8) stop_recalculation("accounting entry date is not D8");
  if (date[4] < '0' || date[4] > '9' || date[5] < '0' || date[5] > '9') {
    stop_recalculation("accounting entry month is invalid");
  }
  const int month = (date[4] - '0') * 10 + (date[5] - '0');
  if (month < 1 || month > 12) stop_recalculation("accounting entry month is invalid");
  const int first = 3 * ((month - 1) / 3) + 1;
  return date.substr(0, 4) + (first < 10 ? "0" : "") + std::to_string(first) + "01";
}

std::string recalc_next_quarter(const std::string& quarter) {
  unsigned year = static_cast<unsigned>(std::stoul(quarter.substr(0, 4)));
  unsigned month = static_cast<unsigned>(std::stoul(quarter.substr(4, 2))) + 3;
  if (month > 12) {
    month -= 12;
    ++year;
  }
  std::string text = std::to_string(year);
  text.insert(0, text.size() < 4 ? 4 - text.size() : 0, '0');
  return text + (month < 10 ? "0" : "") + std::to_string(month) + "01";
}

std::string raw_cell(Image& image, uint32_t row, const char* name) {
  const std::vector<uint8_t> bytes = image.field_bytes(row, name, false);
  return std::string(bytes.begin(), bytes.end());
}

// One totals row in the making: its key and its seven amounts (SD, OBDT1, OBKT1, ...).
struct PendingTotals {
  AccountingTotalsRow record;
  std::array<value::Decimal, 7> cells{};
};

struct PendingCorrespondence {
  std::string debit_account;
  std::string credit_account;
  std::string debit_flags;
  std::string credit_flags;
  std::string kind;
  std::string currency;
  std::array<value::Decimal, 3> cells{};
};

void add_into(value::Decimal& cell, const value::Decimal& amount, const char* column) {
  value::Decimal sum;
  if (!value::decimal_add(cell, amount, sum)) {
    stop_recalculation(std::string("accounting total overflow: ") + column);
  }
  cell = std::move(sum);
}

using TotalsMap = std::map<std::string, PendingTotals>;  // by index key: the tag's order

void add_total(TotalsMap& totals, AccountingTotalsRow record, size_t cell,
               const value::Decimal& amount) {
  const std::string key = totals_record_key(record) + record.flags;
  auto found = totals.find(key);
  if (found == totals.end())
    found = totals.emplace(key, PendingTotals{std::move(record), {}}).first;
  add_into(found->second.cells[cell], amount, std::string(totals_period_columns[cell]).c_str());
}

bool nonzero(const value::Decimal& amount) { return !value::decimal_is_zero(amount); }

}  // namespace

std::string validate_recalculation_date(const std::string& text) {
  if (text.size() != 8 ||
      next_calendar_day(
          utf8_to_utf16(text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2)))
          .empty()) {
    stop_recalculation("accounting-recalculation-invalid-date");
  }
  return text;
}

AccountingRecalculationResult& recalculate_accounting_totals(
    AccountingRecalculationResult& result, const std::u16string& base_directory,
    const std::function<bool(const std::u16string&)>& exclusive_access_check,
    const std::string& target) {
  result = AccountingRecalculationResult{};
  const std::u16string base = base_directory;
  const auto require_exclusive = [&] {
    if (!exclusive_access_check || !exclusive_access_check(base)) {
      stop_recalculation("accounting-recalculation-requires-exclusive-access");
    }
  };
  try {
    require_exclusive();
    std::shared_ptr<void> coordination = database::acquire_read_coordination_lock(base);
    const auto table_path = [&](const char* name) {
      return database::from_fs_path(
          database::resolve_dbf_table_path(database::to_fs_path(base), name));
    };
    std::unique_ptr<Image> system =
        own_document_storage::parse_dbf_record_layout(table_path("1SSYSTEM"));
    std::unique_ptr<Image> chart =
        own_document_storage::parse_dbf_record_layout(table_path("1SACCS"));
    std::unique_ptr<Image> entries =
        own_document_storage::parse_dbf_record_layout(table_path("1SENTRY"));
    std::unique_ptr<Image> totals_image =
        own_document_storage::parse_dbf_record_layout(table_path("1SBKTTL"));
    std::unique_ptr<Image> correspondence_image =
        own_document_storage::parse_dbf_record_layout(table_path("1SBKTTLC"));
    if (system->row_count != 1 || system->is_row_deleted(0, false)) {
      stop_recalculation("accounting-recalculation-invalid-system-row");
    }
    std::string period = validate_recalculation_date(raw_cell(*system, 0, "ACCDATE"));
    if (recalc_quarter_of(period) != period) {
      stop_recalculation("accounting-recalculation-invalid-maintained-quarter");
    }
    result.previous_period = period;
    if (!target.empty()) {
      validate_recalculation_date(target);
      if (recalc_quarter_of(target) != target) {
        stop_recalculation("accounting-recalculation-target-is-not-quarter-start");
      }
      if (target < result.previous_period) {
        stop_recalculation("accounting-recalculation-target-before-current-period");
      }
      period = target;
    }
    result.period = period;

    // Selection: the active entries at or before the period, by quarter.
    std::map<std::string, std::vector<uint32_t>> by_quarter;
    for (uint32_t row = 0; row < entries->row_count; ++row) {
      if (entries->is_row_deleted(row, false) || raw_cell(*entries, row, "ACTIVE") != " ") continue;
      const std::string quarter =
          recalc_quarter_of(validate_recalculation_date(raw_cell(*entries, row, "DATE")));
      if (quarter > period) {
        ++result.entries_after_period;
        continue;
      }
      by_quarter[quarter].push_back(row);
    }
    const std::shared_ptr<const AccountLayouts> accounts = account_layouts(*chart);
    const bool has_currency_sum = database::find_field_index(entries->schema, "CURSUM").has_value();
    const bool has_currency = database::find_field_index(entries->schema, "CURRID").has_value();

    std::vector<PendingTotals> all_totals;
    std::vector<std::pair<std::string, PendingCorrespondence>> all_correspondence;
    TotalsMap carried;  // closing balances of the quarter before
    if (!by_quarter.empty()) {
      for (std::string current = by_quarter.begin()->first; current <= period;
           current = recalc_next_quarter(current)) {
        TotalsMap quarter_totals;
        std::map<std::string, PendingCorrespondence> quarter_correspondence;
        for (auto& [key, pending] : carried) {
          AccountingTotalsRow record = pending.record;
          record.date = current;
          add_total(quarter_totals, std::move(record), 0, pending.cells[0]);
        }
        const auto found = by_quarter.find(current);
        const std::vector<uint32_t> no_rows;
        const std::vector<uint32_t>& rows = found != by_quarter.end() ? found->second : no_rows;
        for (const uint32_t row : rows) {
          ++result.entries_processed;
          const std::span<const uint8_t> view = entries->row_bytes(row);
          const std::vector<uint8_t> bytes(view.begin(), view.end());
          const std::string date = raw_cell(*entries, row, "DATE");
          const size_t month =
              static_cast<size_t>(((date[4] - '0') * 10 + (date[5] - '0') - 1) % 3);
          const std::string kind = database::trim_ascii_spaces(raw_cell(*entries, row, "PROVKIND"));
          if (!kind.empty() && kind != "D" && kind != "K") {
            stop_recalculation("accounting-recalculation-unsupported-posting-kind");
          }
          std::array<value::Decimal, 3> amounts;
          amounts[0] = parse_total_numeric_field(raw_cell(*entries, row, "SUM"), "SUM");
          if (has_currency_sum) {
            amounts[1] = parse_total_numeric_field(raw_cell(*entries, row, "CURSUM"), "CURSUM");
          }
          amounts[2] = parse_total_numeric_field(raw_cell(*entries, row, "AMOUNT"), "AMOUNT");
          const std::string currency =
              has_currency ? raw_cell(*entries, row, "CURRID") : std::string(empty_currency_text);
          const PreparedPostingSide debit =
              prepare_posting_side_from_row(*entries, bytes, *accounts, true);
          const PreparedPostingSide credit =
              prepare_posting_side_from_row(*entries, bytes, *accounts, false);
          for (const bool debit_side : {true, false}) {
            if (debit_side && kind == "K") continue;
            if (!debit_side && kind == "D") continue;
            const PreparedPostingSide& side = debit_side ? debit : credit;
            if (is_blank_or_zero(side.account.data(), side.account.size())) continue;
            const size_t cell = 2 * month + (debit_side ? 1 : 2);
            for (size_t k = 0; k < 3; ++k) {
              if ((k == 1 && !side.currency) || (k == 2 && !side.quantity)) continue;
              if (!nonzero(amounts[k])) continue;
              const char digit = static_cast<char>('0' + k);
              for (const char base_kind : {'1', '4', '7'}) {
                if (base_kind == '7' && !has_flagged_subconto(side)) continue;
                AccountingTotalsRow record = make_total_row_request(side, current, base_kind);
                record.kind = std::string(1, static_cast<char>(base_kind + (digit - '0')));
                record.currency = side.currency ? currency : std::string(empty_currency_text);
                add_total(quarter_totals, std::move(record), cell, amounts[k]);
              }
            }
          }
          // Correspondences of simple entries with both accounts.
          if (!kind.empty()) continue;
          (void)parse_total_numeric_field(raw_cell(*entries, row, "CORNO"), "CORNO");
          if (is_blank_or_zero(debit.account.data(), debit.account.size()) ||
              is_blank_or_zero(credit.account.data(), credit.account.size())) {
            continue;
          }
          for (size_t k = 0; k < 3; ++k) {
            if (k == 1 && !debit.currency && !credit.currency) continue;
            if (k == 2 && !debit.quantity && !credit.quantity) continue;
            if (!nonzero(amounts[k])) continue;
            PendingCorrespondence pending;
            pending.debit_account = debit.account;
            pending.credit_account = credit.account;
            pending.debit_flags = account_flags_digit(debit);
            pending.credit_flags = account_flags_digit(credit);
            pending.kind = std::string(1, static_cast<char>('1' + k));
            pending.currency = k == 1 ? currency : std::string(empty_currency_text);
            const std::string key =
                pending.debit_account + pending.credit_account + pending.kind + pending.currency;
            auto slot = quarter_correspondence.find(key);
            if (slot == quarter_correspondence.end()) {
              slot = quarter_correspondence.emplace(key, std::move(pending)).first;
            }
            add_into(slot->second.cells[month], amounts[k], "OB");
          }
        }
        // Closing balances of the balance kinds go on to the next quarter.
        carried.clear();
        for (auto& [key, pending] : quarter_totals) {
          if (pending.record.kind >= "7") continue;
          value::Decimal balance = pending.cells[0];
          for (size_t m = 0; m < 3; ++m) {
            value::Decimal next;
            if (!value::decimal_add(balance, pending.cells[1 + 2 * m], next) ||
                !value::decimal_subtract(next, pending.cells[2 + 2 * m], balance)) {
              stop_recalculation("accounting-recalculation-closing-overflow");
            }
          }
          if (!nonzero(balance)) continue;
          PendingTotals closing;
          closing.record = pending.record;
          closing.cells[0] = balance;
          carried.emplace(key, std::move(closing));
        }
        for (auto& [key, pending] : quarter_totals) all_totals.push_back(std::move(pending));
        for (auto& [key, pending] : quarter_correspondence) {
          all_correspondence.emplace_back(current, std::move(pending));
        }
      }
    }

    // The new rows take the places of the old ones.
    for (Image* image : {totals_image.get(), correspondence_image.get()}) {
      for (uint32_t row = 0; row < image->row_count; ++row) {
        if (!image->is_row_deleted(row, false)) image->mark_row_deleted(row);
      }
    }
    const TotalsRowSlots slots = totals_row_slots(*totals_image);
    for (const PendingTotals& pending : all_totals) {
      const uint32_t row = totals_image->append_row();
      write_new_totals_row(*totals_image, slots, row, pending.record);
      for (size_t cell = 0; cell < 7; ++cell) {
        const std::string column(totals_period_columns[cell]);
        const database::Field& field =
            totals_image->schema.fields[totals_image->field_index(column)];
        totals_image->write_exact_width_field(
            row, column, database::require_numeric_field(field, pending.cells[cell]));
      }
      ++result.totals_rows;
    }
    for (const auto& [quarter, pending] : all_correspondence) {
      const CorrespondenceRowKey key{quarter, pending.debit_account, pending.credit_account,
                                     pending.debit_flags, pending.credit_flags};
      const uint32_t row = write_totals_rows(*correspondence_image, key);
      if (database::find_field_index(correspondence_image->schema, "KIND")) {
        correspondence_image->write_exact_width_field(row, "KIND", pending.kind);
      }
      if (database::find_field_index(correspondence_image->schema, "CURRID")) {
        correspondence_image->write_exact_width_field(row, "CURRID", pending.currency);
      }
      for (size_t month = 0; month < 3; ++month) {
        const std::string column = "OB" + std::to_string(month + 1);
        const database::Field& field =
            correspondence_image->schema.fields[correspondence_image->field_index(column)];
        const std::string text = field.type == 'C'
                                     ? value::format_decimal(pending.cells[month])
                                     : database::require_numeric_field(field, pending.cells[month]);
        if (text.size() > field.length) {
          stop_recalculation("accounting-recalculation-total-exceeds-field-width");
        }
        correspondence_image->write_exact_width_field(
            row, column, std::string(field.length - text.size(), ' ') + text);
      }
      ++result.correspondence_rows;
    }
    std::vector<Image*> images = {totals_image.get(), correspondence_image.get()};
    if (period != result.previous_period) {
      system->write_exact_width_field(0, "ACCDATE", period);
      images.push_back(system.get());
    }
    require_exclusive();
    StorageCommitRequest commit;
    commit.holder = &coordination;
    commit.callback = [&require_exclusive](database::FileTransaction&) { require_exclusive(); };
    commit_storage_images(base, images, std::move(commit));
    result.ok = true;
    result.committed = true;
    result.code = u"ok";
  } catch (const std::exception& error) {
    const std::string period = result.period;
    const std::string previous = result.previous_period;
    const uint32_t processed = result.entries_processed;
    result = AccountingRecalculationResult{};
    result.period = period;
    result.previous_period = previous;
    result.entries_processed = processed;
    result.code = u"accounting-recalculation-failed";
    result.message = utf8_to_utf16(error.what());
  }
  return result;
}

}  // namespace pelmora77::data
