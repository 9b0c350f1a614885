// Test-only writer of compound files (structured storage, versions 3 and 4) for fixtures of the
// configuration file, the user list and external reports. It writes what a careful writer would:
// storages for every level of a path, small streams in the mini stream, siblings as a balanced
// tree in name order, DIFAT sectors when the FAT outgrows the header. The layout it chose is
// returned so that tests can damage exactly one structure.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pelmora77::test {

struct CompoundFileOptions {
  uint16_t version = 3;  // 3 (512-byte sectors) or 4 (4096-byte sectors)
  uint32_t mini_stream_cutoff = 4096;
  uint32_t min_fat_sectors = 0;  // more FAT sectors than needed, to force DIFAT sectors
  std::array<uint8_t, 16> root_clsid{};
};

struct CompoundFileImage {
  std::vector<uint8_t> bytes;
  uint32_t sector_size = 0;
  std::vector<uint32_t> fat_sectors;
  std::vector<uint32_t> difat_sectors;
  std::vector<uint32_t> directory_sectors;
  std::vector<uint32_t> minifat_sectors;
  std::vector<uint32_t> mini_stream_sectors;
  std::map<std::u16string, uint32_t> entry_index;   // "A/B" -> directory record number
  std::map<std::u16string, uint32_t> start_sector;  // "A/B" -> first (mini) sector of a stream

  uint64_t sector_offset(uint32_t sector) const {
    return (static_cast<uint64_t>(sector) + 1) * sector_size;
  }
  uint64_t record_offset(uint32_t index) const;  // byte offset of a directory record
  uint64_t fat_entry_offset(uint32_t sector) const;
  void put_u32(uint64_t offset, uint32_t value);
  void put_u16(uint64_t offset, uint16_t value);
  void put_u64(uint64_t offset, uint64_t value);
};

class CompoundFileWriter {
 public:
  explicit CompoundFileWriter(CompoundFileOptions options = {}) : options_(options) {}

  // Path levels are separated by "/"; missing storages are created.
  void add_stream(const std::u16string& path, std::vector<uint8_t> data);
  void add_stream(const std::u16string& path, const std::string& data) {
    add_stream(path, std::vector<uint8_t>(data.begin(), data.end()));
  }
  void add_storage(const std::u16string& path);

  CompoundFileImage write() const;

 private:
  CompoundFileOptions options_;
  std::map<std::u16string, std::vector<uint8_t>> streams_;
  std::vector<std::u16string> storages_;
  std::vector<std::u16string> order_;  // streams in the order they were added
};

}  // namespace pelmora77::test
