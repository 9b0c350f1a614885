// Fuzzes the CDX reader with arbitrary bytes as an index file: the tag list, prefix seeks and
// range walks in both directions must end in a result or in the reader's own failures ("invalid
// CDX: ...", a missing or descending tag), never in a crash, a hang or an out-of-bounds read.
// The last input byte picks the key probed, so seeks reach different leaves. The probes run
// without a reader cache and then twice inside one (the second time on the pages it holds), and
// all three runs must end the same way.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/cdx/cdx_reader.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/process_state.h"

namespace {

using namespace pelmora77::database;

bool expected_failure(const std::runtime_error& error) {
  const std::string text = error.what();
  return text.rfind("invalid CDX: ", 0) == 0 || text == "CDX tag not found" ||
         text == "descending CDX tag is unsupported";
}

const std::filesystem::path& scratch_file() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("pelmora77-cdx-fuzz-" + std::to_string(getpid()) + ".cdx");
  return path;
}

// What one probe ended in: its records and counts, or its failure's text.
using Outcome = std::vector<std::string>;

void describe(Outcome& outcome, const CdxSeekPage& page) {
  std::string text = std::to_string(page.match_count) + (page.more ? "+" : "") + ":";
  for (const uint32_t record : page.records) text += std::to_string(record) + ",";
  outcome.push_back(text + std::to_string(page.entries.size()));
}

template <typename Step>
void guarded(Outcome& outcome, Step&& step) {
  try {
    step();
  } catch (const std::runtime_error& error) {
    if (!expected_failure(error)) std::abort();
    outcome.push_back(error.what());
  }
}

void probe_tag(const std::filesystem::path& path, const CdxTagMetadata& tag, uint8_t pick,
               Outcome& outcome) {
  if (tag.key_length == 0 || tag.name.empty()) return;
  const CdxKey prefix(1, pick);
  CdxKey upper(1, static_cast<uint8_t>(pick | 0x80));
  guarded(outcome,
          [&] { describe(outcome, seek_cdx_prefix(path, tag.name, prefix, 0, 50, true)); });
  guarded(outcome, [&] {
    for (const CdxSeekPage& page :
         scan_cdx_pages(path, tag.name, {prefix, CdxKey(1, ' ')}, 1, 20, false, true)) {
      describe(outcome, page);
    }
  });
  for (const bool descending : {false, true}) {
    guarded(outcome, [&] {
      describe(outcome,
               read_cdx_range_page(path, tag.name, prefix, upper, 0, 100, true, false, descending));
    });
    guarded(outcome, [&] {
      CdxSeekPage delivered;
      scan_cdx_range_to_end(
          path, tag.name, prefix, {}, 64,
          [&](const CdxRecordBatch& batch) {
            delivered.records.insert(delivered.records.end(), batch.begin(), batch.end());
          },
          descending);
      describe(outcome, delivered);
    });
  }
}

Outcome probe_file(const std::filesystem::path& path, uint8_t pick) {
  Outcome outcome;
  std::vector<CdxTagMetadata> tags;
  guarded(outcome, [&] { tags = read_cdx_tags(path); });
  for (size_t i = 0; i < tags.size() && i < 4; ++i) probe_tag(path, tags[i], pick, outcome);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& path = scratch_file();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  reset_cdx_open_files();  // the previous input's file may have had this one's size and time
  const uint8_t pick = size > 0 ? data[size - 1] : 'A';
  const Outcome uncached = probe_file(path, pick);
  CdxReadStats scope;
  if (probe_file(path, pick) != uncached || probe_file(path, pick) != uncached) std::abort();
  return 0;
}
