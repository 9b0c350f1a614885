#include "metadata/md/md_stream_index.h"

#include <algorithm>

#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr uint32_t kReadChunk = 0x100000;

bool has_valid_size(const compound_document::Entry& entry) {
  return (entry.size >> 32) == 0 && entry.data.size() == entry.size;
}

}  // namespace

std::vector<uint8_t> read_md_file(MdFileHandle& file) {
  const auto size = file.size();
  if (!size || *size < 0 || *size > kMaxMdFileSize) {
    throw_failure(u"md_size_invalid", u"1Zu7.MD has an unsupported size.");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(*size), 0);
  size_t done = 0;
  while (done < bytes.size()) {
    const auto chunk = static_cast<uint32_t>(std::min<size_t>(kReadChunk, bytes.size() - done));
    const int64_t read = file.read(bytes.data() + done, chunk);
    if (read <= 0 || read > chunk) {
      throw_failure(u"md_read_failed", u"1Zu7.MD could not be read completely.");
    }
    done += static_cast<size_t>(read);
  }
  return bytes;
}

std::u16string normalize_logical_path(std::u16string_view path) {
  std::u16string normalized(path);
  std::replace(normalized.begin(), normalized.end(), u'\\', u'/');
  const size_t first = normalized.find_first_not_of(u'/');
  if (first == std::u16string::npos) return {};
  const size_t last = normalized.find_last_not_of(u'/');
  return normalized.substr(first, last - first + 1);
}

StreamIndex build_stream_index(const compound_document::Document& document) {
  StreamIndex index;
  for (const auto& entry : document.entries) {
    std::u16string key = normalize_logical_path(entry.path);
    if (key.empty()) continue;
    if (index.count(key)) {
      throw_failure(u"cfb_duplicate_path", u"CFB contains a duplicate logical path: " + key);
    }
    index.emplace(std::move(key), &entry);
  }
  return index;
}

const compound_document::Entry* lookup_stream_entry(const StreamIndex& index,
                                                    std::u16string_view path) {
  const auto found = index.find(normalize_logical_path(path));
  return found == index.end() ? nullptr : found->second;
}

std::span<const uint8_t> require_stream(const StreamIndex& index, std::u16string_view path) {
  const auto* entry = lookup_stream_entry(index, path);
  if (entry == nullptr || entry->type != compound_document::kStreamEntry) {
    throw_failure(u"stream_missing", u"Required CFB stream is absent: " + std::u16string(path));
  }
  if (!has_valid_size(*entry)) {
    throw_failure(u"stream_size_invalid",
                  u"CFB stream has an invalid size: " + std::u16string(path));
  }
  return entry->data;
}

std::optional<std::vector<uint8_t>> find_stream(const StreamIndex& index,
                                                std::u16string_view path) {
  const auto* entry = lookup_stream_entry(index, path);
  if (entry == nullptr) return std::nullopt;
  if (entry->type != compound_document::kStreamEntry || !has_valid_size(*entry)) {
    throw_failure(u"stream_size_invalid",
                  u"CFB stream has an invalid size: " + std::u16string(path));
  }
  return entry->data;
}

}  // namespace pelmora77::configuration_materializer
