// Operations of 10 entries written into a base that already holds 1,000,000 entries, against the
// same documents' operation rows written without entries, in the same run: 10,000 operations,
// committed in batches of 100. The entries, their totals and correspondences are found and kept
// through the index tags, so the cost per operation should not grow with the base; the counters
// give microseconds per operation both ways and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/writes/totals/accounting_operation_row.h"
#include "data/dbf/writes/totals/postings_writer.h"
#include "storage/cdx/cdx_writer.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/documents/accounting_base_fixture.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;
using data::own_document_storage::Image;

constexpr uint32_t kBaseEntries = 1'000'000;
constexpr uint32_t kOperations = 10'000;
constexpr uint32_t kBatch = 100;
constexpr uint32_t kEntriesPerOperation = 10;

std::u16string wide(const fs::path& path) { return utf8_to_utf16(path.string()); }

// Written operations take the suffix "   ", the entries already in the base "  B".
std::string stored_identity(uint64_t number, const char* suffix = "   ") {
  return test::accounting_base::right_in(std::to_string(number), 6) + suffix;
}

// The accounting tables, 1SENTRY filled with entries of other documents (one per document,
// A90 to A10 for 1.00), indexed by DOCID and date.
fs::path entries_base() {
  const fs::path dir = fs::temp_directory_path() / "pelmora77-accounting-postings-bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::accounting_base::write_accounting_tables(dir);
  const Image empty =
      *data::own_document_storage::parse_dbf_record_layout(wide(dir / "1SENTRY.DBF"));
  std::string header = test::read_file(dir / "1SENTRY.DBF");
  header.resize(empty.schema.header_length);
  for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<char>((kBaseEntries >> (8 * i)) & 0xFF);
  std::vector<database::CdxLeafEntry> by_document;
  std::vector<database::CdxLeafEntry> by_date;
  by_document.reserve(kBaseEntries);
  by_date.reserve(kBaseEntries);
  {
    std::ofstream out(dir / "1SENTRY.DBF", std::ios::binary | std::ios::trunc);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::string record(empty.schema.record_length, ' ');
    const auto put = [&](const char* name, const std::string& text) {
      const uint32_t field = empty.field_index(name);
      record.replace(empty.field_offsets[field], text.size(), text);
    };
    for (uint32_t row = 0; row < kBaseEntries; ++row) {
      record.assign(empty.schema.record_length, ' ');
      const std::string identity = stored_identity(row, "  B");
      put("DOCID", identity);
      put("DATE", "20250615");
      put("TIME", "  1000");
      put("NUMBER", "   0");
      put("CORNO", "   0");
      put("ACCDTID", test::accounting_base::right_in("A90", 9));
      put("ACCKTID", test::accounting_base::right_in("A10", 9));
      put("SUM", test::accounting_base::right_in("1.00", 15));
      put("CURRID", "     0   ");
      put("CURSUM", test::accounting_base::right_in("0.00", 15));
      put("AMOUNT", test::accounting_base::right_in("0.000", 15));
      put("DTFLAGS", "0");
      put("KTFLAGS", "0");
      out.write(record.data(), static_cast<std::streamsize>(record.size()));
      by_document.push_back({test::cdx_key(identity), row + 1});
      by_date.push_back({test::cdx_key("20250615"), row + 1});
    }
    out.put(0x1A);
  }
  fs::remove(dir / "1SENTRY.CDX");
  test::write_cdx_fixture(
      dir, "1SENTRY.CDX",
      {test::tag_spec("DOCID", "DOCID", 9), test::tag_spec("DATE", "DTOS(DATE)", 8)},
      {{"DOCID", by_document}, {"DATE", by_date}});
  fs::remove(dir / "1SENTRY.CDX.template.cdx");
  return dir;
}

data::OperationSnapshot operation(uint32_t number) {
  data::OperationSnapshot snapshot;
  snapshot.header_values["СуммаОперации"] = test::accounting_base::number("10");
  snapshot.header_values["Содержание"] = test::accounting_base::text_value(u"Поставка");
  snapshot.flags.header_changed = true;
  snapshot.flags.postings_changed = true;
  snapshot.flags.operation_row_requested = true;
  for (uint32_t entry = 0; entry < kEntriesPerOperation; ++entry) {
    snapshot.postings.push_back(test::accounting_base::posting(
        entry % 2 == 0 ? "A41" : "A90", entry % 3 == 0 ? "A60" : "A10", "1.00",
        1 + (number + entry) % 50, "1"));
  }
  return snapshot;
}

// Seconds per operation: with entries, or only the operation row.
double seconds_per_operation(const fs::path& base, bool with_entries, uint64_t first_identity) {
  application::ApplicationModel model;
  application::SubcontoKindDefinition goods;
  goods.id = u"12";
  goods.type_code = u"B";
  goods.reference_resolved = true;
  model.accounting.subconto_kinds.push_back(goods);
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t batch = 0; batch < kOperations / kBatch; ++batch) {
    std::map<std::string, std::unique_ptr<Image>> images;
    for (const char* name : {"1SOPER", "1SENTRY", "1SBKTTL", "1SBKTTLC", "1SACCS", "1SSYSTEM"}) {
      images[name] = data::own_document_storage::parse_dbf_record_layout(
          wide(base / (std::string(name) + ".DBF")));
    }
    const data::DocumentAccountingImages accounting{
        images["1SOPER"].get(),   images["1SENTRY"].get(), images["1SBKTTL"].get(),
        images["1SBKTTLC"].get(), images["1SACCS"].get(),  images["1SSYSTEM"].get()};
    for (uint32_t i = 0; i < kBatch; ++i) {
      const uint32_t number = batch * kBatch + i;
      const data::DocumentAccountingLink link{stored_identity(first_identity + number), "20260515",
                                              "  1000"};
      const data::OperationSnapshot snapshot = operation(number);
      if (with_entries) {
        data::PostingsWriteSwitches switches;
        switches.replace = true;
        data::write_accounting_postings(accounting, model, link, &snapshot, switches);
      } else {
        data::write_accounting_operation_row(*images["1SOPER"], link, model,
                                             snapshot.header_values);
      }
    }
    std::vector<Image*> changed = {images["1SOPER"].get()};
    if (with_entries) {
      changed.insert(changed.end(),
                     {images["1SENTRY"].get(), images["1SBKTTL"].get(), images["1SBKTTLC"].get()});
    }
    data::commit_storage_images(wide(base), changed);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kOperations;
}

void BM_OperationsOfTenEntriesIntoAMillionEntries(benchmark::State& state) {
  const fs::path base = entries_base();
  for (auto _ : state) {
    const double baseline = seconds_per_operation(base, false, 1);
    const double entries = seconds_per_operation(base, true, 100'001);
    state.counters["us_per_operation_without_entries"] = baseline * 1e6;
    state.counters["us_per_operation_with_10_entries"] = entries * 1e6;
    state.counters["ratio_entries_to_baseline"] = entries / baseline;
  }
  fs::remove_all(base);
}
BENCHMARK(BM_OperationsOfTenEntriesIntoAMillionEntries)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
