// Long attribute values kept outside their object's record, in table 1SBLOB: a value is a chain
// of 80-byte blocks (a 9-byte hexadecimal length header, the Windows-1251 payload, space
// padding), one row per block, found through the MAIN tag (field id in base 36, object id,
// block number). Encoding builds the blocks a writer stores; reading finds, checks and
// reassembles them, refusing any table, index or chain that departs from the format with
// "invalid 1SBLOB " + message. Neither direction writes anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "storage/dbf/dbf_field.h"

namespace pelmora77::database {

inline constexpr size_t kBlobBlockSize = 80;

struct BlobBlock {
  uint32_t number = 0;
  std::string data;  // exactly 80 bytes
};

struct BlobChain {
  std::string field_id;           // 4 characters
  std::string object_id;          // 9 raw bytes
  std::vector<BlobBlock> blocks;  // numbered 0, 1, 2 ...; empty for an empty value
};

[[noreturn]] void raise_invalid_blob(const std::string& message);

// Base 36, right-aligned in 4 characters; throws std::invalid_argument for 0 and 36^4 or more.
std::string blob_field_id_text(uint32_t field_id);

BlobChain encode_blob_payload(uint32_t field_id, const uint8_t* object_id, size_t object_id_size,
                              const std::string& text);

// The value's UTF-8 text, or nothing when the table holds no block for it.
std::optional<std::string> read_blob_chain(const std::filesystem::path& path,
                                           const uint8_t* object_id, size_t object_id_size,
                                           uint32_t field_id);

void check_blob_table_schema(const std::vector<Field>& fields);
void check_blob_main_tag(const std::filesystem::path& cdx_path);

}  // namespace pelmora77::database
