// Active record ordinals and their cache.
#include "data/dbf/reads/lists/active_ordinals.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>

#include "platform/file.h"
#include "platform/os_file.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

constexpr uint64_t kBudget = 64ULL << 20;

struct Entry {
  uint64_t size = 0;
  int64_t write_time = 0;
  ActiveOrdinals list;
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::u16string, Entry> entries;
  uint64_t bytes = 0;
};

Cache& cache() {
  static Cache* instance = new Cache();  // lives to the end of the process
  return *instance;
}

std::atomic<uint64_t> scans{0};

void read_exactly(platform::OsFile& file, uint8_t* buffer, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    uint32_t got = 0;
    if (!file.read(buffer + done, size - done, &got) || got == 0) {
      throw std::runtime_error("cannot read DBF active ordinal record");
    }
    done += got;
  }
}

}  // namespace

ActiveOrdinals read_active_ordinals(const std::u16string& path) {
  const std::optional<platform::FileInfo> info = platform::file_info(path);
  if (!info) throw std::runtime_error("cannot stat DBF active ordinal source");
  const std::u16string key = database::from_fs_path(database::to_fs_path(path).lexically_normal());
  {
    std::lock_guard<std::mutex> lock(cache().mutex);
    const auto found = cache().entries.find(key);
    if (found != cache().entries.end() && found->second.size == info->size &&
        found->second.write_time == info->write_time) {
      return found->second.list;
    }
  }
  platform::OsFile file;
  if (!file.open(path, platform::FileOpenOptions{})) {
    throw std::runtime_error("cannot open DBF active ordinal source");
  }
  uint8_t header[12] = {};
  if (info->size < sizeof header) throw std::runtime_error("DBF active ordinal header is invalid");
  read_exactly(file, header, sizeof header);
  const uint32_t count =
      header[4] | (header[5] << 8) | (header[6] << 16) | (static_cast<uint32_t>(header[7]) << 24);
  const uint32_t header_length = header[8] | (header[9] << 8);
  const uint32_t record_length = header[10] | (header[11] << 8);
  if (record_length == 0 || info->size < header_length) {
    throw std::runtime_error("DBF active ordinal header is invalid");
  }
  const uint64_t records = std::min<uint64_t>(count, (info->size - header_length) / record_length);
  ++scans;
  auto list = std::make_shared<std::vector<uint32_t>>();
  list->reserve(std::min<uint64_t>(records, 8192));
  if (!file.seek(header_length)) throw std::runtime_error("cannot read DBF active ordinal record");
  // Whole blocks of records at a time; only each record's deletion byte is looked at.
  const uint32_t per_block = std::max<uint32_t>(1, (1u << 20) / record_length);
  std::vector<uint8_t> block(static_cast<size_t>(per_block) * record_length);
  for (uint64_t first = 0; first < records; first += per_block) {
    const auto in_block = static_cast<uint32_t>(std::min<uint64_t>(per_block, records - first));
    read_exactly(file, block.data(), in_block * record_length);
    for (uint32_t i = 0; i < in_block; ++i) {
      if (block[static_cast<size_t>(i) * record_length] != '*') {
        list->push_back(static_cast<uint32_t>(first + i));
      }
    }
  }
  ActiveOrdinals shared = std::move(list);
  const uint64_t bytes = shared->size() * sizeof(uint32_t);
  if (bytes <= kBudget) {
    std::lock_guard<std::mutex> lock(cache().mutex);
    if (const auto old = cache().entries.find(key); old != cache().entries.end()) {
      cache().bytes -= old->second.list->size() * sizeof(uint32_t);
    }
    if (cache().bytes + bytes > kBudget) {
      cache().entries.clear();
      cache().bytes = 0;
    }
    cache().entries[key] = Entry{info->size, info->write_time, shared};
    cache().bytes += bytes;
  }
  return shared;
}

uint64_t active_ordinal_scans() { return scans.load(); }

}  // namespace pelmora77::data
