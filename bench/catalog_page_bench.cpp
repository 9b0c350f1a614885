// A catalog list page of a generated catalog of 1,000,000 rows: the first and the second
// 200-row page through the catalog page engine, and the same pages presented through the
// provider (code, description and the parent folder, presented from storage on the first page
// with a cold presentation cache, from the cache on the second page, whose rows share their
// parents with the first), each against the bare DBF read of the same 200 rows in the same run.
// Each page benchmark reports "ratio", its time per page divided by the bare read's time per
// page, both in the thread's CPU time: on a machine shared with other work the wall clock
// measures the neighbours as much as the page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/profiling/thread_cpu_time.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/provider/provider_requests.h"
#include "data/dbf/reads/lists/catalog_page.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kRows = 1000000;
constexpr uint32_t kPage = 200;
constexpr int kFolders = 50;
const std::u16string kPlan = u"plan-v2-BENCH";

// ID C(9), CODE C(5), DESCR C(50), PARENTID C(9), ISFOLDER N(1), ISMARK C(1): a catalog table
// of two levels: 50 folders first, then the elements spread over them in turn.
void write_catalog(const fs::path& path) {
  struct Column {
    const char* name;
    char type;
    uint8_t length;
  };
  const Column columns[] = {{"ID", 'C', 9},       {"CODE", 'C', 5},     {"DESCR", 'C', 50},
                            {"PARENTID", 'C', 9}, {"ISFOLDER", 'N', 1}, {"ISMARK", 'C', 1}};
  const uint16_t header_length = 32 + 32 * 6 + 1;
  const uint16_t record_length = 1 + 9 + 5 + 50 + 9 + 1 + 1;
  std::string header(header_length, '\0');
  header[0] = 0x03;
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((kRows >> (8 * i)) & 0xFF);
  header[8] = static_cast<char>(header_length & 0xFF);
  header[9] = static_cast<char>(header_length >> 8);
  header[10] = static_cast<char>(record_length & 0xFF);
  header[11] = static_cast<char>(record_length >> 8);
  for (int c = 0; c < 6; ++c) {
    const size_t at = 32 + 32 * c;
    std::copy_n(columns[c].name, std::strlen(columns[c].name), header.begin() + at);
    header[at + 11] = columns[c].type;
    header[at + 16] = static_cast<char>(columns[c].length);
  }
  header[header_length - 1] = 0x0D;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  const auto left = [](std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
  };
  const auto right = [](const std::string& text, size_t width) {
    return std::string(width - std::min(width, text.size()), ' ') + text;
  };
  std::string record;
  for (int i = 0; i < kRows; ++i) {
    const bool folder = i < kFolders;
    const int parent = folder ? 0 : i % kFolders;
    record = " " + data::base36_field_text(static_cast<uint64_t>(i + 1), 6) + "   " +
             right(std::to_string(i % 100000), 5) + left("item " + std::to_string(i), 50) +
             (folder ? std::string("     0   ")
                     : data::base36_field_text(static_cast<uint64_t>(parent + 1), 6) + "   ") +
             (folder ? "1" : "0") + " ";
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
  }
  out.put(0x1A);
}

const std::u16string& catalog_path() {
  static const std::u16string path = [] {
    const fs::path folder = fs::temp_directory_path() / "pelmora-catalog-page-bench";
    fs::create_directories(folder);
    const fs::path file = folder / "SC20.DBF";
    write_catalog(file);
    return file.u16string();
  }();
  return path;
}

data::JournalPageRequest page_request(uint32_t position) {
  data::JournalPageRequest request;
  request.metadata_identity = u"20";
  request.fields = {field::LogicalFieldRef::standard_field(1),
                    field::LogicalFieldRef::standard_field(2)};
  request.set_page_size(kPage);
  if (position > 0) request.cursor = data::make_page_cursor(kPlan, position);
  return request;
}

// Each iteration reads the page's rows bare and then the page, timing both, so that the ratio
// compares the two under the same load.
void run_page(benchmark::State& state, uint32_t position) {
  const data::JournalPageRequest request = page_request(position);
  const std::vector<std::string> projection = {"ID",       "CODE",     "DESCR",
                                               "PARENTID", "ISFOLDER", "ISMARK"};
  // Warm: the live record numbers are read once per file state, as repeated list reads find them.
  benchmark::DoNotOptimize(data::select_catalog_list_page(catalog_path(), request, u"catalog",
                                                          kPlan, true, nullptr, nullptr));
  double bare = 0;
  double paged = 0;
  for (auto _ : state) {
    const double start = profiling::thread_cpu_time_ms_precise();
    benchmark::DoNotOptimize(
        database::read_table_page(fs::path(catalog_path()), projection, position, kPage));
    const double middle = profiling::thread_cpu_time_ms_precise();
    const data::DataPage page = data::select_catalog_list_page(catalog_path(), request, u"catalog",
                                                               kPlan, true, nullptr, nullptr);
    const double end = profiling::thread_cpu_time_ms_precise();
    if (page.rows.size() != kPage) state.SkipWithError("the page is not full");
    benchmark::DoNotOptimize(page);
    bare += middle - start;
    paged += end - middle;
  }
  state.counters["ratio"] = paged / bare;
}

// A provider over the bench folder whose catalog "20" is the generated table.
data::DbfApplicationDataProvider& provider() {
  static data::DbfApplicationDataProvider* instance = [] {
    data::ProviderSetup setup;
    setup.base_directory = fs::path(catalog_path()).parent_path().u16string();
    setup.dictionary_map.catalog_tables[u"20"] = catalog_path();
    auto model = std::make_shared<application::ApplicationModel>();
    application::MetadataObject goods;
    goods.kind = u"catalog";
    goods.id = u"20";
    goods.name = u"Товары";
    goods.hierarchical = true;
    goods.level_count = 2;
    model->objects.push_back(goods);
    setup.model = model;
    return new data::DbfApplicationDataProvider(std::move(setup));
  }();
  return *instance;
}

data::JournalPageRequest presented_request(uint32_t position) {
  // The provider's plan key is its own: the page is asked by its start position.
  data::JournalPageRequest request = page_request(0);
  request.start_position = position;
  request.fields.push_back(field::LogicalFieldRef::standard_field(3));
  return request;
}

// The presented page against the bare read; `cold` empties the provider's caches before each
// page, so that the page presents its references from storage.
void run_presented_page(benchmark::State& state, uint32_t position, bool cold) {
  const std::vector<std::string> projection = {"ID",       "CODE",     "DESCR",
                                               "PARENTID", "ISFOLDER", "ISMARK"};
  // Warm: the first page presented once, as a user scrolling down has seen it.
  provider().reset_caches();
  benchmark::DoNotOptimize(provider().read_catalog_list_page(presented_request(0)));
  double bare = 0;
  double paged = 0;
  for (auto _ : state) {
    if (cold) provider().reset_caches();
    const double start = profiling::thread_cpu_time_ms_precise();
    benchmark::DoNotOptimize(
        database::read_table_page(fs::path(catalog_path()), projection, position, kPage));
    const double middle = profiling::thread_cpu_time_ms_precise();
    const data::DataPage page = provider().read_catalog_list_page(presented_request(position));
    const double end = profiling::thread_cpu_time_ms_precise();
    if (page.rows.size() != kPage) state.SkipWithError("the page is not full");
    if (!cold && page.plan.find(u"storage-reads=0") == std::u16string::npos) {
      state.SkipWithError("the second page read storage for its presentations");
    }
    benchmark::DoNotOptimize(page);
    bare += middle - start;
    paged += end - middle;
  }
  state.counters["ratio"] = paged / bare;
}

void BM_BareDbfPageRead(benchmark::State& state) {
  const std::vector<std::string> projection = {"ID",       "CODE",     "DESCR",
                                               "PARENTID", "ISFOLDER", "ISMARK"};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        database::read_table_page(fs::path(catalog_path()), projection, kPage, kPage));
  }
}
BENCHMARK(BM_BareDbfPageRead)->Unit(benchmark::kMicrosecond);

void BM_CatalogFirstPage(benchmark::State& state) { run_page(state, 0); }
BENCHMARK(BM_CatalogFirstPage)->Unit(benchmark::kMicrosecond);

void BM_CatalogSecondPage(benchmark::State& state) { run_page(state, kPage); }
BENCHMARK(BM_CatalogSecondPage)->Unit(benchmark::kMicrosecond);

void BM_PresentedFirstPage(benchmark::State& state) { run_presented_page(state, 0, true); }
BENCHMARK(BM_PresentedFirstPage)->Unit(benchmark::kMicrosecond);

void BM_PresentedSecondPage(benchmark::State& state) { run_presented_page(state, kPage, false); }
BENCHMARK(BM_PresentedSecondPage)->Unit(benchmark::kMicrosecond);

}  // namespace
