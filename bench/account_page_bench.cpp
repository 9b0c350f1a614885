// The chart-of-accounts list page and account lookups over a generated chart of 5,000 accounts
// (three levels). The page benchmark reads a 200-row page through the provider and, in the same
// iteration, the bare projected DBF read of 1SACCS that the page is made from; it reports
// "ratio", page time over bare read time. The lookup benchmark finds accounts by code through the
// resident chart and reports "ratio" against a plain hash-map probe of the same codes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/accounts/account_lookup.h"
#include "data/dbf/provider/dbf_provider.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "tests/support/dbf_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kAccounts = 5000;
constexpr uint32_t kPage = 200;

std::string right(std::string text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string base36(int number) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[number % 36]);
    number /= 36;
  } while (number != 0);
  return text;
}

// Accounts 1..5000 of plan A: every 50th a top group, every 10th a sub-group, the rest level 3.
struct ChartBase {
  ChartBase() {
    dir = fs::temp_directory_path() / "pelmora-account-page-bench";
    fs::create_directories(dir);
    test::DbfSpec spec;
    spec.fields = {{"ID", 'C', 9},     {"PLANID", 'C', 4},   {"SCHKOD", 'C', 20},
                   {"SCHIM", 'C', 40}, {"MDID", 'C', 9},     {"SCHV", 'C', 1},
                   {"SCHKOL", 'C', 1}, {"ISFOLDER", 'C', 1}, {"ACTIVE", 'C', 1},
                   {"LEVEL", 'C', 2},  {"SC0", 'C', 9},      {"SC1", 'C', 9},
                   {"SC2", 'C', 9}};
    auto model = std::make_shared<application::ApplicationModel>();
    application::ChartOfAccountsDefinition chart;
    chart.id = u"Основной";
    for (int i = 1; i <= kAccounts; ++i) {
      const int level = i % 50 == 1 ? 1 : i % 10 == 2 ? 2 : 3;
      const std::string code =
          std::to_string(i / 50) + "." + std::to_string(i % 50 / 10) + "." + std::to_string(i % 10);
      codes.push_back(std::u16string(code.begin(), code.end()));
      spec.rows.push_back({false,
                           {right(std::to_string(i), 6) + "   ", "   A", code,
                            "Account " + std::to_string(i), base36(1000 + i), "0", "0",
                            level < 3 ? "1" : "0", "3", std::to_string(level), "", "", ""}});
      application::AccountDefinition declared;
      const std::string id = std::to_string(1000 + i);
      declared.id = std::u16string(id.begin(), id.end());
      chart.accounts.push_back(declared);
    }
    test::write_dbf(dir / "1SACCS.DBF", spec);
    model->accounting.charts.push_back(chart);
    data::ProviderSetup setup;
    setup.base_directory = dir.u16string();
    setup.model = model;
    provider = std::make_unique<data::DbfApplicationDataProvider>(std::move(setup));
  }
  ~ChartBase() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
  std::vector<std::u16string> codes;
  std::unique_ptr<data::DbfApplicationDataProvider> provider;
};

ChartBase& base() {
  static ChartBase instance;
  return instance;
}

void BM_AccountListPage(benchmark::State& state) {
  ChartBase& chart = base();
  const std::vector<std::string> projection = {"ID",     "PLANID",   "SCHKOD", "SCHIM",  "SCHV",
                                               "SCHKOL", "ISFOLDER", "MDID",   "ACTIVE", "LEVEL"};
  data::JournalPageRequest request;
  request.metadata_identity = u"Основной";
  request.set_page_size(kPage);
  request.start_position = static_cast<uint64_t>(state.range(0));
  double bare = 0;
  double paged = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(database::read_table_projected(chart.dir / "1SACCS.DBF", projection));
    const auto middle = std::chrono::steady_clock::now();
    const data::DataPage page = chart.provider->read_account_list_page(request);
    const auto end = std::chrono::steady_clock::now();
    if (page.rows.size() != kPage) state.SkipWithError("the page is short");
    bare += std::chrono::duration<double>(middle - start).count();
    paged += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["ratio"] = paged / bare;
}
BENCHMARK(BM_AccountListPage)->Arg(0)->Arg(kPage)->Unit(benchmark::kMillisecond);

void BM_AccountLookupByCode(benchmark::State& state) {
  ChartBase& chart = base();
  const std::u16string directory = chart.dir.u16string();
  std::unordered_map<std::u16string, int> plain;
  for (size_t i = 0; i < chart.codes.size(); ++i) plain[chart.codes[i]] = static_cast<int>(i);
  account::find_account_by_code(directory, chart.codes[0], u"", false);  // builds the image
  double probe = 0;
  double lookup = 0;
  size_t i = 0;
  for (auto _ : state) {
    const std::u16string& code = chart.codes[i++ % chart.codes.size()];
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plain.find(code));
    const auto middle = std::chrono::steady_clock::now();
    const account::AccountLookupResult found =
        account::find_account_by_code(directory, code, u"", false);
    const auto end = std::chrono::steady_clock::now();
    if (!found.ok) state.SkipWithError("an account was not found");
    probe += std::chrono::duration<double>(middle - start).count();
    lookup += std::chrono::duration<double>(end - middle).count();
  }
  state.counters["ratio"] = lookup / probe;
}
BENCHMARK(BM_AccountLookupByCode);

}  // namespace
