// A small account totals table for the tests of the totals writers: 1SBKTTL.DBF with the key,
// subconto and amount fields of the legacy table, and (optionally) 1SBKTTL.CDX with one tag on
// the totals key, unfiltered so that deleted rows keep their keys. Keys are spelled out here from
// the row texts, not computed by the code under test.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "storage/images/accounting_totals_rows.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"

namespace pelmora77::test::totals_tables {

inline std::string right_in(const std::string& text, size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

struct TotalsFixtureRow {
  std::string date;     // YYYYMMDD
  std::string account;  // right-aligned in 9
  std::string value0;   // right-aligned in 13; the first subconto value
  std::string sd;       // the opening balance
  bool deleted = false;
};

// A record of kind "1" with one subconto of kind "  12" and object flag "1".
inline data::AccountingTotalsRow totals_record(const std::string& date, const std::string& account,
                                               const std::string& value0) {
  data::AccountingTotalsRow record;
  record.date = date;
  record.kind = "1";
  record.account = right_in(account, 9);
  record.currency = std::string(data::empty_currency_text);
  record.flags = "1";
  record.subconto_kinds = {"  12", "   0", "   0"};
  record.subconto_values = {right_in(value0, 13), std::string(13, ' '), std::string(13, ' ')};
  record.subconto_flags = {"1", "0", "0"};
  return record;
}

inline std::string fixture_key(const data::AccountingTotalsRow& record) {
  return record.date + record.kind + record.account + record.subconto_values[0] +
         record.subconto_values[1] + record.subconto_values[2] + record.currency;
}

inline constexpr uint16_t kTotalsKeyWidth = 8 + 1 + 9 + 3 * 13 + 9;

// Writes 1SBKTTL.DBF, and 1SBKTTL.CDX when with_index is set, into the folder.
inline void write_totals_table(const std::filesystem::path& folder,
                               const std::vector<TotalsFixtureRow>& rows, bool with_index = true) {
  DbfSpec spec;
  spec.fields = {{"DATE", 'D', 8},      {"KIND", 'C', 1},      {"ACCID", 'C', 9},
                 {"SC0", 'C', 13},      {"SC1", 'C', 13},      {"SC2", 'C', 13},
                 {"CURRID", 'C', 9},    {"FLAGS", 'C', 1},     {"VSC0", 'C', 4},
                 {"VSC1", 'C', 4},      {"VSC2", 'C', 4},      {"OSC0", 'C', 1},
                 {"OSC1", 'C', 1},      {"OSC2", 'C', 1},      {"SD", 'N', 15, 2},
                 {"OBDT1", 'N', 15, 2}, {"OBKT1", 'N', 15, 2}, {"OBDT2", 'N', 15, 2},
                 {"OBKT2", 'N', 15, 2}, {"OBDT3", 'N', 15, 2}, {"OBKT3", 'N', 15, 2}};
  std::vector<database::CdxLeafEntry> entries;
  uint32_t number = 0;
  for (const TotalsFixtureRow& row : rows) {
    const data::AccountingTotalsRow record = totals_record(row.date, row.account, row.value0);
    const std::string zero = "0.00";
    spec.rows.push_back({row.deleted,
                         {record.date,
                          record.kind,
                          record.account,
                          record.subconto_values[0],
                          record.subconto_values[1],
                          record.subconto_values[2],
                          record.currency,
                          record.flags,
                          record.subconto_kinds[0],
                          record.subconto_kinds[1],
                          record.subconto_kinds[2],
                          record.subconto_flags[0],
                          record.subconto_flags[1],
                          record.subconto_flags[2],
                          right_in(row.sd.empty() ? zero : row.sd, 15),
                          right_in(zero, 15),
                          right_in(zero, 15),
                          right_in(zero, 15),
                          right_in(zero, 15),
                          right_in(zero, 15),
                          right_in(zero, 15)}});
    entries.push_back({cdx_key(fixture_key(record)), ++number});
  }
  write_dbf(folder / "1SBKTTL.DBF", spec);
  if (!with_index) return;
  write_cdx_fixture(
      folder, "1SBKTTL.CDX",
      {tag_spec("ACCKEY", "DTOS(DATE)+KIND+ACCID+SC0+SC1+SC2+CURRID", kTotalsKeyWidth)},
      {{"ACCKEY", entries}});
  std::filesystem::remove(folder / "1SBKTTL.CDX.template.cdx");
}

}  // namespace pelmora77::test::totals_tables
