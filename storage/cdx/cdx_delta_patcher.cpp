#include "storage/cdx/cdx_delta_patcher.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "core/telemetry/provider_telemetry_counters.h"
#include "storage/cdx/cdx_file_stream.h"
#include "storage/cdx/cdx_reader_internal.h"
#include "storage/cdx/cdx_tag_tree_patch_internal.h"
#include "storage/cdx/cdx_writer.h"
#include "storage/cdx/cdx_writer_internal.h"

namespace pelmora77::database {

namespace {

constexpr uint64_t kSizeLimit = uint64_t{1} << 31;

// Adds the call's elapsed time to the preparation time of the action record that was present
// when the call began, if it still is, however the call ends.
class PrepareTimer {
 public:
  PrepareTimer() : counters_(data::installed_provider_telemetry()) {
    if (counters_ != nullptr) start_ = std::chrono::steady_clock::now();
  }
  ~PrepareTimer() {
    if (counters_ == nullptr || data::installed_provider_telemetry() != counters_) return;
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    counters_->prepare_ms += static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
  }
  PrepareTimer(const PrepareTimer&) = delete;
  PrepareTimer& operator=(const PrepareTimer&) = delete;

 private:
  data::ProviderTelemetryCounters* counters_;
  std::chrono::steady_clock::time_point start_;
};

std::vector<CdxDirectoryEntry> walk_directory(CdxPatchSource& source,
                                              const CdxTagHeader& directory) {
  const CdxNodeReader read_node = [&](uint32_t page) {
    const std::vector<uint8_t>& bytes =
        source.read(page, kCdxPageSize, "delta directory node outside source");
    return parse_cdx_node(bytes, 0, directory, false);
  };
  return walk_cdx_directory(read_node, directory, source.size() / kCdxPageSize + 1);
}

uint32_t patch_tag(CdxPatchSource& source, uint32_t& next_free_page, const CdxTagHeader& header,
                   CdxPatchSet& result, const CdxTagChanges& changes, const std::string& name) {
  try {
    CdxTagPatcher patcher(source, next_free_page, header, result);
    return patcher.apply(changes);
  } catch (const std::exception& error) {
    raise_invalid_cdx("tag " + name + ": " + error.what());
  }
}

}  // namespace

CdxPatchSet patch_cdx(const std::filesystem::path& source_path, const CdxDeltaProducer& producer) {
  PrepareTimer timer;
  if (!producer) throw std::invalid_argument("CDX delta producer is empty");
  CdxFileStream stream(source_path);
  if (!stream.is_open()) raise_invalid_cdx("delta source open");
  data::count_provider(&data::ProviderTelemetryCounters::opens);
  const uint64_t size = cdx_file_size(stream);
  if (size % kCdxPageSize != 0 || size >= kSizeLimit)
    raise_invalid_cdx("delta file size/alignment");

  CdxPatchSet result;
  result.original_size = result.new_size = size;
  uint32_t next_free_page = static_cast<uint32_t>(size);
  bool changed = false;
  CdxPatchSource source(stream, size);

  const CdxTagHeader directory =
      parse_cdx_tag_header(source.read(0, kCdxHeaderSize, "delta header outside source"), 0);
  for (const CdxDirectoryEntry& entry : walk_directory(source, directory)) {
    const CdxTagHeader header = parse_cdx_tag_header(
        source.read(entry.header_offset, kCdxHeaderSize, "delta header outside source"), 0);
    const CdxTagMetadata metadata{
        entry.name,  header.key_expression, header.filter_expression, entry.header_offset,
        header.root, header.key_length,     header.options,           header.descending};
    const CdxTagChanges changes = producer(metadata);
    if (!changes.name.empty() && !cdx_tag_name_matches(changes.name, entry.name)) {
      raise_invalid_cdx("delta tag name mismatch");
    }
    if (changes.removals.empty() && changes.insertions.empty()) continue;
    if (changes.name.empty() || header.descending) raise_invalid_cdx("delta tag shape unsupported");

    const uint32_t root = patch_tag(source, next_free_page, header, result, changes, entry.name);
    std::vector<uint8_t> bytes =
        source.read(entry.header_offset, kCdxHeaderSize, "delta tag header");
    const std::vector<uint8_t> before = bytes;
    store_cdx_u32_le(bytes, 0, root);
    if (bytes != before) result.patches.push_back({entry.header_offset, {}, std::move(bytes)});
    changed = true;
  }

  if (changed) {
    std::vector<uint8_t> bytes = source.read(0, kCdxHeaderSize, "delta directory header");
    const uint32_t version = load_cdx_u32_be(bytes, 8);
    if (version == 0xFFFFFFFFu) raise_invalid_cdx("delta version overflow");
    store_cdx_u32_be(bytes, 8, version + 1);
    result.patches.push_back({0, {}, std::move(bytes)});
  }
  result.new_size = next_free_page;
  std::sort(result.patches.begin(), result.patches.end(),
            [](const CdxPagePatch& a, const CdxPagePatch& b) { return a.offset < b.offset; });
  source.fill_originals(result);
  return result;
}

}  // namespace pelmora77::database
