// Opening mapped DBF files and building storage images with their layout checks.
#include "storage/images/dbf_storage_image.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "storage/images/cdx_key_layout.h"

namespace pelmora77::data::own_document_storage {
namespace {

constexpr uint32_t kPageBytes = 1'048'576;

void fail(const char* message) { throw std::runtime_error(message); }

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
  auto mapped = std::make_shared<MappedDbfFile>();
  if (!mapped->file.open(path)) fail("cannot open mapped DBF storage file");
  // The size of the file as opened, so that a view never reaches past its end.
  const std::optional<uint64_t> size = mapped->file.size();
  if (!size || *size == 0) fail("cannot map DBF storage file");
  mapped->size = *size;
  mapped->revision = info->write_time;
  // A refused view is no error: the file is then read through its handle.
  if (mapped->size <= max_mapped_dbf_bytes) mapped->view.map(mapped->file, mapped->size);
  mapped->schema = database::read_table(std::filesystem::path(path), false);
  return mapped;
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
