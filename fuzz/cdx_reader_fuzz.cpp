// Fuzzes the CDX reader with arbitrary bytes as an index file: the tag list, prefix seeks and
// range walks in both directions must end in a result or in the reader's own failures ("invalid
// CDX: ...", a missing or descending tag), never in a crash, a hang or an out-of-bounds read.
// The last input byte picks the key probed, so seeks reach different leaves.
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

template <typename Step>
void guarded(Step&& step) {
  try {
    step();
  } catch (const std::runtime_error& error) {
    if (!expected_failure(error)) std::abort();
  }
}

void probe_tag(const std::filesystem::path& path, const CdxTagMetadata& tag, uint8_t pick) {
  if (tag.key_length == 0 || tag.name.empty()) return;
  const CdxKey prefix(1, pick);
  CdxKey upper(1, static_cast<uint8_t>(pick | 0x80));
  guarded([&] { seek_cdx_prefix(path, tag.name, prefix, 0, 50, true); });
  guarded([&] { scan_cdx_pages(path, tag.name, {prefix, CdxKey(1, ' ')}, 1, 20, false, true); });
  for (const bool descending : {false, true}) {
    guarded([&] {
      read_cdx_range_page(path, tag.name, prefix, upper, 0, 100, true, false, descending);
    });
    guarded([&] {
      scan_cdx_range_to_end(
          path, tag.name, prefix, {}, 64, [](const CdxRecordBatch&) {}, descending);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& path = scratch_file();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const uint8_t pick = size > 0 ? data[size - 1] : 'A';
  std::vector<CdxTagMetadata> tags;
  guarded([&] { tags = read_cdx_tags(path); });
  for (size_t i = 0; i < tags.size() && i < 4; ++i) probe_tag(path, tags[i], pick);
  return 0;
}
