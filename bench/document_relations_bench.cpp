// The document relations read over a generated base of 20,000 bills (a header reference to an
// order, three lines each with a reference of open kind) asked about 200 candidates: the first
// read (tables loaded), later reads (served from the provider's images), and later reads with
// the raw-byte certificate off. Each benchmark reports "ratio", its time per read divided by the
// time of reading the same three tables whole with every row decoded, measured in the same run
// (the baseline: what a read without the journal index, the row prefilter and the images costs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/relations/document_relations_read.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "metadata/model/application_model.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/storage_generation.h"
#include "storage/transaction/system_failure.h"
#include "tests/support/dbf_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace pelmora77;

constexpr int kBills = 20000;
constexpr int kCandidates = 200;

std::string identity(int number) {
  std::string text = data::base36_field_text(static_cast<uint64_t>(number), 6) + "   ";
  return text;
}

const fs::path& base_folder() {
  static const fs::path folder = [] {
    const fs::path path = database::to_fs_path(platform::temp_folder()) / "pelmora-bench-relations";
    fs::remove_all(path);
    fs::create_directories(path);
    test::DbfSpec journal{
        {{"IDDOC", 'C', 9}, {"IDDOCDEF", 'C', 4}, {"CLOSED", 'N', 1}, {"ISMARK", 'C', 1}}};
    test::DbfSpec header{{{"IDDOC", 'C', 9}, {"SP101", 'C', 9}, {"SP102", 'N', 10}}};
    test::DbfSpec lines{{{"IDDOC", 'C', 9}, {"LINENO", 'N', 4}, {"SP103", 'C', 13}}};
    for (int bill = 1; bill <= kBills; ++bill) {
      const std::string id = identity(bill);
      journal.rows.push_back({false, {id, "  2S", bill % 3 == 0 ? "1" : "0", " "}});
      header.rows.push_back({false, {id, identity(1000000 + bill % 50), "1"}});
      for (int line = 1; line <= 3; ++line) {
        lines.rows.push_back(
            {false, {id, std::to_string(line), "  5K" + identity(1000000 + (bill + line) % 70)}});
      }
    }
    test::write_dbf(path / "1SJOURN.DBF", journal);
    test::write_dbf(path / "DH100.DBF", header);
    test::write_dbf(path / "DT100.DBF", lines);
    return path;
  }();
  return folder;
}

application::MetadataParameter bench_attribute(const char16_t* id, const char16_t* type,
                                               const char16_t* aggregate, bool table_part) {
  application::MetadataParameter attribute;
  attribute.id = id;
  attribute.name = id;
  attribute.type_code = type;
  attribute.aggregate_type = aggregate;
  attribute.table_part = table_part;
  return attribute;
}

std::shared_ptr<data::DbfApplicationDataProvider> make_provider() {
  auto model = std::make_shared<application::ApplicationModel>();
  application::MetadataObject bill;
  bill.id = u"100";
  bill.kind = u"document";
  bill.name = u"Счет";
  bill.attributes = {bench_attribute(u"101", u"O", u"Документ.Заказ", false),
                     bench_attribute(u"102", u"N", u"", false),
                     bench_attribute(u"103", u"O", u"", true)};
  application::MetadataObject order;
  order.id = u"200";
  order.kind = u"document";
  order.name = u"Заказ";
  model->objects = {bill, order};
  auto bindings = std::make_shared<data::BindingRegistry>();
  const std::pair<int32_t, const char16_t*> bound[] = {{1, u"101"}, {1, u"102"}, {2, u"103"}};
  for (const auto& [kind, id] : bound) {
    data::BindingEntry entry;
    entry.object_kind_code = kind;
    entry.owner_code = kind;
    entry.identity = u"100";
    entry.field = field::LogicalFieldRef::attribute_field(id);
    entry.storage_kind = data::storage_kind::attribute_column;
    entry.column = std::u16string(u"SP") + id;
    entry.confirmed = true;
    bindings->add(entry);
  }
  data::ProviderSetup setup;
  setup.base_directory = database::from_fs_path(base_folder());
  setup.dictionary_map.journal_table = database::from_fs_path(base_folder() / "1SJOURN.DBF");
  setup.dictionary_map.document_tables = {
      {u"100", database::from_fs_path(base_folder() / "DH100.DBF")}};
  setup.dictionary_map.document_line_tables = {
      {u"100", database::from_fs_path(base_folder() / "DT100.DBF")}};
  setup.model = model;
  setup.bindings = bindings;
  auto provider = std::make_shared<data::DbfApplicationDataProvider>(std::move(setup));
  provider->storage_generation()->fingerprint_source = [] { return std::u16string(u"bench"); };
  provider->storage_generation()->change_probe = [](data::StorageChangePoll&) {};
  return provider;
}

value::Reference document_reference(const char16_t* kind, int number) {
  return *make_context_reference(value::kind::document_reference, u"document", kind,
                                 data::make_dbf_identity(identity(number)), kind, {});
}

std::vector<value::Reference> candidates() {
  std::vector<value::Reference> list;
  for (int i = 0; i < kCandidates; ++i) list.push_back(document_reference(u"100", 1 + i * 97));
  return list;
}

double naive_seconds() {
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : {"1SJOURN.DBF", "DH100.DBF", "DT100.DBF"}) {
    benchmark::DoNotOptimize(database::read_table(base_folder() / name, true));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double baseline_seconds() {
  static const double best = [] {
    double value = naive_seconds();
    for (int round = 0; round < 4; ++round) value = std::min(value, naive_seconds());
    return value;
  }();
  return best;
}

void run_reads(benchmark::State& state, bool fresh_provider, bool certificate) {
  const double baseline = baseline_seconds();
  platform::set_environment_variable(
      u"PELMORA77_RELATION_SOURCE_CERTIFICATE",
      certificate ? std::nullopt : std::optional<std::u16string>(u"0"));
  const std::vector<value::Reference> list = candidates();
  const value::Reference document = document_reference(u"200", 1000007);
  auto provider = make_provider();
  provider->match_document_relations(document, list, provider->acquire_read_view());
  double total = 0;
  for (auto _ : state) {
    if (fresh_provider) {
      state.PauseTiming();
      provider = make_provider();
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    const data::DocumentRelationMatches result =
        provider->match_document_relations(document, list, provider->acquire_read_view());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.code != u"ok") state.SkipWithError("relations read failed");
    benchmark::DoNotOptimize(result);
  }
  platform::set_environment_variable(u"PELMORA77_RELATION_SOURCE_CERTIFICATE", std::nullopt);
  state.counters["ratio"] = total / static_cast<double>(state.iterations()) / baseline;
}

void BM_RelationsFirstRead(benchmark::State& state) { run_reads(state, true, true); }
void BM_RelationsCachedRead(benchmark::State& state) { run_reads(state, false, true); }
void BM_RelationsCachedReadNoCertificate(benchmark::State& state) {
  run_reads(state, false, false);
}
BENCHMARK(BM_RelationsFirstRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelationsCachedRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RelationsCachedReadNoCertificate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
