// Finding the account totals row of a posting's key in a 20000-row totals table with its index:
// the provider's lookup (remembered row first, then the index tag) against a bare index lookup
// of the same key with the same row check, and against reading every row.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "data/dbf/writes/totals/totals_row_lookup.h"
#include "tests/data/dbf/writes/totals/totals_table_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace {

using namespace pelmora77;

constexpr uint32_t kTotalsBenchRows = 20000;

struct TotalsBenchTable {
  test::TempDir dir;
  std::unique_ptr<data::own_document_storage::Image> image;
  std::vector<data::AccountingTotalsRow> records;
};

TotalsBenchTable& bench_table() {
  static auto* table = [] {
    auto* made = new TotalsBenchTable();
    std::vector<test::totals_tables::TotalsFixtureRow> rows;
    for (uint32_t i = 0; i < kTotalsBenchRows; ++i) {
      rows.push_back({"20240101", "A" + std::to_string(i % 97), std::to_string(i), "1.00"});
      made->records.push_back(test::totals_tables::totals_record(
          rows.back().date, rows.back().account, rows.back().value0));
    }
    test::totals_tables::write_totals_table(made->dir.path(), rows);
    made->image =
        data::own_document_storage::parse_dbf_record_layout(test::wide(made->dir / "1SBKTTL.DBF"));
    return made;
  }();
  return *table;
}

// Keys spread over the table, the same sequence for every benchmark.
const data::AccountingTotalsRow& record_at(TotalsBenchTable& table, uint64_t step) {
  return table.records[(step * 7919) % 256 * (kTotalsBenchRows / 256)];
}

void BM_TotalsRowBareIndexBaseline(benchmark::State& state) {
  TotalsBenchTable& table = bench_table();
  const data::TotalsRowSlots slots = data::totals_row_slots(*table.image);
  uint64_t step = 0;
  for (auto _ : state) {
    const data::AccountingTotalsRow& record = record_at(table, step++);
    const auto rows = table.image->rows_by_key(data::totals_key_expression,
                                               data::totals_record_key(record), true);
    uint32_t found = 0;
    for (const uint32_t row : *rows) {
      if (data::row_has_totals_key(slots, table.image->row_bytes(row), record)) {
        found = row;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_TotalsRowBareIndexBaseline);

void BM_FindOrCreateTotalsRow(benchmark::State& state) {
  TotalsBenchTable& table = bench_table();
  uint64_t step = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        data::find_or_create_account_totals_row(*table.image, record_at(table, step++)));
  }
}
BENCHMARK(BM_FindOrCreateTotalsRow);

void BM_TotalsRowFullScan(benchmark::State& state) {
  TotalsBenchTable& table = bench_table();
  const data::TotalsRowSlots slots = data::totals_row_slots(*table.image);
  uint64_t step = 0;
  for (auto _ : state) {
    const data::AccountingTotalsRow& record = record_at(table, step++);
    uint32_t found = 0;
    for (uint32_t row = 0; row < table.image->row_count; ++row) {
      if (data::row_has_totals_key(slots, table.image->row_bytes(row), record)) {
        found = row;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_TotalsRowFullScan);

}  // namespace
