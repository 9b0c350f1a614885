// One changed row of a 1,000,000-row catalog table committed through a storage image (DBF and
// CDX page deltas in one file transaction), against a plain copy of the table file in the same
// run: the commit should write and cost a small fraction of rewriting the table. Counters:
// bytes_written is what the commit's deltas put into the table and its index (the journal holds
// the same bytes once more), or the size of the copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/text/text.h"
#include "storage/cdx/cdx_delta_patcher.h"
#include "storage/cdx/cdx_writer.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/images/index/cdx_tag_changes.h"
#include "tests/support/cdx_template_builder.h"
#include "tests/support/dbf_builder.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;

constexpr uint32_t kRows = 1'000'000;

std::string id_of(uint32_t row) {
  char text[16];
  std::snprintf(text, sizeof text, "%9u", row + 1);
  return text;
}

std::string descr_of(uint32_t row) {
  char text[24];
  std::snprintf(text, sizeof text, "ITEM %-15u", (row * 7919u) % 1'000'003u);
  return text;
}

const fs::path& folder() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / "pelmora77-image-commit-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    test::DbfSpec spec;
    spec.fields = {{"ID", 'C', 9}, {"CODE", 'C', 5}, {"DESCR", 'C', 20}, {"ISFOLDER", 'N', 1}};
    spec.rows.reserve(kRows);
    for (uint32_t row = 0; row < kRows; ++row) {
      spec.rows.push_back({false, {id_of(row), "00001", descr_of(row), "2"}});
    }
    test::write_dbf(dir / "SC1.DBF", spec);
    spec.rows.clear();
    test::write_cdx_template(dir / "T.CDX",
                             {{test::CdxTagSpec{"ID", "ID", 9, "", false, false},
                               test::CdxTagSpec{"DESCR", "UPPER(DESCR)", 20, "", false, false}}});
    database::write_cdx(dir / "T.CDX", dir / "SC1.CDX", [](const database::CdxTagMetadata& tag) {
      database::CdxTagEntries entries{tag.name, {}};
      entries.entries.reserve(kRows);
      for (uint32_t row = 0; row < kRows; ++row) {
        const std::string key = tag.name == "ID" ? id_of(row) : descr_of(row);
        entries.entries.push_back({database::CdxKey(key.begin(), key.end()), row + 1});
      }
      return entries;
    });
    fs::remove(dir / "T.CDX");
    return dir;
  }();
  return path;
}

std::u16string wide(const fs::path& path) { return utf8_to_utf16(path.string()); }

void BM_CommitOneChangedRow(benchmark::State& state) {
  const std::u16string table = wide(folder() / "SC1.DBF");
  uint64_t bytes = 0;
  static uint32_t round = 0;  // every run and iteration writes a text not written before
  for (auto _ : state) {
    auto image = data::own_document_storage::parse_dbf_record_layout(table);
    const uint32_t row = (round * 104'729u) % kRows;
    char text[24];
    std::snprintf(text, sizeof text, "CHANGED %-12u", round++);
    image->write_field(row, "DESCR", text);
    if (bytes == 0) {  // the deltas' bytes, measured once
      const auto rows = image->changed_rows();
      for (const auto& patch : data::prepare_dbf_delta(*image, rows).delta.patches) {
        bytes += patch.intended.size();
      }
      const auto cdx =
          database::patch_cdx(folder() / "SC1.CDX", [&](const database::CdxTagMetadata& tag) {
            return data::produce_tag_changes(*image, rows, tag);
          });
      for (const auto& patch : cdx.patches) bytes += patch.bytes.size();
    }
    data::StorageCommitRequest request;
    request.transaction_mode = static_cast<uint32_t>(state.range(0));
    data::commit_storage_images(wide(folder()), {image.get()}, std::move(request));
  }
  state.counters["bytes_written"] = static_cast<double>(bytes);
}
// 0: the journal stays for the next opening; 1: durable, the journal retired at once.
BENCHMARK(BM_CommitOneChangedRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CopyWholeTable(benchmark::State& state) {
  const fs::path source = folder() / "SC1.DBF";
  const fs::path copy = folder() / "COPY.DBF";
  for (auto _ : state) {
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  }
  state.counters["bytes_written"] = static_cast<double>(fs::file_size(source));
}
BENCHMARK(BM_CopyWholeTable)->Unit(benchmark::kMillisecond);

}  // namespace
