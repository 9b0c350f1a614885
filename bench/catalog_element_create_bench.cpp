// New goods elements created one by one through the provider's catalog mutation operation, each
// in its own file transaction, in catalogs of 10,000 and 100,000 rows (the demo base with a
// larger goods catalog), against appending the same number of rows to the same table with the
// bare image writer (one appended row, its index keys and one commit each). The counters give
// the seconds per element of both and their ratio at each size, and how the element writer's
// time grows from the small catalog to the large one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/mutation_records.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;

constexpr uint32_t kElements = 1000;

std::u16string wide(const fs::path& path) { return utf8_to_utf16(path.string()); }

demo::DemoDescription description(uint32_t rows) {
  demo::DemoDescription text = demo::read_demo_description(
      wide(fs::path(PELMORA_SOURCE_ROOT) / "tools" / "demo_base" / "data" / "demo_base.txt"));
  for (demo::DemoObject& object : text.objects) {
    if (object.kind != u"catalog" || object.id != u"20") continue;
    object.rows = rows;
    object.code_length = 7;  // room for the codes of the large catalog and the new elements
  }
  return text;
}

fs::path base(uint32_t rows, const char* use) {
  const fs::path dir = fs::temp_directory_path() /
                       ("pelmora77-catalog-create-bench-" + std::to_string(rows) + "-" + use);
  fs::remove_all(dir);
  fs::create_directories(dir);
  demo::write_demo_base(description(rows), wide(dir));
  return dir;
}

double seconds_per_element_created(uint32_t rows) {
  const fs::path dir = base(rows, "provider");
  const demo::DemoDescription text = description(rows);
  auto model = std::make_shared<application::ApplicationModel>(demo::demo_model(text));
  auto session = data::open_data_session(wide(dir), model, 1);
  auto provider = session->create_provider(wide(dir / "settings"));
  const object_runtime::ObjectMutationContext context{u"bench", u"bench", u"bench", u"bench", 1};
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t element = 0; element < kElements; ++element) {
    data::ObjectMutationRequest request;
    request.key = data::ObjectKey{u"catalog", u"20", {}, {}};
    request.kind = data::mutation_kind::create;
    value::V7Value name;
    name.kind = value::kind::string;
    name.text = u"Новый товар " + utf8_to_utf16(std::to_string(element));
    request.changes.emplace_back(field::LogicalFieldRef::standard_field(2), std::move(name));
    data::MutationResult result;
    provider->execute_catalog_mutation(result, request, context);
    if (!result.ok) throw std::runtime_error("create failed: " + utf16_to_utf8(result.message));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  provider.reset();
  session.reset();
  fs::remove_all(dir);
  return seconds / kElements;
}

double seconds_per_row_appended(uint32_t rows) {
  const fs::path dir = base(rows, "bare");
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t element = 0; element < kElements; ++element) {
    auto image = data::own_document_storage::parse_dbf_record_layout(wide(dir / "SC20.DBF"));
    const uint32_t row = image->append_row();
    image->write_field(row, "ID", data::base36_field_text(rows + element + 1, 6) + "   ");
    const std::string code = std::to_string(rows + element + 1);
    image->write_field(row, "CODE", std::string(7 - code.size(), ' ') + code);
    data::commit_storage_images(wide(dir), {image.get()});
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove_all(dir);
  return seconds / kElements;
}

void BM_CatalogElementCreate(benchmark::State& state) {
  double small_ratio = 0;
  double large_ratio = 0;
  double growth = 0;
  for (auto _ : state) {
    const double small_create = seconds_per_element_created(10'000);
    const double small_bare = seconds_per_row_appended(10'000);
    const double large_create = seconds_per_element_created(100'000);
    const double large_bare = seconds_per_row_appended(100'000);
    small_ratio = small_create / small_bare;
    large_ratio = large_create / large_bare;
    growth = large_create / small_create;
    state.counters["create_10k_s"] = small_create;
    state.counters["bare_10k_s"] = small_bare;
    state.counters["create_100k_s"] = large_create;
    state.counters["bare_100k_s"] = large_bare;
  }
  state.counters["ratio_10k"] = small_ratio;
  state.counters["ratio_100k"] = large_ratio;
  state.counters["growth_10k_to_100k"] = growth;
}
BENCHMARK(BM_CatalogElementCreate)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
