#include "metadata/compound/users_compound_file.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/failure.h"
#include "platform/file_system.h"
#include "platform/os_file.h"

namespace pelmora77::users_file {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatMark = 0xFFFFFFFD;

// Every reading step fails with its own code and the reader's fixed English text.
[[noreturn]] void fail(const char* code, const char* text) { throw Failure(code, text); }

std::vector<uint8_t> read_bounded(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  // The bound is checked before anything is allocated.
  if (!platform::read_whole_file(path.u16string(), kMaxUsersFileSize, &bytes)) {
    if (platform::last_error() == platform::error_file_too_large)
      fail("users-file-size-invalid", "invalid CFB size");
    fail("users-file-cannot-open", "cannot open users.usr");
  }
  if (bytes.size() < 512) fail("users-file-size-invalid", "invalid CFB size");
  return bytes;
}

}  // namespace

CompoundFile::CompoundFile(const std::filesystem::path& path) : image_(read_bounded(path)) {
  load();
}

CompoundFile::CompoundFile(std::vector<uint8_t> image) : image_(std::move(image)) {
  if (image_.size() < 512 || image_.size() > kMaxUsersFileSize)
    fail("users-file-size-invalid", "invalid CFB size");
  load();
}

uint32_t CompoundFile::u32_at(uint64_t offset) const {
  if (offset + 4 > image_.size()) fail("users-file-sector-out-of-range", "CFB sector outside file");
  const size_t at = static_cast<size_t>(offset);
  return image_[at] | (image_[at + 1] << 8) | (image_[at + 2] << 16) |
         (static_cast<uint32_t>(image_[at + 3]) << 24);
}

uint64_t CompoundFile::sector_offset(uint32_t sector) const {
  const uint64_t offset = (static_cast<uint64_t>(sector) + 1) * sector_size_;
  if (offset + sector_size_ > image_.size())
    fail("users-file-sector-out-of-range", "CFB sector outside file");
  return offset;
}

void CompoundFile::load() {
  static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  for (int i = 0; i < 8; ++i) {
    if (image_[i] != kSignature[i]) fail("users-file-signature-invalid", "not a CFB file");
  }
  const uint32_t shift = image_[30] | (image_[31] << 8);
  const uint32_t mini_shift = image_[32] | (image_[33] << 8);
  if ((shift != 9 && shift != 12) || mini_shift != 6)
    fail("users-file-sector-size-unsupported", "unsupported CFB sector size");
  sector_size_ = 1u << shift;
  mini_sector_size_ = 64;
  cutoff_ = u32_at(56);

  const uint32_t fat_count = u32_at(44);
  std::vector<uint32_t> fat_sectors;
  for (int i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) {
    const uint32_t slot = u32_at(76 + 4 * i);
    if (slot != kFree) fat_sectors.push_back(slot);
  }
  if (fat_sectors.size() < fat_count)
    fail("users-file-difat-unsupported", "CFB DIFAT extension unsupported");
  for (uint32_t sector : fat_sectors) {
    const uint64_t offset = sector_offset(sector);
    for (uint32_t i = 0; i < sector_size_ / 4; ++i) fat_.push_back(u32_at(offset + 4 * i));
  }

  std::unordered_set<uint32_t> visited;
  uint64_t directory_bytes = 0;
  for (uint32_t sector = u32_at(48); sector != kEnd; sector = fat_[sector]) {
    if (sector == kFree || sector == kFatMark || sector >= fat_.size() ||
        !visited.insert(sector).second || directory_bytes + sector_size_ > kMaxUsersFileSize) {
      fail("users-file-directory-chain-invalid", "invalid CFB directory chain");
    }
    const uint64_t offset = sector_offset(sector);
    directory_bytes += sector_size_;
    for (uint64_t at = offset; at < offset + sector_size_; at += 128) {
      const uint32_t name_length = image_[at + 64] | (image_[at + 65] << 8);
      if (name_length < 2 || name_length > 64 || name_length % 2 != 0) continue;
      Record record;
      for (uint32_t i = 0; i + 2 < name_length; i += 2) {
        record.name.push_back(static_cast<char16_t>(image_[at + i] | (image_[at + i + 1] << 8)));
      }
      record.type = image_[at + 66];
      record.start = u32_at(at + 116);
      record.size = u32_at(at + 120) | (static_cast<uint64_t>(u32_at(at + 124)) << 32);
      records_.push_back(std::move(record));
    }
  }

  const uint32_t minifat_count = u32_at(64);
  if (minifat_count > 0) {
    const auto bytes = read_chain(u32_at(60), uint64_t{minifat_count} * sector_size_, false);
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      minifat_.push_back(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                         (static_cast<uint32_t>(bytes[i + 3]) << 24));
    }
  }
  for (const auto& record : records_) {
    if (record.type != 5) continue;
    mini_stream_ = read_chain(record.start, record.size, false);
    return;
  }
  fail("users-file-root-missing", "CFB root missing");
}

std::vector<uint8_t> CompoundFile::read_chain(uint32_t start, uint64_t size, bool mini) const {
  if ((size >> 32) != 0 || size > kMaxUsersFileSize)
    fail("users-file-stream-too-large", "CFB stream too large");
  const std::vector<uint32_t>& table = mini ? minifat_ : fat_;
  const uint64_t unit = mini ? mini_sector_size_ : sector_size_;
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(size));
  std::unordered_set<uint32_t> visited;
  for (uint32_t sector = start; data.size() < size; sector = table[sector]) {
    if (sector == kEnd) fail("users-file-chain-truncated", "truncated CFB chain");
    if (sector == kFree || sector == kFatMark || sector >= table.size() ||
        !visited.insert(sector).second) {
      fail("users-file-chain-invalid", "invalid CFB chain");
    }
    uint64_t offset;
    if (mini) {
      offset = static_cast<uint64_t>(sector) * unit;
      if (offset + unit > mini_stream_.size())
        fail("users-file-mini-sector-out-of-range", "mini sector outside root stream");
    } else {
      offset = sector_offset(sector);
    }
    const auto take = static_cast<size_t>(std::min<uint64_t>(unit, size - data.size()));
    const uint8_t* source = (mini ? mini_stream_.data() : image_.data()) + offset;
    data.insert(data.end(), source, source + take);
  }
  return data;
}

std::vector<StreamItem> CompoundFile::list_streams() const {
  std::vector<StreamItem> items;
  for (const auto& record : records_) {
    if (record.type != 2) continue;
    const bool regular = (record.size >> 32) != 0 || record.size >= cutoff_;
    items.push_back({record.name, read_chain(record.start, record.size, !regular)});
  }
  return items;
}

}  // namespace pelmora77::users_file
