// The storage floor side by side with SQLite on the same rows: a table of 80-byte records (a
// unique 10-character code, a 40-character Cyrillic name and three more fields) with a CDX index
// on the code, and the same rows in an SQLite table with an integer primary key and an index on
// the code. Each of our benchmarks reports "ratio": its time per operation divided by the time
// of the matching SQLite operation, measured in the same run (lower is better; processor time of
// the benchmark thread, so that other load on the machine cancels out; "wall_ratio" is the same
// in elapsed time). Run with 100,000 and 1,000,000 rows; the fixtures are built once per size
// in the temporary folder.
//
//   whole-table read (read_table)          vs SELECT * over the file
//   200-row page in code order with values vs SELECT * WHERE code >= ? ORDER BY code LIMIT 200
//   point seek without a cache scope       vs a prepared SELECT of the row id by code (file)
//   point seek in a warm cache scope       vs the same SELECT on an in-memory copy
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/thread_cpu_time.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/cdx/cdx_writer.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"
#include "tests/support/cdx_template_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kPageRows = 200;
constexpr uint32_t kCodeStep = 7919;  // a prime: codes are a permutation of the record numbers

// The code of a zero-based record: record order and code order differ, so that a page in code
// order names scattered records.
std::string code_of(uint32_t record, uint32_t rows) {
  char text[16];
  std::snprintf(text, sizeof text, "C%09u",
                static_cast<unsigned>(uint64_t{record} * kCodeStep % rows));
  return text;
}

// The name of a record: 40 Cyrillic letters (one byte each in the table, two in UTF-8).
void name_of(uint32_t record, std::string& cp1251, std::string& utf8) {
  cp1251.clear();
  utf8.clear();
  for (int i = 0; i < 40; ++i) {
    const unsigned letter = (record * 31u + static_cast<unsigned>(i) * 7u) % 32u;  // А..Я, а..я
    const unsigned code_point = 0x410 + letter + (i == 0 ? 0 : 32);
    cp1251.push_back(static_cast<char>(0xC0 + (code_point - 0x410)));
    utf8.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    utf8.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

struct Fixture {
  fs::path dbf;
  fs::path cdx;
  fs::path sqlite_file;
  uint32_t rows = 0;
};

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

// CODE C(10), NAME C(40), GRP C(6), SUM N(15,2), DAY D(8): 80 bytes with the deletion flag.
void write_table(const fs::path& path, uint32_t rows) {
  struct Column {
    const char* name;
    char type;
    uint8_t length;
    uint8_t decimals;
  };
  const Column columns[] = {{"CODE", 'C', 10, 0},
                            {"NAME", 'C', 40, 0},
                            {"GRP", 'C', 6, 0},
                            {"SUM", 'N', 15, 2},
                            {"DAY", 'D', 8, 0}};
  const uint16_t header_length = 32 + 32 * 5 + 1;
  const uint16_t record_length = 80;
  std::string bytes(header_length, '\0');
  bytes[0] = 0x03;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((rows >> (8 * i)) & 0xFF);
  bytes[8] = static_cast<char>(header_length & 0xFF);
  bytes[9] = static_cast<char>(header_length >> 8);
  bytes[10] = static_cast<char>(record_length & 0xFF);
  bytes[11] = static_cast<char>(record_length >> 8);
  for (int c = 0; c < 5; ++c) {
    const size_t at = 32 + 32 * static_cast<size_t>(c);
    std::copy_n(columns[c].name, std::strlen(columns[c].name), bytes.begin() + at);
    bytes[at + 11] = columns[c].type;
    bytes[at + 16] = static_cast<char>(columns[c].length);
    bytes[at + 17] = static_cast<char>(columns[c].decimals);
  }
  bytes[header_length - 1] = 0x0D;
  bytes.reserve(bytes.size() + static_cast<size_t>(rows) * record_length + 1);
  std::string name, utf8;
  char tail[40];
  for (uint32_t i = 0; i < rows; ++i) {
    name_of(i, name, utf8);
    std::snprintf(tail, sizeof tail, "G%05u%15.2f20240131", static_cast<unsigned>(i % 500),
                  static_cast<double>(i) + 0.25);
    bytes += ' ';
    bytes += code_of(i, rows);
    bytes += name;
    bytes += tail;
  }
  bytes.push_back(0x1A);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_index(const fs::path& folder, const fs::path& cdx, uint32_t rows) {
  const fs::path template_path = folder / "TEMPLATE.CDX";
  test::write_cdx_template(template_path,
                           {{test::CdxTagSpec{"CODE", "CODE", 10, "", false, false}}});
  database::write_cdx(template_path, cdx, [rows](const database::CdxTagMetadata& tag) {
    database::CdxTagEntries entries{tag.name, {}};
    entries.entries.reserve(rows);
    for (uint32_t i = 0; i < rows; ++i) {
      const std::string code = code_of(i, rows);
      entries.entries.push_back({database::CdxKey(code.begin(), code.end()), i + 1});
    }
    std::sort(entries.entries.begin(), entries.entries.end(),
              [](const auto& a, const auto& b) { return a.key < b.key; });
    return entries;
  });
}

void fill_sqlite(sqlite3* db, uint32_t rows) {
  check(sqlite3_exec(db,
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, code TEXT NOT NULL, name TEXT, "
                     "grp TEXT, sum REAL, day TEXT);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr),
        db, "create");
  sqlite3_stmt* insert = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?,?)", -1, &insert, nullptr), db,
        "prepare insert");
  std::string name, utf8;
  for (uint32_t i = 0; i < rows; ++i) {
    name_of(i, name, utf8);
    const std::string code = code_of(i, rows);
    const std::string group = "G" + std::to_string(i % 500);
    sqlite3_bind_int64(insert, 1, i + 1);
    sqlite3_bind_text(insert, 2, code.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, utf8.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, group.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 5, static_cast<double>(i) + 0.25);
    sqlite3_bind_text(insert, 6, "2024-01-31", -1, SQLITE_STATIC);
    check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  check(
      sqlite3_exec(db, "CREATE UNIQUE INDEX t_code ON t(code); COMMIT;", nullptr, nullptr, nullptr),
      db, "index");
}

const Fixture& fixture(uint32_t rows) {
  static std::map<uint32_t, Fixture> fixtures;
  auto found = fixtures.find(rows);
  if (found != fixtures.end()) return found->second;
  const fs::path folder =
      fs::temp_directory_path() / ("pelmora-sqlite-side-by-side-" + std::to_string(rows));
  fs::create_directories(folder);
  platform::set_environment_variable(u"PELMORA77_CACHE_DIR", (folder / "cache").u16string());
  Fixture made{folder / "ITEMS.DBF", folder / "ITEMS.CDX", folder / "items.sqlite", rows};
  if (!fs::exists(made.dbf) || !fs::exists(made.cdx) || !fs::exists(made.sqlite_file)) {
    fs::remove(made.sqlite_file);
    write_table(made.dbf, rows);
    write_index(folder, made.cdx, rows);
    // Built under another name first, so that a run stopped half-way never leaves a short file.
    const fs::path partial = folder / "items.sqlite.part";
    fs::remove(partial);
    sqlite3* db = nullptr;
    check(sqlite3_open(partial.string().c_str(), &db), db, "open");
    fill_sqlite(db, rows);
    sqlite3_close(db);
    fs::rename(partial, made.sqlite_file);
  }
  return fixtures.emplace(rows, made).first->second;
}

class Sqlite {
 public:
  explicit Sqlite(const Fixture& fixture, bool in_memory) {
    check(sqlite3_open(fixture.sqlite_file.string().c_str(), &db_), db_, "open");
    if (in_memory) {
      sqlite3* memory = nullptr;
      check(sqlite3_open(":memory:", &memory), memory, "open memory");
      sqlite3_backup* backup = sqlite3_backup_init(memory, "main", db_, "main");
      sqlite3_backup_step(backup, -1);
      sqlite3_backup_finish(backup);
      sqlite3_close(db_);
      db_ = memory;
    }
  }
  ~Sqlite() {
    for (auto* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), db_, sql);
    statements_.push_back(statement);
    return statement;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// Steps a statement to its end, touching every column as a caller reading the rows would.
uint64_t drain(sqlite3_stmt* statement) {
  uint64_t touched = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(statement, c) == SQLITE_TEXT) {
        touched += static_cast<uint64_t>(sqlite3_column_bytes(statement, c));
        benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
      } else {
        touched += static_cast<uint64_t>(sqlite3_column_int64(statement, c));
      }
    }
  }
  sqlite3_reset(statement);
  return touched;
}

// Seconds of this thread's processor time (user and kernel): other work on a shared machine
// does not count, so the two sides of a pair compare fairly.
double thread_seconds() { return static_cast<double>(platform::thread_cpu_time_100ns()) * 1e-7; }

struct Timing {
  double wall = 0;
  double cpu = 0;
};

// Per-operation times of `count` operations, the best of a few batches.
Timing time_per_operation(const std::function<void(uint32_t)>& operation, uint32_t count) {
  Timing best{1e9, 1e9};
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_seconds();
    for (uint32_t i = 0; i < count; ++i) operation(i);
    best.cpu = std::min(best.cpu, (thread_seconds() - cpu_start) / count);
    best.wall = std::min(
        best.wall,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / count);
  }
  return best;
}

// Runs our side in the benchmark loop, then the SQLite side for about as long, and reports our
// processor time per operation divided by SQLite's ("ratio") and the same for wall time.
void run_side_by_side(benchmark::State& state, const std::function<void(uint32_t)>& ours,
                      const std::function<void(uint32_t)>& theirs) {
  uint32_t operation = 0;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = thread_seconds();
  for (auto _ : state) ours(operation++);
  const auto iterations = static_cast<double>(state.iterations());
  const double our_cpu = (thread_seconds() - cpu_start) / iterations;
  const double our_wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / iterations;
  const uint32_t batch =
      static_cast<uint32_t>(std::clamp<double>(0.3 / std::max(our_wall, 1e-9), 1, 200000));
  const Timing theirs_per_operation = time_per_operation(theirs, batch);
  state.counters["ratio"] = our_cpu / theirs_per_operation.cpu;
  state.counters["wall_ratio"] = our_wall / theirs_per_operation.wall;
  state.counters["sqlite_us"] = theirs_per_operation.cpu * 1e6;
}

// The n-th code looked up: spread over the whole table.
std::string probe_code(uint32_t n, uint32_t rows) {
  return code_of(static_cast<uint32_t>((static_cast<uint64_t>(n) * 104729u + 17u) % rows), rows);
}

// Heap bytes in use per row while a whole table read holds its rows (large blocks such as the
// row vector itself are mapped apart from the heap and counted too).
size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double decoded_heap_per_row(const Fixture& f) {
  const size_t before = heap_in_use();
  const database::Table table = database::read_table(f.dbf, true);
  const size_t after = heap_in_use();
  return static_cast<double>(after - before) / static_cast<double>(table.rows.size());
}

void BM_WholeTableRead(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<uint32_t>(state.range(0)));
  state.counters["heap_per_row"] = decoded_heap_per_row(f);
  Sqlite sqlite(f, false);
  sqlite3_stmt* scan = sqlite.prepare("SELECT * FROM t");
  run_side_by_side(
      state, [&](uint32_t) { benchmark::DoNotOptimize(database::read_table(f.dbf, true)); },
      [&](uint32_t) { benchmark::DoNotOptimize(drain(scan)); });
}
BENCHMARK(BM_WholeTableRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same read with every value of every row decoded, as a caller showing all columns would.
void BM_WholeTableReadEveryValue(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<uint32_t>(state.range(0)));
  Sqlite sqlite(f, false);
  sqlite3_stmt* scan = sqlite.prepare("SELECT * FROM t");
  run_side_by_side(
      state,
      [&](uint32_t) {
        const database::Table table = database::read_table(f.dbf, true);
        uint64_t touched = 0;
        for (const database::Row& row : table.rows) {
          for (size_t i = 0; i < row.values.size(); ++i) touched += row.values[i].text.size();
        }
        benchmark::DoNotOptimize(touched);
      },
      [&](uint32_t) { benchmark::DoNotOptimize(drain(scan)); });
}
BENCHMARK(BM_WholeTableReadEveryValue)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PageInCodeOrder(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<uint32_t>(state.range(0)));
  Sqlite sqlite(f, false);
  sqlite3_stmt* page = sqlite.prepare("SELECT * FROM t WHERE code >= ? ORDER BY code LIMIT 200");
  const std::vector<std::string> every_field = {"CODE", "NAME", "GRP", "SUM", "DAY"};
  run_side_by_side(
      state,
      [&](uint32_t n) {
        const std::string code = probe_code(n, f.rows);
        database::CdxSeekPage keys =
            database::read_cdx_range_page(f.cdx, "CODE", database::CdxKey(code.begin(), code.end()),
                                          {}, 0, kPageRows, false, true);
        std::vector<uint32_t> records;
        records.reserve(keys.records.size());
        for (uint32_t record : keys.records) records.push_back(record - 1);
        benchmark::DoNotOptimize(
            database::read_table_with_stats(f.dbf, every_field, records, false, 0));
      },
      [&](uint32_t n) {
        const std::string code = probe_code(n, f.rows);
        sqlite3_bind_text(page, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        benchmark::DoNotOptimize(drain(page));
      });
}
BENCHMARK(BM_PageInCodeOrder)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void point_seek(benchmark::State& state, bool warm) {
  const Fixture& f = fixture(static_cast<uint32_t>(state.range(0)));
  Sqlite sqlite(f, warm);
  sqlite3_stmt* seek = sqlite.prepare("SELECT id FROM t WHERE code = ?");
  std::optional<database::CdxReadStats> scope;
  if (warm) scope.emplace();
  const auto ours = [&](uint32_t n) {
    const std::string code = probe_code(n, f.rows);
    benchmark::DoNotOptimize(database::seek_cdx_prefix(
        f.cdx, "CODE", database::CdxKey(code.begin(), code.end()), 0, 1, false, true));
  };
  if (warm) {
    // Warm the scope with every page a seek can touch.
    for (uint32_t n = 0; n < f.rows / 8; ++n) ours(n * 8);
  }
  run_side_by_side(state, ours, [&](uint32_t n) {
    const std::string code = probe_code(n, f.rows);
    sqlite3_bind_text(seek, 1, code.c_str(), -1, SQLITE_TRANSIENT);
    benchmark::DoNotOptimize(drain(seek));
  });
  if (warm) {
    const database::CdxReadCounters counters = scope->counters();
    state.counters["node_admission_misses"] = static_cast<double>(counters.node_admission_misses);
  }
}

void BM_PointSeekUncached(benchmark::State& state) { point_seek(state, false); }
BENCHMARK(BM_PointSeekUncached)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_PointSeekWarmCache(benchmark::State& state) { point_seek(state, true); }
BENCHMARK(BM_PointSeekWarmCache)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
