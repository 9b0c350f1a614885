// Strict compound-file parser. Every structure is read from the one input buffer with a bounds
// check before each field; every chain walk is bounded by the sector count and guarded against
// loops, so damaged input ends in a code, never in a hang or an out-of-bounds read.
#include "metadata/compound/compound_document.h"

#include <new>
#include <unordered_set>
#include <utility>

#include "core/failure.h"

namespace pelmora77::compound_document {
namespace {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
constexpr uint64_t kDirectoryRecordSize = 128;
constexpr uint64_t kMiniSectorSize = 64;
constexpr int kHeaderDifatSlots = 109;
// Paths repeat their parents' names, so a deep damaged tree could ask for memory quadratic in
// its depth; real files stay far below this many path characters in total.
constexpr uint64_t kPathUnitBudget = 64ull * 1024 * 1024;

// Raised inside the parser only; parse() turns it into the result's code.
[[noreturn]] void fail(const char* code) { throw Failure(code); }

struct Record {
  std::u16string name;
  uint8_t type = 0;
  uint32_t left = kNoEntry;
  uint32_t right = kNoEntry;
  uint32_t child = kNoEntry;
  ClassId clsid{};
  uint32_t start = kEndOfChain;
  uint64_t size = 0;
};

class Parser {
 public:
  explicit Parser(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  Document run() {
    read_header();
    read_fat_sector_list();
    read_fat();
    read_directory();
    build_paths();
    read_mini_stream();
    read_streams();
    return make_document();
  }

 private:
  uint64_t length() const { return bytes_.size(); }

  uint32_t u8_at(uint64_t offset) const {
    if (offset >= length()) fail("compound-document-truncated");
    return bytes_[static_cast<size_t>(offset)];
  }
  uint32_t u16_at(uint64_t offset) const { return u8_at(offset) | (u8_at(offset + 1) << 8); }
  uint32_t u32_at(uint64_t offset) const {
    return u16_at(offset) | (static_cast<uint32_t>(u16_at(offset + 2)) << 16);
  }
  uint64_t u64_at(uint64_t offset) const {
    return u32_at(offset) | (static_cast<uint64_t>(u32_at(offset + 4)) << 32);
  }

  // Offset of a whole sector that must lie inside the file.
  uint64_t sector_offset(uint32_t sector) const {
    if (sector >= sector_count_) fail("compound-document-sector-out-of-range");
    const uint64_t offset = (static_cast<uint64_t>(sector) + 1) * sector_size_;
    if (offset + sector_size_ > length()) fail("compound-document-truncated");
    return offset;
  }

  void read_header() {
    static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (length() < 512) fail("compound-document-truncated");
    for (int i = 0; i < 8; ++i) {
      if (bytes_[i] != kSignature[i]) fail("compound-document-signature-invalid");
    }
    if (u16_at(28) != 0xFFFE) fail("compound-document-byte-order-invalid");
    version_ = u16_at(26);
    const uint32_t shift = u16_at(30);
    const bool accepted = (version_ == 3 && shift == 9) || (version_ == 4 && shift == 12);
    if (!accepted || u16_at(32) != 6) fail("compound-document-header-invalid");
    sector_size_ = 1u << shift;
    if (length() < sector_size_ || (length() - sector_size_) % sector_size_ != 0) {
      fail("compound-document-truncated");
    }
    sector_count_ = (length() - sector_size_) / sector_size_;
    directory_sectors_ = u32_at(40);
    fat_sectors_ = u32_at(44);
    first_directory_ = u32_at(48);
    cutoff_ = u32_at(56);
    first_minifat_ = u32_at(60);
    minifat_sectors_ = u32_at(64);
    first_difat_ = u32_at(68);
    difat_sectors_ = u32_at(72);
    const bool counts_bad = sector_count_ == 0 || fat_sectors_ == 0 ||
                            fat_sectors_ > sector_count_ || minifat_sectors_ > sector_count_ ||
                            difat_sectors_ > sector_count_;
    if (counts_bad || cutoff_ == 0 || (version_ == 3 && directory_sectors_ != 0)) {
      fail("compound-document-header-invalid");
    }
  }

  void add_fat_sector(uint32_t sector) {
    if (sector == kFreeSector) return;
    if (sector >= sector_count_ || !fat_sector_set_.insert(sector).second) {
      fail("compound-document-difat-invalid");
    }
    fat_sector_list_.push_back(sector);
  }

  void read_fat_sector_list() {
    for (int i = 0; i < kHeaderDifatSlots; ++i) add_fat_sector(u32_at(76 + 4ull * i));
    uint32_t current = first_difat_;
    if (difat_sectors_ == 0) {
      if (current != kEndOfChain && current != kFreeSector) fail("compound-document-difat-invalid");
    }
    const uint32_t slots = sector_size_ / 4 - 1;
    for (uint32_t n = 0; n < difat_sectors_; ++n) {
      if (current == kEndOfChain || current == kFreeSector || current >= sector_count_ ||
          !difat_visited_.insert(current).second) {
        fail("compound-document-difat-invalid");
      }
      difat_list_.push_back(current);
      const uint64_t offset = (static_cast<uint64_t>(current) + 1) * sector_size_;
      if (offset + sector_size_ > length()) fail("compound-document-truncated");
      for (uint32_t i = 0; i < slots; ++i) add_fat_sector(u32_at(offset + 4ull * i));
      current = u32_at(offset + 4ull * slots);
    }
    if (difat_sectors_ != 0 && current != kEndOfChain) fail("compound-document-difat-invalid");
    if (fat_sector_list_.size() != fat_sectors_) fail("compound-document-difat-invalid");
  }

  void append_table_sector(uint32_t sector, std::vector<uint32_t>& table) const {
    const uint64_t offset = sector_offset(sector);
    for (uint32_t i = 0; i < sector_size_ / 4; ++i) table.push_back(u32_at(offset + 4ull * i));
  }

  void read_fat() {
    if (static_cast<uint64_t>(fat_sectors_) * (sector_size_ / 4) > 0xFFFFFFFFull) {
      fail("compound-document-fat-invalid");
    }
    fat_.reserve(static_cast<size_t>(fat_sectors_) * (sector_size_ / 4));
    for (uint32_t sector : fat_sector_list_) append_table_sector(sector, fat_);
    if (fat_.size() < sector_count_) fail("compound-document-fat-invalid");
    for (uint32_t sector : fat_sector_list_) {
      if (fat_[sector] != kFatSector) fail("compound-document-fat-invalid");
    }
    for (uint32_t sector : difat_list_) {
      if (fat_[sector] != kDifatSector) fail("compound-document-difat-invalid");
    }
  }

  std::vector<uint32_t> walk_chain(uint32_t start, const char* failure) const {
    std::vector<uint32_t> chain;
    std::unordered_set<uint32_t> visited;
    for (uint32_t current = start; current != kEndOfChain; current = fat_[current]) {
      if (current == kFreeSector || current == kFatSector || current == kDifatSector ||
          current >= sector_count_ || current >= fat_.size() || chain.size() >= sector_count_ ||
          !visited.insert(current).second) {
        fail(failure);
      }
      chain.push_back(current);
    }
    return chain;
  }

  void read_directory() {
    const auto chain = walk_chain(first_directory_, "compound-document-directory-chain-invalid");
    if (chain.empty() || (version_ == 4 && chain.size() != directory_sectors_)) {
      fail("compound-document-directory-chain-invalid");
    }
    std::vector<uint64_t> offsets;
    for (uint32_t sector : chain) offsets.push_back(sector_offset(sector));
    const uint64_t total = static_cast<uint64_t>(chain.size()) * sector_size_;
    if (total % kDirectoryRecordSize != 0) fail("compound-document-directory-invalid");
    const uint64_t per_sector = sector_size_ / kDirectoryRecordSize;
    records_.resize(static_cast<size_t>(total / kDirectoryRecordSize));
    for (size_t i = 0; i < records_.size(); ++i) {
      read_record(offsets[i / per_sector] + (i % per_sector) * kDirectoryRecordSize, records_[i]);
    }
    if (records_.empty() || records_[0].type != kRootEntry) fail("compound-document-root-invalid");
    for (size_t i = 1; i < records_.size(); ++i) {
      if (records_[i].type == kRootEntry) fail("compound-document-root-invalid");
    }
  }

  void read_record(uint64_t at, Record& record) const {
    const uint8_t type = static_cast<uint8_t>(u8_at(at + 66));
    if (type == 0) return;
    if (type != kStorageEntry && type != kStreamEntry && type != kRootEntry) {
      fail("compound-document-directory-invalid");
    }
    const uint32_t name_length = u16_at(at + 64);
    if (name_length < 4 || name_length > 64 || name_length % 2 != 0 ||
        u16_at(at + name_length - 2) != 0) {
      fail("compound-document-directory-invalid");
    }
    record.type = type;
    for (uint32_t i = 0; i + 2 < name_length; i += 2) {
      record.name.push_back(static_cast<char16_t>(u16_at(at + i)));
    }
    record.left = u32_at(at + 68);
    record.right = u32_at(at + 72);
    record.child = u32_at(at + 76);
    for (int i = 0; i < 16; ++i) record.clsid[i] = static_cast<uint8_t>(u8_at(at + 80 + i));
    record.start = u32_at(at + 116);
    record.size = u64_at(at + 120);
    if (version_ == 3 && (record.size >> 32) != 0) fail("compound-document-directory-invalid");
  }

  void build_paths() {
    paths_.resize(records_.size());
    data_.resize(records_.size());
    extents_.resize(records_.size());
    paths_[0].assign(1, u'/');
    std::vector<bool> visited(records_.size(), false);
    std::vector<std::pair<uint32_t, size_t>> stack;  // entry number, index of the parent
    stack.emplace_back(records_[0].child, 0);
    uint64_t path_units = 1;
    while (!stack.empty()) {
      const auto [number, parent] = stack.back();
      stack.pop_back();
      if (number == kNoEntry) continue;
      if (number == 0 || number >= records_.size() || records_[number].type == 0 ||
          visited[number]) {
        fail("compound-document-directory-tree-invalid");
      }
      visited[number] = true;
      const std::u16string& parent_path = paths_[parent];
      path_units += parent_path.size() + 1 + records_[number].name.size();
      if (path_units > kPathUnitBudget) fail("compound-document-memory-limit");
      paths_[number] =
          parent == 0 ? u"/" + records_[number].name : parent_path + u"/" + records_[number].name;
      stack.emplace_back(records_[number].right, parent);
      stack.emplace_back(records_[number].child, number);
      stack.emplace_back(records_[number].left, parent);
    }
    for (size_t i = 1; i < records_.size(); ++i) {
      if (records_[i].type != 0 && !visited[i]) fail("compound-document-directory-tree-invalid");
    }
  }

  // Appends a run to a stream's extents, joined to the last one when it follows it directly.
  static void add_extent(std::vector<Extent>& extents, uint64_t offset, uint64_t length) {
    if (!extents.empty() && extents.back().offset + extents.back().length == offset) {
      extents.back().length += length;
      return;
    }
    extents.push_back({offset, length});
  }

  std::vector<uint8_t> read_regular(uint32_t start, uint64_t size, const char* failure,
                                    std::vector<Extent>* extents = nullptr) const {
    if (size == 0) {
      if (start != kEndOfChain && start != kFreeSector) fail(failure);
      return {};
    }
    if (size > length()) fail("compound-document-stream-out-of-range");
    const auto chain = walk_chain(start, failure);
    if (chain.size() != (size + sector_size_ - 1) / sector_size_) fail(failure);
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(size));
    for (uint32_t sector : chain) {
      const uint64_t offset = sector_offset(sector);
      const uint64_t take = std::min<uint64_t>(sector_size_, size - data.size());
      if (extents != nullptr) add_extent(*extents, offset, take);
      data.insert(data.end(), bytes_.begin() + static_cast<ptrdiff_t>(offset),
                  bytes_.begin() + static_cast<ptrdiff_t>(offset + take));
    }
    return data;
  }

  void read_mini_stream() {
    if (minifat_sectors_ > 0) {
      const auto chain = walk_chain(first_minifat_, "compound-document-minifat-invalid");
      if (chain.size() != minifat_sectors_) fail("compound-document-minifat-invalid");
      for (uint32_t sector : chain) append_table_sector(sector, minifat_);
    } else if (first_minifat_ != kEndOfChain && first_minifat_ != kFreeSector) {
      fail("compound-document-minifat-invalid");
    }
    mini_stream_ =
        read_regular(records_[0].start, records_[0].size, "compound-document-ministream-invalid");
    if (records_[0].size > 0) {
      for (uint32_t sector :
           walk_chain(records_[0].start, "compound-document-ministream-invalid")) {
        mini_stream_sectors_.push_back(sector_offset(sector));
      }
    }
  }

  // The file offset of a byte of the mini stream (a mini sector never spans two sectors).
  uint64_t mini_stream_file_offset(uint64_t offset) const {
    const uint64_t sector = offset / sector_size_;
    if (sector >= mini_stream_sectors_.size()) fail("compound-document-ministream-out-of-range");
    return mini_stream_sectors_[static_cast<size_t>(sector)] + offset % sector_size_;
  }

  std::vector<uint8_t> read_mini(const Record& record, std::vector<Extent>& extents) const {
    constexpr const char* kChainInvalid = "compound-document-ministream-chain-invalid";
    if (record.size == 0) {
      if (record.start != kEndOfChain && record.start != kFreeSector) fail(kChainInvalid);
      return {};
    }
    if ((record.size >> 32) != 0 || record.size > mini_stream_.size()) {
      fail("compound-document-ministream-out-of-range");
    }
    if (minifat_.empty()) fail("compound-document-minifat-invalid");
    const uint64_t needed = (record.size + kMiniSectorSize - 1) / kMiniSectorSize;
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(record.size));
    std::unordered_set<uint32_t> visited;
    uint32_t current = record.start;
    for (uint64_t n = 0; n < needed; ++n) {
      const uint64_t offset = static_cast<uint64_t>(current) * kMiniSectorSize;
      if (current == kEndOfChain || current == kFreeSector || current >= minifat_.size() ||
          offset + kMiniSectorSize > mini_stream_.size() || !visited.insert(current).second) {
        fail(kChainInvalid);
      }
      const uint64_t take = std::min<uint64_t>(kMiniSectorSize, record.size - data.size());
      add_extent(extents, mini_stream_file_offset(offset), take);
      data.insert(data.end(), mini_stream_.begin() + static_cast<ptrdiff_t>(offset),
                  mini_stream_.begin() + static_cast<ptrdiff_t>(offset + take));
      current = minifat_[current];
    }
    if (current != kEndOfChain) fail(kChainInvalid);
    return data;
  }

  void read_streams() {
    for (size_t i = 0; i < records_.size(); ++i) {
      const Record& record = records_[i];
      if (record.type != kStreamEntry) continue;
      const bool regular = (record.size >> 32) != 0 || record.size >= cutoff_;
      data_[i] = regular ? read_regular(record.start, record.size,
                                        "compound-document-stream-chain-invalid", &extents_[i])
                         : read_mini(record, extents_[i]);
    }
  }

  Document make_document() {
    Document document;
    document.sector_size = sector_size_;
    document.mini_sector_size = static_cast<uint32_t>(kMiniSectorSize);
    document.mini_stream_cutoff = cutoff_;
    document.root_clsid = records_[0].clsid;
    for (size_t i = 0; i < records_.size(); ++i) {
      Record& record = records_[i];
      if (record.type == 0) continue;
      Entry entry;
      entry.index = static_cast<uint32_t>(i);
      entry.type = record.type;
      entry.name = std::move(record.name);
      entry.path = std::move(paths_[i]);
      entry.size = record.size;
      entry.clsid = record.clsid;
      entry.data = std::move(data_[i]);
      entry.extents = std::move(extents_[i]);
      document.entries.push_back(std::move(entry));
    }
    return document;
  }

  const std::vector<uint8_t>& bytes_;
  uint32_t version_ = 0;
  uint32_t sector_size_ = 0;
  uint64_t sector_count_ = 0;
  uint32_t directory_sectors_ = 0;
  uint32_t fat_sectors_ = 0;
  uint32_t first_directory_ = 0;
  uint32_t cutoff_ = 0;
  uint32_t first_minifat_ = 0;
  uint32_t minifat_sectors_ = 0;
  uint32_t first_difat_ = 0;
  uint32_t difat_sectors_ = 0;
  std::vector<uint32_t> fat_sector_list_;
  std::unordered_set<uint32_t> fat_sector_set_;
  std::vector<uint32_t> difat_list_;
  std::unordered_set<uint32_t> difat_visited_;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> minifat_;
  std::vector<uint8_t> mini_stream_;
  std::vector<Record> records_;
  std::vector<std::u16string> paths_;
  std::vector<std::vector<uint8_t>> data_;
  std::vector<std::vector<Extent>> extents_;
  std::vector<uint64_t> mini_stream_sectors_;  // file offset of each sector of the mini stream
};

ParseResult failed(const char* code) {
  ParseResult result;
  result.code = code;
  return result;
}

}  // namespace

ParseResult parse(const std::vector<uint8_t>& bytes) {
  try {
    ParseResult result;
    result.document = Parser(bytes).run();
    result.ok = true;
    result.code = "ok";
    return result;
  } catch (const Failure& failure) {
    return failed(failure.code().c_str());
  } catch (const std::bad_alloc&) {
    return failed("compound-document-memory-limit");
  } catch (...) {
    return failed("compound-document-invalid");
  }
}

}  // namespace pelmora77::compound_document
