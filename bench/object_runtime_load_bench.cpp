// Loads through the object runtime against the provider's reads alone, in the same run: the
// 10,000 goods elements of a demo base with a large goods catalog one by one, and 1,000
// documents of 10 lines each with all their lines. Each iteration reads every object through
// the provider and then through the runtime, the provider's caches emptied before each pass, and
// each benchmark reports "ratio": the runtime's fastest pass divided by the provider's fastest
// (the runtime's identity checks, value conversions and state building over the same reads; the
// fastest passes keep the figure steady on a busy machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/object_runtime/object_runtime.h"
#include "storage/dbf/dbf_table.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;

constexpr uint32_t kGoods = 10000;
constexpr uint32_t kDocuments = 1000;
constexpr uint32_t kLines = 10;

std::u16string runtime_bench_wide(const fs::path& path) { return utf8_to_utf16(path.string()); }

struct LoadBase {
  fs::path folder;
  std::shared_ptr<data::DbfApplicationDataSession> session;
  std::shared_ptr<data::DbfApplicationDataProvider> provider;
  std::shared_ptr<object_runtime::IObjectRuntime> runtime;
  std::vector<value::Reference> goods;
  std::vector<value::Reference> documents;

  // The base is written for this run only.
  ~LoadBase() {
    runtime.reset();
    provider.reset();
    session.reset();
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

// The identities of the live rows of a table's first column.
std::vector<std::u16string> live_identities(const fs::path& table) {
  std::vector<std::u16string> identities;
  for (const database::Row& row : database::read_table(table, true).rows) {
    if (!row.deleted) identities.push_back(data::make_dbf_identity(row.values[0].raw));
  }
  return identities;
}

LoadBase& load_base() {
  static LoadBase base;
  static const bool prepared = [](LoadBase& b) {
    demo::DemoDescription description = demo::read_demo_description(runtime_bench_wide(
        fs::path(PELMORA_SOURCE_ROOT) / "tools" / "demo_base" / "data" / "demo_base.txt"));
    for (demo::DemoObject& object : description.objects) {
      if (object.kind != u"catalog" || object.id != u"20") continue;
      object.rows = kGoods;
      object.code_length = 7;
    }
    description.data.documents = kDocuments;
    description.data.min_lines = kLines;
    description.data.max_lines = kLines;
    b.folder = fs::temp_directory_path() / "pelmora77-object-runtime-load-bench";
    fs::remove_all(b.folder);
    fs::create_directories(b.folder);
    demo::write_demo_base(description, runtime_bench_wide(b.folder));
    auto model = std::make_shared<application::ApplicationModel>(demo::demo_model(description));
    b.session = data::open_data_session(runtime_bench_wide(b.folder), model, 1);
    b.provider = b.session->create_provider(runtime_bench_wide(b.folder / "settings"));
    b.provider->session_token();
    b.runtime = object_runtime::make_session_object_runtime(*b.session, b.provider);
    for (const std::u16string& identity : live_identities(b.folder / "SC20.DBF")) {
      b.goods.push_back(*make_context_reference(value::kind::catalog_reference, u"catalog", u"20",
                                                identity, {}, {}));
    }
    for (const char16_t* kind : {u"50", u"60"}) {
      const fs::path headers = b.folder / ("DH" + utf16_to_utf8(kind) + ".DBF");
      if (!fs::exists(headers)) continue;
      for (const std::u16string& identity : live_identities(headers)) {
        b.documents.push_back(*make_context_reference(value::kind::document_reference, u"document",
                                                      kind, identity, kind, {}));
      }
    }
    return true;
  }(base);
  (void)prepared;
  return base;
}

// Processor time of the process: the loads run on one thread, and other work on a busy machine
// does not count against either side.
double runtime_bench_seconds_since(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

void BM_CatalogElementLoads(benchmark::State& state) {
  LoadBase& b = load_base();
  double provider = 1e9;
  double runtime = 1e9;
  for (auto _ : state) {
    b.provider->reset_caches();
    std::clock_t start = std::clock();
    for (const value::Reference& element : b.goods) {
      const data::ObjectRecord record = b.provider->read_object(
          data::ObjectKey{element.object_kind, element.metadata, element.storage, {}});
      if (record.code != u"ok") state.SkipWithError("provider read failed");
    }
    provider = std::min(provider, runtime_bench_seconds_since(start));
    b.provider->reset_caches();
    start = std::clock();
    for (const value::Reference& element : b.goods) {
      if (!b.runtime->load_catalog_object(element).ok) state.SkipWithError("runtime load failed");
    }
    runtime = std::min(runtime, runtime_bench_seconds_since(start));
  }
  state.counters["elements"] = static_cast<double>(b.goods.size());
  state.counters["ratio"] = runtime / provider;
}
BENCHMARK(BM_CatalogElementLoads)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DocumentLoadsWithLines(benchmark::State& state) {
  LoadBase& b = load_base();
  double provider = 1e9;
  double runtime = 1e9;
  size_t lines = 0;
  for (auto _ : state) {
    b.provider->reset_caches();
    std::clock_t start = std::clock();
    for (const value::Reference& document : b.documents) {
      data::DocumentReadRequest request;
      request.key = data::ObjectKey{document.object_kind, document.metadata, document.storage,
                                    document.type_scope};
      const data::DocumentRead read = b.provider->read_document_header_fields(request);
      if (read.code != u"ok") state.SkipWithError("provider read failed");
    }
    provider = std::min(provider, runtime_bench_seconds_since(start));
    b.provider->reset_caches();
    lines = 0;
    start = std::clock();
    for (const value::Reference& document : b.documents) {
      const object_runtime::ObjectState loaded = b.runtime->load_document(document);
      if (!loaded.ok) state.SkipWithError("runtime load failed");
      lines += loaded.document->lines.size();
    }
    runtime = std::min(runtime, runtime_bench_seconds_since(start));
  }
  state.counters["documents"] = static_cast<double>(b.documents.size());
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["ratio"] = runtime / provider;
}
BENCHMARK(BM_DocumentLoadsWithLines)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
