// A 200-row journal page of a generated journal of 1,000,000 documents (the demo base built with
// --journal-rows 1000000), by period (one month of the journal Основной) and by document kind
// (the receipts of that month), first and second page, through the provider's journal page;
// against SQLite on the same rows in the same run (one table of the journal's fields with an
// index on date and one on kind and date, the same 200 rows in the same order). Each page
// benchmark reports "ratio": its time per page divided by SQLite's, both in the thread's CPU
// time (on a machine shared with other work the wall clock measures the neighbours as much as
// the page), and "wall_ratio", the same by the wall clock.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/profiling/thread_cpu_time.h"
#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "storage/dbf/dbf_table.h"
#include "tests/data/dbf/demo_base_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr uint32_t kDocuments = 1000000;
constexpr uint32_t kPage = 200;

void check(int code, sqlite3* db, const char* what) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

std::string field(const database::Table& table, const database::Row& row, const char* name) {
  return row.values[*database::find_field_index(table, name)].raw;
}

// The base (kept between runs under the temporary folder) and SQLite's copy of its journal.
struct Fixture {
  fs::path base;
  fs::path sqlite_file;
  std::shared_ptr<application::ApplicationModel> model;
  std::shared_ptr<data::DbfApplicationDataSession> session;
  std::shared_ptr<data::DbfApplicationDataProvider> provider;
};

Fixture& fixture() {
  static Fixture made = [] {
    Fixture f;
    const fs::path folder = fs::temp_directory_path() / "pelmora-journal-page-bench";
    f.base = folder / "base";
    f.sqlite_file = folder / "journal.sqlite";
    const demo::DemoDescription description = test::demo_description();
    if (!fs::exists(f.sqlite_file)) {
      fs::remove_all(folder);
      fs::create_directories(f.base);
      demo::DemoBuildOptions options;
      options.journal_rows = kDocuments;
      options.max_lines = 1;
      demo::write_demo_base(description, f.base.u16string(), options);
      const database::Table journal = database::read_table(f.base / "1SJOURN.DBF", true);
      const fs::path partial = folder / "journal.sqlite.part";
      sqlite3* db = nullptr;
      check(sqlite3_open(partial.string().c_str(), &db), db, "open");
      check(sqlite3_exec(db,
                         "CREATE TABLE j(iddoc TEXT, kind TEXT, date TEXT, time TEXT, docno TEXT, "
                         "closed INTEGER, ismark TEXT); BEGIN;",
                         nullptr, nullptr, nullptr),
            db, "create");
      sqlite3_stmt* insert = nullptr;
      check(sqlite3_prepare_v2(db, "INSERT INTO j VALUES(?,?,?,?,?,?,?)", -1, &insert, nullptr), db,
            "prepare");
      for (const database::Row& row : journal.rows) {
        const std::string values[] = {field(journal, row, "IDDOC"), field(journal, row, "IDDOCDEF"),
                                      field(journal, row, "DATE"),  field(journal, row, "TIME"),
                                      field(journal, row, "DOCNO"), field(journal, row, "CLOSED"),
                                      field(journal, row, "ISMARK")};
        for (int i = 0; i < 7; ++i) {
          sqlite3_bind_text(insert, i + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
        }
        check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
      }
      sqlite3_finalize(insert);
      check(sqlite3_exec(db,
                         "CREATE INDEX j_date ON j(date, time, iddoc); "
                         "CREATE INDEX j_kind ON j(kind, date, time, iddoc); COMMIT;",
                         nullptr, nullptr, nullptr),
            db, "index");
      sqlite3_close(db);
      fs::rename(partial, f.sqlite_file);
    }
    f.model = std::make_shared<application::ApplicationModel>(demo::demo_model(description));
    f.session = data::open_data_session(f.base.u16string(), f.model, 1);
    f.provider = f.session->create_provider((folder / "settings").u16string());
    return f;
  }();
  return made;
}

data::JournalPageRequest page_request(bool by_kind) {
  const Fixture& f = fixture();
  data::JournalPageRequest request;
  request.metadata_identity = u"70";
  request.journal = f.model->journals.front();
  request.journal_mode = true;
  request.window_mode = true;
  request.period_from = u"2026-02-01 00:00:00";
  request.period_to = u"2026-02-28 00:00:00";
  request.fields = {
      field::LogicalFieldRef::standard_field(8), field::LogicalFieldRef::standard_field(9),
      field::LogicalFieldRef::standard_field(7), field::LogicalFieldRef::standard_field(10)};
  if (by_kind) {
    data::FilterCondition kind;
    kind.field = field::LogicalFieldRef::standard_field(10);
    kind.has_field = true;
    kind.value.plain = u"50";
    request.set_filter(kind);
  }
  request.set_page_size(kPage);
  return request;
}

const char* sqlite_query(bool by_kind) {
  return by_kind ? "SELECT iddoc, date, time, docno, kind FROM j WHERE kind = '  1E' AND "
                   "date >= '20260201' AND date <= '20260228' ORDER BY kind, date, time, iddoc "
                   "LIMIT ? OFFSET ?"
                 : "SELECT iddoc, date, time, docno, kind FROM j WHERE date >= '20260201' AND "
                   "date <= '20260228' ORDER BY date, time, iddoc LIMIT ? OFFSET ?";
}

// Each iteration reads the page from SQLite and then through the provider, timing both, and
// checks once that both list the same documents.
void run_page(benchmark::State& state, bool by_kind, bool second) {
  Fixture& f = fixture();
  sqlite3* db = nullptr;
  check(sqlite3_open(f.sqlite_file.string().c_str(), &db), db, "open");
  sqlite3_stmt* query = nullptr;
  check(sqlite3_prepare_v2(db, sqlite_query(by_kind), -1, &query, nullptr), db, "prepare");
  data::JournalPageRequest request = page_request(by_kind);
  if (second) {
    const data::DataPage first = f.provider->read_journal_page(request);
    request.cursor = first.next_cursor;
  }
  const auto sqlite_page = [&] {
    std::vector<std::string> ids;
    sqlite3_bind_int(query, 1, static_cast<int>(kPage) + 1);
    sqlite3_bind_int(query, 2, second ? static_cast<int>(kPage) : 0);
    while (sqlite3_step(query) == SQLITE_ROW) {
      ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
      benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
      benchmark::DoNotOptimize(sqlite3_column_text(query, 2));
      benchmark::DoNotOptimize(sqlite3_column_text(query, 3));
      benchmark::DoNotOptimize(sqlite3_column_text(query, 4));
    }
    sqlite3_reset(query);
    if (ids.size() > kPage) ids.pop_back();  // the extra row only says there is more
    return ids;
  };
  {
    const std::vector<std::string> expected = sqlite_page();
    const data::DataPage page = f.provider->read_journal_page(request);
    bool same = page.code == u"ok" && page.rows.size() == expected.size();
    for (size_t i = 0; same && i < expected.size(); ++i) {
      same = page.rows[i].identity == data::make_dbf_identity(expected[i]);
    }
    if (!same) {
      state.SkipWithError(
          ("the pages differ: " + utf16_to_utf8(page.code + u" " + page.message + u" " + page.plan))
              .c_str());
      return;
    }
  }
  double baseline = 0;
  double paged = 0;
  double wall_baseline = 0;
  double wall_paged = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = profiling::thread_cpu_time_ms_precise();
    benchmark::DoNotOptimize(sqlite_page());
    const auto middle = std::chrono::steady_clock::now();
    const double cpu_middle = profiling::thread_cpu_time_ms_precise();
    const data::DataPage page = f.provider->read_journal_page(request);
    const auto end = std::chrono::steady_clock::now();
    const double cpu_end = profiling::thread_cpu_time_ms_precise();
    if (page.rows.size() != kPage) state.SkipWithError("the page is not full");
    benchmark::DoNotOptimize(page);
    baseline += cpu_middle - cpu_start;
    paged += cpu_end - cpu_middle;
    wall_baseline += std::chrono::duration<double>(middle - start).count();
    wall_paged += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["ratio"] = paged / baseline;
  state.counters["wall_ratio"] = wall_paged / wall_baseline;
  sqlite3_finalize(query);
  sqlite3_close(db);
}

void BM_JournalByPeriodFirstPage(benchmark::State& state) { run_page(state, false, false); }
BENCHMARK(BM_JournalByPeriodFirstPage)->Unit(benchmark::kMicrosecond);

void BM_JournalByPeriodSecondPage(benchmark::State& state) { run_page(state, false, true); }
BENCHMARK(BM_JournalByPeriodSecondPage)->Unit(benchmark::kMicrosecond);

void BM_JournalByKindFirstPage(benchmark::State& state) { run_page(state, true, false); }
BENCHMARK(BM_JournalByKindFirstPage)->Unit(benchmark::kMicrosecond);

void BM_JournalByKindSecondPage(benchmark::State& state) { run_page(state, true, true); }
BENCHMARK(BM_JournalByKindSecondPage)->Unit(benchmark::kMicrosecond);

}  // namespace
