// New documents written and committed one by one into document journals of 100,000 and of
// 1,000,000 rows: the time per document should hardly depend on the journal's size, because the
// numbering and identity questions are answered through the journal's index tags. The counters
// give the time per document at both sizes and their ratio (target: at most 1.5); the same
// ratio for a few documents answered by the row scan is the baseline of the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/writes/documents/document_header_write.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/documents/document_tables_fixture.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;
using data::own_document_storage::Image;

constexpr uint32_t kDocuments = 10'000;
constexpr uint32_t kScanDocuments = 20;

// Two kinds in turn, each numbered 1, 2, ... in its own scope; dates over three years.
test::JournalFixtureRow journal_row(size_t index) {
  test::JournalFixtureRow row;
  const bool receipt = index % 2 == 0;
  row.identity = test::fixture_identity(index + 1);
  row.kind = receipt ? "  1E" : "  1I";
  row.scope = receipt ? "        50        " : "        60        ";
  row.number = test::right_aligned(std::to_string(index / 2 + 1), 10);
  const size_t day = index * 1095 / 1'000'000;
  char date[9];
  std::snprintf(date, sizeof date, "%04zu%02zu%02zu", 2023 + day / 365, day % 365 / 31 % 12 + 1,
                day % 28 + 1);
  row.date = date;
  row.time = test::fixture_identity(index % 864'000'000).substr(0, 6);
  return row;
}

fs::path journal_base(uint32_t rows) {
  const fs::path dir =
      fs::temp_directory_path() / ("pelmora77-document-write-bench-" + std::to_string(rows));
  fs::remove_all(dir);
  fs::create_directories(dir);
  test::write_journal_rows(dir, rows, journal_row, true);
  test::write_allocator_table(dir, {{"   0", test::fixture_identity(rows)}});
  test::write_document_tables(dir, {}, {});
  return dir;
}

std::u16string wide(const fs::path& path) { return utf8_to_utf16(path.string()); }

// Seconds per document for `count` new receipts, each written and committed on its own.
double seconds_per_document(const fs::path& base, uint32_t count, data::JournalLookup lookup) {
  application::MetadataObject kind;
  kind.id = u"50";
  kind.number_length = 10;
  application::ApplicationModel model;
  data::DocumentWriteRequest request;
  request.kind_id = u"50";
  data::FieldChange sum(field::LogicalFieldRef::attribute_field(u"56"), value::V7Value{});
  sum.value.kind = value::kind::number;
  sum.value.number = u"10.5";
  request.lines = {{sum}};
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t document = 0; document < count; ++document) {
    auto journal = data::own_document_storage::parse_dbf_record_layout(wide(base / "1SJOURN.DBF"));
    auto header = data::own_document_storage::parse_dbf_record_layout(wide(base / "DH50.DBF"));
    auto lines = data::own_document_storage::parse_dbf_record_layout(wide(base / "DT50.DBF"));
    std::vector<Image*> images = {journal.get(), header.get(), lines.get()};
    data::DocumentWriteContext context;
    context.journal = journal.get();
    context.base_directory = wide(base);
    context.model = &model;
    context.commit_images = &images;
    context.journal_lookup = lookup;
    context.field_change_encoder = [](Image& image, uint32_t row,
                                      const std::vector<data::FieldChange>& changes, bool line,
                                      const std::u16string&, uint32_t, const std::string&) {
      if (!line) return;
      const database::Field& field = image.schema.fields[image.field_index("SP56")];
      image.write_field(row, "SP56", data::encode_field_text(field, changes.front().value.number));
    };
    data::DocumentHeaderState state;
    state.date = u"2025-11-20";
    data::write_document_header(context, request, kind, *header, lines.get(), state, {});
    data::commit_storage_images(wide(base), images);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / count;
}

void BM_NewDocumentsInJournalsOf100kAnd1mRows(benchmark::State& state) {
  const fs::path small = journal_base(100'000);
  const fs::path large = journal_base(1'000'000);
  for (auto _ : state) {
    const double scan_small =
        seconds_per_document(small, kScanDocuments, data::JournalLookup::row_scan);
    const double scan_large =
        seconds_per_document(large, kScanDocuments, data::JournalLookup::row_scan);
    const double index_small =
        seconds_per_document(small, kDocuments, data::JournalLookup::index_when_available);
    const double index_large =
        seconds_per_document(large, kDocuments, data::JournalLookup::index_when_available);
    state.counters["us_per_document_100k"] = index_small * 1e6;
    state.counters["us_per_document_1m"] = index_large * 1e6;
    state.counters["ratio_1m_to_100k"] = index_large / index_small;
    state.counters["scan_us_per_document_100k"] = scan_small * 1e6;
    state.counters["scan_us_per_document_1m"] = scan_large * 1e6;
    state.counters["scan_ratio_1m_to_100k"] = scan_large / scan_small;
  }
  fs::remove_all(small);
  fs::remove_all(large);
}
BENCHMARK(BM_NewDocumentsInJournalsOf100kAnd1mRows)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
