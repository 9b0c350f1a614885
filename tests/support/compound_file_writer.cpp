#include "tests/support/compound_file_writer.h"

#include <algorithm>
#include <stdexcept>

namespace pelmora77::test {
namespace {

constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;
constexpr uint32_t kFatMark = 0xFFFFFFFD;
constexpr uint32_t kDifatMark = 0xFFFFFFFC;

struct Node {
  std::u16string name;
  std::u16string path;
  uint8_t type = 1;
  std::vector<uint32_t> children;
  const std::vector<uint8_t>* data = nullptr;
  uint32_t left = kFree, right = kFree, child = kFree;
  uint32_t start = kEnd;
  uint64_t size = 0;
};

std::vector<std::u16string> split_path(const std::u16string& path) {
  std::vector<std::u16string> parts;
  std::u16string part;
  for (char16_t unit : path) {
    if (unit == u'/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(unit);
    }
  }
  if (!part.empty()) parts.push_back(part);
  if (parts.empty()) throw std::invalid_argument("empty compound path");
  return parts;
}

char16_t upper(char16_t unit) {
  if (unit >= u'a' && unit <= u'z') return unit - 0x20;
  if (unit >= 0x0430 && unit <= 0x044F) return unit - 0x20;
  if (unit >= 0x0450 && unit <= 0x045F) return unit - 0x50;
  return unit;
}

// Sibling order of the format: shorter names first, then by upper-cased code units.
bool name_less(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return upper(a[i]) < upper(b[i]);
  }
  return false;
}

class Builder {
 public:
  explicit Builder(const CompoundFileOptions& options)
      : options_(options), sector_size_(options.version == 4 ? 4096 : 512) {
    if (options.version != 3 && options.version != 4) throw std::invalid_argument("version");
    Node root;
    root.name = u"Root Entry";
    root.type = 5;
    nodes_.push_back(root);
  }

  uint32_t node_for(const std::u16string& path, uint8_t leaf_type) {
    uint32_t parent = 0;
    const auto parts = split_path(path);
    std::u16string current;
    for (size_t i = 0; i < parts.size(); ++i) {
      current += (current.empty() ? u"" : u"/") + parts[i];
      const uint8_t type = i + 1 == parts.size() ? leaf_type : 1;
      parent = child_named(parent, parts[i], current, type);
    }
    return parent;
  }

  void set_data(uint32_t node, const std::vector<uint8_t>* data) { nodes_[node].data = data; }

  CompoundFileImage build();

 private:
  uint32_t child_named(uint32_t parent, const std::u16string& name, const std::u16string& path,
                       uint8_t type) {
    for (uint32_t child : nodes_[parent].children) {
      if (nodes_[child].name == name) {
        if (nodes_[child].type != type) throw std::invalid_argument("compound path reused");
        return child;
      }
    }
    if (name.size() > 31) throw std::invalid_argument("compound name too long");
    Node node;
    node.name = name;
    node.path = path;
    node.type = type;
    nodes_.push_back(node);
    const auto index = static_cast<uint32_t>(nodes_.size() - 1);
    nodes_[parent].children.push_back(index);
    return index;
  }

  uint32_t link_siblings(std::vector<uint32_t>& sorted, size_t lo, size_t hi) {
    if (lo >= hi) return kFree;
    const size_t mid = lo + (hi - lo) / 2;
    nodes_[sorted[mid]].left = link_siblings(sorted, lo, mid);
    nodes_[sorted[mid]].right = link_siblings(sorted, mid + 1, hi);
    return sorted[mid];
  }

  uint32_t take_sectors(uint64_t bytes, std::vector<uint32_t>* out = nullptr) {
    const uint64_t count = (bytes + sector_size_ - 1) / sector_size_;
    if (count == 0) return kEnd;
    const uint32_t first = next_sector_;
    for (uint64_t i = 0; i < count; ++i) {
      chains_.push_back(next_sector_);
      if (out) out->push_back(next_sector_);
      ++next_sector_;
    }
    chain_ends_.push_back(next_sector_ - 1);
    return first;
  }

  const CompoundFileOptions& options_;
  uint32_t sector_size_;
  std::vector<Node> nodes_;
  uint32_t next_sector_ = 0;
  std::vector<uint32_t> chains_;
  std::vector<uint32_t> chain_ends_;
};

void put_le(std::vector<uint8_t>& bytes, uint64_t offset, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

CompoundFileImage Builder::build() {
  CompoundFileImage image;
  image.sector_size = sector_size_;
  const uint32_t per = sector_size_ / 4;
  for (auto& node : nodes_) {
    std::vector<uint32_t> sorted = node.children;
    std::sort(sorted.begin(), sorted.end(),
              [&](uint32_t a, uint32_t b) { return name_less(nodes_[a].name, nodes_[b].name); });
    node.child = link_siblings(sorted, 0, sorted.size());
  }

  // Small streams go into the mini stream, each one a run of 64-byte mini sectors.
  std::vector<uint8_t> mini_stream;
  std::vector<uint32_t> minifat;
  for (auto& node : nodes_) {
    if (node.type != 2) continue;
    node.size = node.data->size();
    if (node.size == 0 || node.size >= options_.mini_stream_cutoff) continue;
    node.start = static_cast<uint32_t>(minifat.size());
    const uint64_t count = (node.size + 63) / 64;
    for (uint64_t i = 0; i < count; ++i) {
      minifat.push_back(i + 1 == count ? kEnd : static_cast<uint32_t>(minifat.size() + 1));
    }
    mini_stream.insert(mini_stream.end(), node.data->begin(), node.data->end());
    mini_stream.resize(minifat.size() * 64, 0);
  }
  nodes_[0].size = mini_stream.size();

  // Content sectors first counted, so that the FAT (which covers itself) can be sized.
  const uint64_t directory_bytes = nodes_.size() * 128;
  uint64_t content = (directory_bytes + sector_size_ - 1) / sector_size_;
  content += (minifat.size() * 4 + sector_size_ - 1) / sector_size_;
  content += (mini_stream.size() + sector_size_ - 1) / sector_size_;
  for (const auto& node : nodes_) {
    if (node.type == 2 && node.size >= options_.mini_stream_cutoff) {
      content += (node.size + sector_size_ - 1) / sector_size_;
    }
  }
  uint32_t fat_count = std::max<uint32_t>(1, options_.min_fat_sectors);
  uint32_t difat_count = 0;
  for (;;) {
    difat_count = fat_count > 109 ? (fat_count - 109 + per - 2) / (per - 1) : 0;
    if (static_cast<uint64_t>(fat_count) * per >= content + fat_count + difat_count) break;
    ++fat_count;
  }
  for (uint32_t i = 0; i < fat_count; ++i) image.fat_sectors.push_back(next_sector_++);
  for (uint32_t i = 0; i < difat_count; ++i) image.difat_sectors.push_back(next_sector_++);

  const uint32_t directory_start = take_sectors(directory_bytes, &image.directory_sectors);
  const uint32_t minifat_start = take_sectors(minifat.size() * 4, &image.minifat_sectors);
  nodes_[0].start = take_sectors(mini_stream.size(), &image.mini_stream_sectors);
  for (auto& node : nodes_) {
    if (node.type == 2 && node.size >= options_.mini_stream_cutoff) {
      node.start = take_sectors(node.size);
    }
  }

  image.bytes.assign(static_cast<size_t>(sector_size_) * (next_sector_ + 1), 0);
  auto& bytes = image.bytes;
  static constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(kSignature, kSignature + 8, bytes.begin());
  put_le(bytes, 24, 0x3E, 2);
  put_le(bytes, 26, options_.version, 2);
  put_le(bytes, 28, 0xFFFE, 2);
  put_le(bytes, 30, options_.version == 4 ? 12 : 9, 2);
  put_le(bytes, 32, 6, 2);
  put_le(bytes, 40, options_.version == 4 ? image.directory_sectors.size() : 0, 4);
  put_le(bytes, 44, fat_count, 4);
  put_le(bytes, 48, directory_start, 4);
  put_le(bytes, 56, options_.mini_stream_cutoff, 4);
  put_le(bytes, 60, minifat_start, 4);
  put_le(bytes, 64, image.minifat_sectors.size(), 4);
  put_le(bytes, 68, difat_count ? image.difat_sectors[0] : kEnd, 4);
  put_le(bytes, 72, difat_count, 4);
  for (uint32_t i = 0; i < 109; ++i) {
    put_le(bytes, 76 + 4 * i, i < fat_count ? image.fat_sectors[i] : kFree, 4);
  }
  for (uint32_t d = 0; d < difat_count; ++d) {
    const uint64_t at = image.sector_offset(image.difat_sectors[d]);
    for (uint32_t i = 0; i < per - 1; ++i) {
      const uint64_t n = 109 + static_cast<uint64_t>(d) * (per - 1) + i;
      put_le(bytes, at + 4 * i, n < fat_count ? image.fat_sectors[n] : kFree, 4);
    }
    put_le(bytes, at + 4 * (per - 1), d + 1 < difat_count ? image.difat_sectors[d + 1] : kEnd, 4);
  }

  std::vector<uint32_t> fat(static_cast<size_t>(fat_count) * per, kFree);
  for (uint32_t sector : image.fat_sectors) fat[sector] = kFatMark;
  for (uint32_t sector : image.difat_sectors) fat[sector] = kDifatMark;
  for (size_t i = 0; i < chains_.size(); ++i) fat[chains_[i]] = chains_[i] + 1;
  for (uint32_t end : chain_ends_) fat[end] = kEnd;
  for (size_t i = 0; i < fat.size(); ++i) {
    put_le(bytes, image.sector_offset(image.fat_sectors[i / per]) + 4 * (i % per), fat[i], 4);
  }
  for (size_t i = 0; i < minifat.size(); ++i) {
    put_le(bytes, image.sector_offset(image.minifat_sectors[i / per]) + 4 * (i % per), minifat[i],
           4);
  }
  for (size_t i = minifat.size(); i < image.minifat_sectors.size() * per; ++i) {
    put_le(bytes, image.sector_offset(image.minifat_sectors[i / per]) + 4 * (i % per), kFree, 4);
  }
  for (size_t i = 0; i < mini_stream.size(); ++i) {
    bytes[image.sector_offset(image.mini_stream_sectors[i / sector_size_]) + i % sector_size_] =
        mini_stream[i];
  }

  const uint32_t records = static_cast<uint32_t>(image.directory_sectors.size() * (per / 32));
  for (uint32_t index = 0; index < records; ++index) {
    const uint64_t at = image.record_offset(index);
    const bool used = index < nodes_.size();
    put_le(bytes, at + 68, kFree, 4);
    put_le(bytes, at + 72, kFree, 4);
    put_le(bytes, at + 76, kFree, 4);
    if (!used) continue;
    const Node& node = nodes_[index];
    for (size_t i = 0; i < node.name.size(); ++i) put_le(bytes, at + 2 * i, node.name[i], 2);
    put_le(bytes, at + 64, (node.name.size() + 1) * 2, 2);
    bytes[at + 66] = node.type;
    bytes[at + 67] = 1;  // black
    put_le(bytes, at + 68, node.left, 4);
    put_le(bytes, at + 72, node.right, 4);
    put_le(bytes, at + 76, node.child, 4);
    if (index == 0)
      std::copy(options_.root_clsid.begin(), options_.root_clsid.end(),
                bytes.begin() + static_cast<ptrdiff_t>(at + 80));
    put_le(bytes, at + 116, node.type == 1 ? 0 : node.start, 4);
    put_le(bytes, at + 120, node.size, 8);
    if (index > 0) image.entry_index[node.path] = index;
    if (node.type != 2) continue;
    image.start_sector[node.path] = node.start;
    if (node.size < options_.mini_stream_cutoff) continue;
    for (uint64_t i = 0; i < node.size; ++i) {
      bytes[image.sector_offset(node.start + static_cast<uint32_t>(i / sector_size_)) +
            i % sector_size_] = (*node.data)[i];
    }
  }
  return image;
}

}  // namespace

uint64_t CompoundFileImage::record_offset(uint32_t index) const {
  const uint32_t per_sector = sector_size / 128;
  return sector_offset(directory_sectors.at(index / per_sector)) + 128ull * (index % per_sector);
}

uint64_t CompoundFileImage::fat_entry_offset(uint32_t sector) const {
  const uint32_t per = sector_size / 4;
  return sector_offset(fat_sectors.at(sector / per)) + 4ull * (sector % per);
}

void CompoundFileImage::put_u16(uint64_t offset, uint16_t value) {
  put_le(bytes, offset, value, 2);
}
void CompoundFileImage::put_u32(uint64_t offset, uint32_t value) {
  put_le(bytes, offset, value, 4);
}
void CompoundFileImage::put_u64(uint64_t offset, uint64_t value) {
  put_le(bytes, offset, value, 8);
}

void CompoundFileWriter::add_stream(const std::u16string& path, std::vector<uint8_t> data) {
  if (!streams_.count(path)) order_.push_back(path);
  streams_[path] = std::move(data);
}

void CompoundFileWriter::add_storage(const std::u16string& path) { storages_.push_back(path); }

CompoundFileImage CompoundFileWriter::write() const {
  Builder builder(options_);
  for (const auto& path : storages_) builder.node_for(path, 1);
  for (const auto& path : order_) builder.set_data(builder.node_for(path, 2), &streams_.at(path));
  return builder.build();
}

}  // namespace pelmora77::test
