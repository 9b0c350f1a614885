// The entry calendar, the expansion of posting sides into totals requests and the one lookup pass
// of a write's totals batch (see the header).
#include "data/dbf/writes/totals/totals_index_batch.h"

#include <stdexcept>

#include "core/profiling/phase_span.h"
#include "core/text/text.h"
#include "data/dbf/writes/totals/totals_row_lookup.h"
#include "storage/dbf/dbf_field_text.h"

namespace pelmora77::data {
namespace {

const char kOutsideHorizon[] = "accounting posting date is outside maintained totals horizon";
const std::string kBlankValue(13, ' ');

std::string quarter_start(std::string_view date) {
  if (date.size() != 8) throw std::runtime_error("accounting entry date is not D8");
  const char high = date[4];
  const char low = date[5];
  if (high < '0' || high > '9' || low < '0' || low > '9') {
    throw std::runtime_error("accounting entry month is invalid");
  }
  const int month = (high - '0') * 10 + (low - '0');
  if (month < 1 || month > 12) throw std::runtime_error("accounting entry month is invalid");
  const int first = 3 * ((month - 1) / 3) + 1;
  std::string start(date.substr(0, 4));
  start += static_cast<char>('0' + first / 10);
  start += static_cast<char>('0' + first % 10);
  return start + "01";
}

std::string next_quarter(const std::string& period) {
  int year = std::stoi(period.substr(0, 4));
  int month = std::stoi(period.substr(4, 2)) + 3;
  if (month > 12) {
    month -= 12;
    ++year;
  }
  std::string text = std::to_string(year);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  text += static_cast<char>('0' + month / 10);
  text += static_cast<char>('0' + month % 10);
  return text + "01";
}

std::string slot_text(std::span<const uint8_t> row, const ColumnSlot& slot) {
  return std::string(reinterpret_cast<const char*>(row.data()) + slot.offset, slot.width);
}

// The row's key under the totals tag, read from its cells.
std::string stored_totals_key(std::span<const uint8_t> row, const TotalsRowSlots& slots) {
  std::string key =
      slot_text(row, slots.date) + slot_text(row, slots.kind) + slot_text(row, slots.account);
  for (const ColumnSlot& value : slots.subconto_values) key += slot_text(row, value);
  return key + slot_text(row, slots.currency);
}

bool row_is_deleted(own_document_storage::Image& totals, uint32_t row) {
  const std::span<const uint8_t> bytes = totals.row_bytes(row);
  return !bytes.empty() && bytes[0] == '*';
}

void resolve_by_index(own_document_storage::Image& totals, AccountingTotalsIndexBatch& batch,
                      const TotalsRowSlots& slots,
                      const std::vector<std::vector<uint32_t>>& candidates) {
  size_t missing = 0;
  {
    profiling::PhaseSpan span("storage.accounting.total-index-validate");
    for (size_t i = 0; i < batch.rows.size(); ++i) {
      AccountingTotalRowRequest& request = batch.rows[i];
      for (const uint32_t row : candidates[i]) {
        if (!row_has_totals_key(slots, totals.row_bytes(row), request.row)) continue;
        check_totals_metadata(slots, totals, row, request.row);
        request.found_row = row;
        break;
      }
      if (!request.found_row) ++missing;
    }
  }
  if (missing == 0) return;
  profiling::PhaseSpan span("storage.accounting.total-free-rows");
  batch.free_rows.reserve(missing);
  for (uint32_t row = 0; row < totals.row_count && batch.free_rows.size() < missing; ++row) {
    if (row_is_deleted(totals, row)) batch.free_rows.push_back(row);
  }
}

void resolve_by_scan(own_document_storage::Image& totals, AccountingTotalsIndexBatch& batch,
                     const TotalsRowSlots& slots, const std::vector<std::string>& keys) {
  std::unordered_map<std::string, std::vector<uint32_t>, Fnv32TextHash> requests_by_key;
  requests_by_key.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) requests_by_key[keys[i]].push_back(uint32_t(i));
  batch.free_rows.reserve(batch.rows.size());
  for (uint32_t row = 0; row < totals.row_count; ++row) {
    if (row_is_deleted(totals, row)) {
      if (batch.free_rows.size() < batch.rows.size()) batch.free_rows.push_back(row);
      continue;
    }
    const auto found = requests_by_key.find(stored_totals_key(totals.row_bytes(row), slots));
    if (found == requests_by_key.end()) continue;
    for (const uint32_t index : found->second) {
      AccountingTotalRowRequest& request = batch.rows[index];
      if (!row_has_totals_key(slots, totals.row_bytes(row), request.row)) continue;
      check_totals_metadata(slots, totals, row, request.row);
      if (!request.found_row) request.found_row = row;
    }
  }
}

}  // namespace

std::vector<std::string> totals_horizon_periods(own_document_storage::Image& system,
                                                std::string_view date) {
  if (system.row_count == 0) throw std::runtime_error("1SSYSTEM is empty");
  const std::vector<uint8_t> cell = system.field_bytes(0, "ACCDATE", false);
  const std::string horizon(cell.begin(), cell.end());
  std::string period = quarter_start(date);
  if (period > horizon) throw std::runtime_error(kOutsideHorizon);
  std::vector<std::string> periods;
  while (period <= horizon) {
    periods.push_back(period);
    period = next_quarter(period);
  }
  return periods;
}

const PreparedEntryCalendar* prepared_entry_calendar(own_document_storage::Image& system,
                                                     const std::string& date,
                                                     EntryCalendarCache& cache) {
  const auto cached = cache.find(date);
  if (cached != cache.end()) return cached->second.get();
  auto calendar = std::make_shared<PreparedEntryCalendar>();
  try {
    calendar->periods = totals_horizon_periods(system, date);
    calendar->in_horizon = true;
    calendar->first_period = calendar->periods.front();
    calendar->month_in_quarter = static_cast<uint32_t>((10 * date[4] + date[5] - 529) % 3);
  } catch (const std::runtime_error& error) {
    if (std::string_view(error.what()) != kOutsideHorizon) throw;
  }
  return cache.emplace(date, std::move(calendar)).first->second.get();
}

bool has_flagged_subconto(const PreparedPostingSide& side) {
  for (const std::string& flag : side.subconto_flags) {
    if (flag == "1") return true;
  }
  return false;
}

std::string account_flags_digit(const PreparedPostingSide& side) {
  if (is_blank_or_zero(side.account.data(), side.account.size())) return "0";
  const int digit =
      (side.currency ? 1 : 0) + (side.quantity ? 2 : 0) + (side.single_currency ? 4 : 0);
  return std::string(1, static_cast<char>('0' + digit));
}

AccountingTotalsRow make_total_row_request(const PreparedPostingSide& side,
                                           const std::string& period, char kind) {
  AccountingTotalsRow row;
  row.date = period;
  row.account = side.account;
  row.currency = std::string(empty_currency_text);
  row.kind = std::string(1, kind);
  row.flags = account_flags_digit(side);
  if (kind == '4') {
    row.subconto_kinds = {"   0", "   0", "   0"};
    row.subconto_values = {kBlankValue, kBlankValue, kBlankValue};
    row.subconto_flags = {"0", "0", "0"};
    return row;
  }
  row.subconto_kinds = side.subconto_kinds;
  row.subconto_values = side.subconto_values;
  row.subconto_flags = side.subconto_flags;
  if (kind == '1' || kind == '3') {
    for (size_t i = 0; i < 3; ++i) {
      if (side.subconto_flags[i] == "1") row.subconto_values[i] = kBlankValue;
    }
  }
  return row;
}

uint32_t add_totals_row_request(AccountingTotalsIndexBatch& batch, AccountingTotalsRow row) {
  std::string key = totals_row_text_key(row);
  const auto [slot, inserted] = batch.dedupe.emplace(std::move(key), uint32_t(batch.rows.size()));
  if (inserted) batch.rows.push_back({std::move(row), std::nullopt});
  return slot->second;
}

PostingSideTotals expand_posting_side_totals(PreparedPostingSide side,
                                             const PreparedEntryCalendar& calendar,
                                             const value::Decimal& sum,
                                             const value::Decimal& amount,
                                             AccountingTotalsIndexBatch& batch) {
  PostingSideTotals result;
  result.side = std::move(side);
  const PreparedPostingSide& prepared = result.side;
  if (!calendar.in_horizon || is_blank_or_zero(prepared.account.data(), prepared.account.size())) {
    return result;
  }
  const bool flagged = has_flagged_subconto(prepared);
  const bool sum_on = !value::decimal_is_zero(sum);
  const bool quantity_on = prepared.quantity && !value::decimal_is_zero(amount);
  const uint32_t n = static_cast<uint32_t>(calendar.periods.size());
  const std::array<uint32_t, 5> counts = {sum_on ? n : 0u, sum_on && flagged ? 1u : 0u,
                                          sum_on ? n : 0u, quantity_on ? n : 0u,
                                          quantity_on && flagged ? 1u : 0u};
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] > 0x3FFFFFFFu - result.ranges[i]) {
      throw std::length_error("prepared accounting request range exceeds buffer size");
    }
    result.ranges[i + 1] = result.ranges[i] + counts[i];
  }
  result.row_indices.reserve(result.ranges[5]);
  auto add = [&](const std::string& period, char kind) {
    result.row_indices.push_back(
        add_totals_row_request(batch, make_total_row_request(prepared, period, kind)));
  };
  if (sum_on) {
    for (const std::string& period : calendar.periods) add(period, '1');
    if (flagged) add(calendar.periods.front(), '7');
    for (const std::string& period : calendar.periods) add(period, '4');
  }
  if (quantity_on) {
    for (const std::string& period : calendar.periods) add(period, '3');
    if (flagged) add(calendar.periods.front(), '9');
  }
  return result;
}

void accounting_totals_index_batch(own_document_storage::Image& totals,
                                   AccountingTotalsIndexBatch& batch) {
  if (batch.resolved) return;
  batch.resolved = true;
  if (batch.rows.empty()) return;
  const TotalsRowSlots slots = totals_row_slots(totals);
  std::vector<std::string> keys;
  keys.reserve(batch.rows.size());
  for (const AccountingTotalRowRequest& request : batch.rows) {
    keys.push_back(totals_record_key(request.row));
  }
  std::optional<std::vector<std::vector<uint32_t>>> candidates;
  {
    profiling::PhaseSpan span("storage.accounting.total-index-batch");
    candidates = totals.rows_by_keys(totals_key_expression, keys, true);
  }
  if (candidates) {
    resolve_by_index(totals, batch, slots, *candidates);
  } else {
    resolve_by_scan(totals, batch, slots, keys);
  }
}

const std::u16string& posting_field_name(uint32_t id) {
  static const std::array<std::u16string, 10> names = {
      u"сумма",        u"количество",  u"валюта", u"валсумма", u"содержаниепроводки",
      u"номержурнала", u"разделитель", u"период", u"документ", u"номерстрокидокумента"};
  return names.at(id);
}

std::optional<std::string> decode_accounting_posting_field(
    const application::AccountingDefinition& accounting, const char16_t* name, size_t length) {
  const std::u16string_view wanted(name, length);
  for (const application::MetadataParameter& attribute : accounting.posting_attributes) {
    if (attribute.name != wanted) continue;
    if (attribute.id.empty()) return std::nullopt;
    for (char16_t c : attribute.id) {
      if (c < u'0' || c > u'9') throw std::runtime_error("accounting posting field id is invalid");
    }
    return "SP" + text::ascii_from_wide(attribute.id);
  }
  return std::nullopt;
}

uint32_t hash_three_numbers(uint32_t a, uint32_t b, uint32_t c) {
  auto bytes_of = [](uint32_t x) {
    const char bytes[4] = {static_cast<char>(x & 0xFF), static_cast<char>((x >> 8) & 0xFF),
                           static_cast<char>((x >> 16) & 0xFF),
                           static_cast<char>((x >> 24) & 0xFF)};
    return fnv1a32_bytes(std::string_view(bytes, 4));
  };
  uint32_t h = bytes_of(a);
  for (const uint32_t x : {b, c}) h ^= bytes_of(x) + 0x9E3779B9u + (h << 6) + (h >> 2);
  return h;
}

bool narrow_ascii(const char16_t* text, size_t length, std::string& out) {
  out.clear();
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    if (text[i] >= 128) return false;
    out.push_back(static_cast<char>(text[i]));
  }
  return true;
}

std::u16string widen_bytes(const char* bytes, size_t length) {
  std::u16string wide;
  wide.reserve(length);
  for (size_t i = 0; i < length; ++i) wide.push_back(static_cast<unsigned char>(bytes[i]));
  return wide;
}

}  // namespace pelmora77::data
