// Cards and list pages through the form gateway against the object runtime alone, in the same
// run: the 5,000 goods elements of a demo base with a large goods catalog opened as cards one by
// one, 500 receipts and sales opened as document cards with their lines, and the goods list read
// page by page (50 rows a page, following the cursors). Each iteration reads everything through
// the runtime and then through the gateway, the provider's caches emptied before each pass, and
// each benchmark reports "ratio": the gateway's fastest pass divided by the runtime's fastest
// (the gateway's target resolution, rights lookup and record building over the same loads).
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
#include "data/form_gateway/form_gateway.h"
#include "data/object_runtime/object_runtime.h"
#include "storage/dbf/dbf_table.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;

constexpr uint32_t kGoods = 5000;
constexpr uint32_t kDocuments = 500;
constexpr uint32_t kLines = 10;
constexpr int32_t kPageRows = 50;

std::u16string gateway_bench_wide(const fs::path& path) { return utf8_to_utf16(path.string()); }

struct GatewayBase {
  fs::path folder;
  std::shared_ptr<data::DbfApplicationDataSession> session;
  std::shared_ptr<data::DbfApplicationDataProvider> provider;
  std::shared_ptr<object_runtime::IObjectRuntime> runtime;
  std::shared_ptr<application::FormGateway> gateway;
  std::vector<value::Reference> goods;
  std::vector<value::Reference> documents;

  // The base is written for this run only.
  ~GatewayBase() {
    gateway.reset();
    runtime.reset();
    provider.reset();
    session.reset();
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

std::vector<std::u16string> gateway_bench_identities(const fs::path& table) {
  std::vector<std::u16string> identities;
  for (const database::Row& row : database::read_table(table, true).rows) {
    if (!row.deleted) identities.push_back(data::make_dbf_identity(row.values[0].raw));
  }
  return identities;
}

GatewayBase& gateway_base() {
  static GatewayBase base;
  static const bool prepared = [](GatewayBase& b) {
    demo::DemoDescription description = demo::read_demo_description(gateway_bench_wide(
        fs::path(PELMORA_SOURCE_ROOT) / "tools" / "demo_base" / "data" / "demo_base.txt"));
    for (demo::DemoObject& object : description.objects) {
      if (object.kind != u"catalog" || object.id != u"20") continue;
      object.rows = kGoods;
      object.code_length = 7;
    }
    description.data.documents = kDocuments;
    description.data.min_lines = kLines;
    description.data.max_lines = kLines;
    b.folder = fs::temp_directory_path() / "pelmora77-form-gateway-bench";
    fs::remove_all(b.folder);
    fs::create_directories(b.folder);
    demo::write_demo_base(description, gateway_bench_wide(b.folder));
    auto model = std::make_shared<application::ApplicationModel>(demo::demo_model(description));
    b.session = data::open_data_session(gateway_bench_wide(b.folder), model, 1);
    b.provider = b.session->create_provider(gateway_bench_wide(b.folder / "settings"));
    b.provider->session_token();
    b.runtime = object_runtime::make_session_object_runtime(*b.session, b.provider);
    b.gateway = application::make_form_gateway(
        b.runtime, application::ObjectRightsTable{{}, application::all_object_rights()});
    for (const std::u16string& identity : gateway_bench_identities(b.folder / "SC20.DBF")) {
      b.goods.push_back(*make_context_reference(value::kind::catalog_reference, u"catalog", u"20",
                                                identity, {}, {}));
    }
    for (const char16_t* kind : {u"50", u"60"}) {
      const fs::path headers = b.folder / ("DH" + utf16_to_utf8(kind) + ".DBF");
      if (!fs::exists(headers)) continue;
      for (const std::u16string& identity : gateway_bench_identities(headers)) {
        b.documents.push_back(*make_context_reference(value::kind::document_reference, u"document",
                                                      kind, identity, kind, {}));
      }
    }
    return true;
  }(base);
  (void)prepared;
  return base;
}

// Processor time of the process: the reads run on one thread, and other work on a busy machine
// does not count against either side.
double gateway_bench_seconds_since(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

data::ObjectKey key_of(const value::Reference& reference) {
  return data::ObjectKey{reference.object_kind, reference.metadata, reference.storage,
                         reference.type_scope};
}

void BM_CatalogCardOpens(benchmark::State& state) {
  GatewayBase& b = gateway_base();
  double runtime = 1e9;
  double gateway = 1e9;
  for (auto _ : state) {
    b.provider->reset_caches();
    std::clock_t start = std::clock();
    for (const value::Reference& element : b.goods) {
      if (!b.runtime->load_catalog_object(element).ok) state.SkipWithError("runtime load failed");
    }
    runtime = std::min(runtime, gateway_bench_seconds_since(start));
    b.provider->reset_caches();
    start = std::clock();
    for (const value::Reference& element : b.goods) {
      if (b.gateway->load_card(key_of(element)).code != u"ok") {
        state.SkipWithError("gateway card failed");
      }
    }
    gateway = std::min(gateway, gateway_bench_seconds_since(start));
  }
  state.counters["cards"] = static_cast<double>(b.goods.size());
  state.counters["ratio"] = gateway / runtime;
}
BENCHMARK(BM_CatalogCardOpens)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DocumentCardOpens(benchmark::State& state) {
  GatewayBase& b = gateway_base();
  double runtime = 1e9;
  double gateway = 1e9;
  for (auto _ : state) {
    b.provider->reset_caches();
    std::clock_t start = std::clock();
    for (const value::Reference& document : b.documents) {
      if (!b.runtime->load_document(document).ok) state.SkipWithError("runtime load failed");
    }
    runtime = std::min(runtime, gateway_bench_seconds_since(start));
    b.provider->reset_caches();
    start = std::clock();
    for (const value::Reference& document : b.documents) {
      if (b.gateway->load_card(key_of(document)).code != u"ok") {
        state.SkipWithError("gateway card failed");
      }
    }
    gateway = std::min(gateway, gateway_bench_seconds_since(start));
  }
  state.counters["cards"] = static_cast<double>(b.documents.size());
  state.counters["ratio"] = gateway / runtime;
}
BENCHMARK(BM_DocumentCardOpens)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GoodsListPages(benchmark::State& state) {
  GatewayBase& b = gateway_base();
  double runtime = 1e9;
  double gateway = 1e9;
  size_t rows = 0;
  for (auto _ : state) {
    b.provider->reset_caches();
    std::clock_t start = std::clock();
    object_runtime::ListPageRequest request;
    request.target = b.runtime->resolve_list_target(u"catalog", u"20");
    request.common.set_page_size(kPageRows);
    for (;;) {
      const object_runtime::ListPage page = b.runtime->read_list_page(request);
      if (page.code != u"ok") state.SkipWithError("runtime page failed");
      if (!page.has_more || page.code != u"ok") break;
      request.common.cursor = page.cursor;
    }
    runtime = std::min(runtime, gateway_bench_seconds_since(start));
    b.provider->reset_caches();
    rows = 0;
    start = std::clock();
    application::FormListRequest list{u"catalog", u"20"};
    list.common.set_page_size(kPageRows);
    for (;;) {
      const application::ObjectSessionRecord page = b.gateway->read_list_page(list);
      if (page.code != u"ok") state.SkipWithError("gateway page failed");
      rows += page.rows.size();
      if (!page.has_more || page.code != u"ok") break;
      list.common.cursor = page.cursor;
    }
    gateway = std::min(gateway, gateway_bench_seconds_since(start));
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["ratio"] = gateway / runtime;
}
BENCHMARK(BM_GoodsListPages)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
