// The 1SBLOB writer of catalog and document attributes.
#include "data/dbf/writes/encoding/catalog_blob_field.h"

#include <stdexcept>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/writes/field_change.h"
#include "storage/dbf/ib_files.h"
#include "storage/dbf/sblob.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

[[noreturn]] void not_a_string() { throw std::runtime_error("BLOB value is not a string"); }

std::string blob_payload(const value::V7Value& value) {
  if (value.has_reference) not_a_string();
  switch (value.kind) {
    case value::kind::text:
      return module::utf16_to_utf8(value.text);
    case value::kind::none:
    case value::kind::undefined:
    case value::kind::empty:
    case value::kind::scalar:
    case value::kind::string:
      break;
    default:
      not_a_string();
  }
  const std::optional<std::string> text = value_to_field_text(value);
  if (!text) not_a_string();
  return *text;
}

// The attribute's decimal field number, read as the standard unsigned conversion reads it.
uint32_t field_number(const std::u16string& name) {
  size_t at = 0;
  while (at < name.size() && (name[at] == u' ' || (name[at] >= 0x09 && name[at] <= 0x0D))) ++at;
  if (at < name.size() && name[at] == u'+') ++at;
  const size_t first = at;
  uint64_t number = 0;
  for (; at < name.size() && name[at] >= u'0' && name[at] <= u'9'; ++at) {
    number = number * 10 + static_cast<uint64_t>(name[at] - u'0');
    if (number > UINT32_MAX) throw std::out_of_range("stoul argument out of range");
  }
  if (at == first) throw std::invalid_argument("invalid stoul argument");
  return static_cast<uint32_t>(number);
}

own_document_storage::Image& blob_image(BlobImageHolder& holder) {
  if (holder.image) return *holder.image;
  const std::filesystem::path path =
      database::resolve_dbf_table_path(database::to_fs_path(holder.base_directory), "1SBLOB");
  auto image = own_document_storage::parse_dbf_record_layout(database::from_fs_path(path));
  // Blocks written into a table of another layout would be unreadable chains.
  database::check_blob_table_schema(image->schema.fields);
  holder.image = std::move(image);
  return *holder.image;
}

}  // namespace

void write_catalog_blob_field(BlobImageHolder& holder, const std::string& object_identity,
                              const FieldChange& change) {
  const std::string payload = blob_payload(change.value);
  const database::BlobChain chain = database::encode_blob_payload(
      field_number(change.field.name), reinterpret_cast<const uint8_t*>(object_identity.data()),
      object_identity.size(), payload);
  own_document_storage::Image& image = blob_image(holder);

  // The lookup's list is dropped by the first row change: take a copy.
  const std::vector<uint32_t> rows = image.rows_with_field_value("FIELDID", chain.field_id);
  for (const uint32_t row : rows) {
    if (image.field_bytes(row, "OBJID", false) ==
        std::vector<uint8_t>(chain.object_id.begin(), chain.object_id.end())) {
      image.mark_row_deleted(row);
    }
  }
  for (const database::BlobBlock& block : chain.blocks) {
    const uint32_t row = image.append_row();
    image.write_exact_width_field(row, "FIELDID", chain.field_id);
    image.write_exact_width_field(row, "OBJID", chain.object_id);
    image.write_field_text(row, "BLOCKNO", decimal_text(block.number));
    image.write_exact_width_field(row, "BLOCK", block.data);
  }
}

}  // namespace pelmora77::data
