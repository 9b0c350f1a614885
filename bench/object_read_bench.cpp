// Object and document reads on the demo base against the bare DBF read of the same rows in the
// same run. Each iteration reads the rows bare and then through the provider, timing both, and
// each benchmark reports "ratio": the provider's time divided by the bare read's.
//  - catalog element, record cache cold (caches reset before each read): the bare read is the
//    element's row by its record number;
//  - catalog element, record cache warm;
//  - document with a window of 5 lines: the bare read is the header row and the window's line
//    rows by their record numbers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"
#include "storage/transaction/system_failure.h"
#include "tests/support/test_helpers.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

struct Demo {
  fs::path folder;
  std::shared_ptr<data::DbfApplicationDataSession> session;
  std::shared_ptr<data::DbfApplicationDataProvider> provider;
  std::string element;  // identity bytes of a goods element with a long text
  uint32_t element_row = 0;
  std::string document;  // a receipt with lines
  uint32_t document_row = 0;
  std::vector<uint32_t> line_rows;                                       // its lines in line order
  std::vector<std::string> goods_columns, header_columns, line_columns;  // every field
};

std::vector<std::string> every_column(const pelmora77::database::Table& table) {
  std::vector<std::string> names;
  for (const auto& field : table.fields) names.push_back(field.name);
  return names;
}

Demo& demo_base() {
  static Demo demo = [] {
    Demo d;
    d.folder = fs::temp_directory_path() / "pelmora-object-read-bench";
    fs::remove_all(d.folder);
    fs::create_directories(d.folder);
    const fs::path source = test::source_folder().parent_path() / "tools" / "demo_base" / "data";
    const demo::DemoDescription description =
        demo::read_demo_description(database::from_fs_path(source / "demo_base.txt"));
    demo::write_demo_base(description, database::from_fs_path(d.folder));
    auto model = std::make_shared<application::ApplicationModel>(demo::demo_model(description));
    d.session = data::open_data_session(database::from_fs_path(d.folder), model, 1);
    d.provider = d.session->create_provider(database::from_fs_path(d.folder / "settings"));
    const database::Table goods = database::read_table(d.folder / "SC20.DBF", true);
    d.element_row = 6;
    d.element = goods.rows[d.element_row].values[0].raw;
    const database::Table lines = database::read_table(d.folder / "DT50.DBF", true);
    const database::Table headers = database::read_table(d.folder / "DH50.DBF", true);
    for (uint32_t h = 0; h < headers.rows.size() && d.line_rows.size() < 5; ++h) {
      d.line_rows.clear();
      for (uint32_t l = 0; l < lines.rows.size(); ++l) {
        if (lines.rows[l].values[0].raw == headers.rows[h].values[0].raw) d.line_rows.push_back(l);
      }
      d.document = headers.rows[h].values[0].raw;
      d.document_row = h;
    }
    d.line_rows.resize(std::min<size_t>(d.line_rows.size(), 5));
    d.goods_columns = every_column(goods);
    d.header_columns = every_column(headers);
    d.line_columns = every_column(lines);
    return d;
  }();
  return demo;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void run_catalog(benchmark::State& state, bool warm) {
  Demo& d = demo_base();
  const data::ObjectKey key{u"catalog", u"20", data::make_dbf_identity(d.element), {}};
  const fs::path table = d.folder / "SC20.DBF";
  double bare = 0;
  double read = 0;
  for (auto _ : state) {
    if (!warm) d.provider->reset_caches();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(
        database::read_table_with_stats(table, d.goods_columns, {d.element_row}, false, 0));
    bare += seconds_since(start);
    start = std::chrono::steady_clock::now();
    const data::ObjectRecord record = d.provider->read_object(key);
    read += seconds_since(start);
    if (record.code != u"ok") state.SkipWithError("object read failed");
  }
  state.counters["ratio"] = read / bare;
}

void BM_CatalogObjectReadCold(benchmark::State& state) { run_catalog(state, false); }
BENCHMARK(BM_CatalogObjectReadCold)->Unit(benchmark::kMicrosecond);

void BM_CatalogObjectReadWarm(benchmark::State& state) { run_catalog(state, true); }
BENCHMARK(BM_CatalogObjectReadWarm)->Unit(benchmark::kMicrosecond);

void BM_DocumentLineWindow(benchmark::State& state) {
  Demo& d = demo_base();
  data::DocumentReadRequest request;
  request.key = data::ObjectKey{u"document", u"50", data::make_dbf_identity(d.document), {}};
  request.line_page_size = 5;
  double bare = 0;
  double read = 0;
  for (auto _ : state) {
    d.provider->reset_caches();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(database::read_table_with_stats(
        d.folder / "DH50.DBF", d.header_columns, {d.document_row}, false, 0));
    benchmark::DoNotOptimize(database::read_table_with_stats(d.folder / "DT50.DBF", d.line_columns,
                                                             d.line_rows, false, 0));
    bare += seconds_since(start);
    start = std::chrono::steady_clock::now();
    const data::DocumentRead result = d.provider->read_document_header_fields(request);
    read += seconds_since(start);
    if (result.code != u"ok" || result.lines.rows.size() != d.line_rows.size()) {
      state.SkipWithError("document read failed");
    }
  }
  state.counters["ratio"] = read / bare;
}
BENCHMARK(BM_DocumentLineWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
