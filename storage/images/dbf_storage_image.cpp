// Opening mapped DBF files and building storage images with their layout checks.
#include "storage/images/dbf_storage_image.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "core/text/fnv_hash.h"
#include "core/text/path_key.h"
#include "storage/images/cdx_key_layout.h"

namespace pelmora77::data::own_document_storage {
namespace {

constexpr uint32_t kPageBytes = 1'048'576;

void fail(const char* message) { throw std::runtime_error(message); }

// The process's open table files by absolute, lexically normal path. An entry is handed out
// only while its stamp (size and last write time) is the file's. The cache does not keep a file
// open by itself: an entry lives while some image holds its file, so that no table stays open
// (and, on Windows, mapped and so impossible to replace) after the writes that used it.
struct MappedFileEntry {
  uint64_t size = 0;
  int64_t write_time = 0;
  std::weak_ptr<MappedDbfFile> file;
};

using PathHash = Utf16Fnv1a32Hash;

std::mutex mapped_files_mutex;
std::unordered_map<std::u16string, MappedFileEntry, PathHash>& mapped_files() {
  static auto* files = [] {
    auto* created = new std::unordered_map<std::u16string, MappedFileEntry, PathHash>(8);
    created->max_load_factor(1.0f);
    return created;
  }();
  return *files;
}

std::shared_ptr<MappedDbfFile> open_uncached(const std::u16string& path) {
  auto mapped = std::make_shared<MappedDbfFile>();
  if (!mapped->file.open(path)) fail("cannot open mapped DBF storage file");
  // The size of the file as opened, so that a view never reaches past its end.
  const std::optional<uint64_t> size = mapped->file.size();
  if (!size || *size == 0) fail("cannot map DBF storage file");
  mapped->size = *size;
  // A refused view is no error: the file is then read through its handle.
  if (mapped->size <= max_mapped_dbf_bytes) mapped->view.map(mapped->file, mapped->size);
  mapped->schema = database::read_table(std::filesystem::path(path), false);
  return mapped;
}

}  // namespace

void MappedDbfFile::read(uint64_t offset, void* buffer, size_t length) const {
  if (offset > size || length > size - offset) fail("DBF read outside storage image");
  if (length == 0) return;
  if (has_view()) {
    std::memcpy(buffer, view.data() + offset, length);
    return;
  }
  const std::optional<size_t> done = file.read_at(offset, buffer, length);
  if (!done || *done != length) fail("cannot read DBF storage file");
}

std::shared_ptr<MappedDbfFile> open_mapped_dbf_file(const std::u16string& path) {
  const std::optional<platform::FileInfo> info = platform::file_info(path);
  if (!info || info->size == 0) fail("cannot map DBF storage file");
  const std::u16string key = absolute_lexical_path(path);
  {
    std::lock_guard<std::mutex> lock(mapped_files_mutex);
    const auto found = mapped_files().find(key);
    if (found != mapped_files().end() && found->second.size == info->size &&
        found->second.write_time == info->write_time) {
      if (std::shared_ptr<MappedDbfFile> held = found->second.file.lock()) return held;
    }
  }
  // Opened outside the lock: two threads may open the same file, the later store wins and both
  // objects stay valid for their images.
  std::shared_ptr<MappedDbfFile> mapped = open_uncached(path);
  mapped->revision = info->write_time;
  // A file that changed between the stamp and the opening keeps the stamp taken first, so the
  // next opening sees a different stamp and opens it again.
  std::lock_guard<std::mutex> lock(mapped_files_mutex);
  auto& files = mapped_files();
  for (auto it = files.begin(); it != files.end();) {
    it = it->second.file.expired() ? files.erase(it) : std::next(it);
  }
  files[key] = MappedFileEntry{info->size, info->write_time, mapped};
  return mapped;
}

void evict_mapped_file(const std::u16string& path) {
  const std::u16string key = absolute_lexical_path(path);
  std::lock_guard<std::mutex> lock(mapped_files_mutex);
  mapped_files().erase(key);
}

void Image::read_storage_bytes(uint64_t offset, void* buffer, size_t length) const {
  if (offset > file_size || length > file_size - offset) fail("DBF read outside storage image");
  mapped_file->read(offset, buffer, length);
}

uint32_t Image::field_index(std::string_view name) const {
  const int32_t index = find_dbf_field(schema, name);
  if (index < 0) throw std::runtime_error("missing DBF field: " + std::string(name));
  return static_cast<uint32_t>(index);
}

std::unique_ptr<Image> parse_dbf_record_layout(const std::u16string& path) {
  auto image = std::make_unique<Image>();
  image->path = path;
  image->mapped_file = open_mapped_dbf_file(path);
  image->schema = image->mapped_file->schema;
  image->schema.rows.clear();
  image->row_count = image->schema.record_count;
  uint64_t offset = 1;
  for (const database::Field& field : image->schema.fields) {
    image->field_offsets.push_back(static_cast<uint32_t>(offset));
    offset += field.length;
  }
  image->file_size = image->mapped_file->size;
  image->revision = image->mapped_file->revision;
  const uint32_t width = image->schema.record_length;
  const uint32_t header_length = image->schema.header_length;
  if (width == 0 || offset != width || image->file_size < header_length) {
    fail("invalid DBF record layout");
  }
  const uint64_t rows_in_file = (image->file_size - header_length) / width;
  const uint64_t remainder = (image->file_size - header_length) % width;
  if (image->schema.record_count > rows_in_file) {
    if (remainder != 1) fail("invalid DBF record layout");
    image->schema.record_count = static_cast<uint32_t>(rows_in_file);
    image->row_count = static_cast<uint32_t>(rows_in_file);
  }
  image->header_bytes.resize(header_length);
  image->read_storage_bytes(0, image->header_bytes.data(), header_length);
  image->rows_per_page = std::max<uint32_t>(1, kPageBytes / width);
  return image;
}

std::vector<uint32_t> rows_from_cdx_record_numbers(const Image& image,
                                                   std::vector<uint32_t> numbers) {
  for (uint32_t& number : numbers) {
    if (number == 0 || number > image.schema.record_count) {
      fail("CDX record outside original image");
    }
    number -= 1;
  }
  return numbers;
}

std::vector<std::vector<uint32_t>> rows_from_cdx_record_numbers(
    const Image& image, std::vector<std::vector<uint32_t>> numbers) {
  for (std::vector<uint32_t>& list : numbers) {
    list = rows_from_cdx_record_numbers(image, std::move(list));
  }
  return numbers;
}

}  // namespace pelmora77::data::own_document_storage
