// The small compound-file reader of the user list: it knows entries by name only, reads files
// of at most 16 MiB whole and fails with a pelmora77::Failure whose code names the defect
// ("users-file-chain-invalid") and whose text is the reader's short English one ("invalid CFB
// chain").
// Every sector and mini sector is checked against the file or the mini stream before it is
// read, and every chain walk is guarded against loops.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::users_file {

inline constexpr uint64_t kMaxUsersFileSize = 16777216;

struct StreamItem {
  std::u16string name;
  std::vector<uint8_t> data;
};

class CompoundFile {
 public:
  // Throws pelmora77::Failure with the reader's codes and texts.
  explicit CompoundFile(const std::filesystem::path& path);
  explicit CompoundFile(std::vector<uint8_t> image);

  // Every stream entry in directory order, read whole.
  std::vector<StreamItem> list_streams() const;

 private:
  struct Record {
    std::u16string name;
    uint8_t type = 0;
    uint32_t start = 0;
    uint64_t size = 0;
  };

  void load();
  std::vector<uint8_t> read_chain(uint32_t start, uint64_t size, bool mini) const;
  uint32_t u32_at(uint64_t offset) const;
  uint64_t sector_offset(uint32_t sector) const;

  std::vector<uint8_t> image_;
  uint32_t sector_size_ = 0;
  uint32_t mini_sector_size_ = 0;
  uint32_t cutoff_ = 0;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> minifat_;
  std::vector<Record> records_;
  std::vector<uint8_t> mini_stream_;
};

}  // namespace pelmora77::users_file
