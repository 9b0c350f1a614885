#include "storage/dbf/sblob.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "storage/cdx/cdx_format.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/dbf_text.h"

namespace pelmora77::database {

namespace {

constexpr size_t kHeaderBytes = 9;
constexpr size_t kFirstPayload = kBlobBlockSize - kHeaderBytes;  // 71
constexpr uint32_t kMaxBlocks = 10000;
constexpr size_t kObjectIdSize = 9;

struct BlobField {
  const char* name;
  char type;
  uint16_t length;
};

constexpr std::array<BlobField, 4> kBlobFields{
    {{"FIELDID", 'C', 4}, {"OBJID", 'C', 9}, {"BLOCKNO", 'N', 4}, {"BLOCK", 'C', 80}}};

std::string object_id_bytes(const uint8_t* object_id, size_t size) {
  if (size != kObjectIdSize || object_id == nullptr) {
    throw std::invalid_argument("BLOB object id must contain exactly 9 raw bytes");
  }
  return std::string(reinterpret_cast<const char*>(object_id), size);
}

uint64_t blocks_for(uint64_t payload) {
  return payload <= kFirstPayload
             ? 1
             : 1 + (payload - kFirstPayload + kBlobBlockSize - 1) / kBlobBlockSize;
}

std::filesystem::path cdx_path_of(const std::filesystem::path& table) {
  std::filesystem::path result = table;
  return result.replace_extension(".CDX");
}

uint32_t block_number(const std::string& raw) {
  size_t at = 0;
  while (at < raw.size() && raw[at] == ' ') ++at;
  if (at == raw.size()) raise_invalid_blob("empty BLOCKNO");
  uint32_t number = 0;
  for (; at < raw.size(); ++at) {
    if (raw[at] < '0' || raw[at] > '9') raise_invalid_blob("non-decimal BLOCKNO");
    number = number * 10 + static_cast<uint32_t>(raw[at] - '0');
    if (number >= kMaxBlocks) raise_invalid_blob("BLOCKNO outside N4 range");
  }
  return number;
}

uint64_t payload_length(const std::string& block) {
  size_t digits = 0;
  while (digits < kHeaderBytes && block[digits] != ' ') ++digits;
  if (digits == 0) raise_invalid_blob("empty length header");
  for (size_t i = digits; i < kHeaderBytes; ++i) {
    if (block[i] != ' ') raise_invalid_blob("length header padding");
  }
  uint64_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = block[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      raise_invalid_blob("non-hex length header");
    }
    value = value * 16 + digit;
    if (value > 0xFFFFFFFFu) raise_invalid_blob("length header overflow");
  }
  if (value == 0) raise_invalid_blob("active zero-length chain");
  return value;
}

}  // namespace

void raise_invalid_blob(const std::string& message) {
  throw std::runtime_error("invalid 1SBLOB " + message);
}

std::string blob_field_id_text(uint32_t field_id) {
  if (field_id == 0) throw std::invalid_argument("BLOB field id is zero");
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text(4, ' ');
  for (size_t at = 4; field_id != 0; field_id /= 36) {
    if (at == 0) throw std::invalid_argument("BLOB field id exceeds C4 base36");
    text[--at] = digits[field_id % 36];
  }
  return text;
}

BlobChain encode_blob_payload(uint32_t field_id, const uint8_t* object_id, size_t object_id_size,
                              const std::string& text) {
  BlobChain chain;
  chain.field_id = blob_field_id_text(field_id);
  chain.object_id = object_id_bytes(object_id, object_id_size);
  if (text.empty()) return chain;
  const std::string payload = encode_dbf_text(text);
  const uint64_t count = blocks_for(payload.size());
  if (count > kMaxBlocks) throw std::invalid_argument("BLOB payload exceeds BLOCKNO N4 capacity");
  static const char hex[] = "0123456789abcdef";
  std::string length_digits;
  for (uint64_t rest = payload.size(); rest != 0; rest /= 16)
    length_digits.insert(0, 1, hex[rest % 16]);
  std::string chain_text = length_digits;
  chain_text.resize(kHeaderBytes, ' ');
  chain_text += payload;
  chain_text.resize(count * kBlobBlockSize, ' ');
  chain.blocks.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    chain.blocks.push_back({i, chain_text.substr(i * kBlobBlockSize, kBlobBlockSize)});
  }
  return chain;
}

void check_blob_table_schema(const std::vector<Field>& fields) {
  if (fields.size() != kBlobFields.size()) raise_invalid_blob("DBF schema field count");
  for (const BlobField& wanted : kBlobFields) {
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [&](const Field& f) { return f.name == wanted.name; });
    if (found == fields.end() || found->type != wanted.type || found->length != wanted.length ||
        found->decimals != 0) {
      raise_invalid_blob(std::string("DBF schema for ") + wanted.name);
    }
  }
}

void check_blob_main_tag(const std::filesystem::path& cdx_path) {
  const std::vector<CdxTagMetadata> tags = read_cdx_tags(cdx_path);
  const CdxTagMetadata* main = nullptr;
  size_t count = 0;
  for (const CdxTagMetadata& tag : tags) {
    if (normalize_cdx_expression(tag.name) != "MAIN") continue;
    ++count;
    main = &tag;
  }
  if (count != 1) raise_invalid_blob("CDX MAIN tag count");
  if (main->key_length != 17 || main->descending ||
      normalize_cdx_expression(main->key_expression) != "FIELDID+OBJID+STR(BLOCKNO,4)" ||
      normalize_cdx_expression(main->filter_expression) != ".NOT.DELETED()") {
    raise_invalid_blob("CDX MAIN tag contract");
  }
}

std::optional<std::string> read_blob_chain(const std::filesystem::path& path,
                                           const uint8_t* object_id, size_t object_id_size,
                                           uint32_t field_id) {
  const std::string field_text = blob_field_id_text(field_id);
  const std::string object = object_id_bytes(object_id, object_id_size);
  const DbfFileImage file = read_dbf_file_image(path);
  const std::vector<Field>& fields = file.table.fields;
  check_blob_table_schema(fields);
  const std::filesystem::path cdx = cdx_path_of(path);
  check_blob_main_tag(cdx);

  const std::string prefix_text = field_text + object;
  const CdxKey prefix(prefix_text.begin(), prefix_text.end());
  const CdxSeekPage page = seek_cdx_prefix(cdx, "MAIN", prefix, 0, kMaxBlocks + 1, true, false);
  if (page.records.empty()) return std::nullopt;
  if (page.more || page.records.size() != page.match_count || page.records.size() > kMaxBlocks) {
    raise_invalid_blob("chain exceeds BLOCKNO N4 capacity");
  }

  const std::vector<size_t> offsets = dbf_field_offsets(fields);
  std::array<size_t, 4> at{};
  for (size_t k = 0; k < kBlobFields.size(); ++k) {
    at[k] = require_field_index(fields, kBlobFields[k].name);
  }
  auto raw = [&](const uint8_t* record, size_t k) {
    const char* begin = reinterpret_cast<const char*>(record) + offsets[at[k]];
    return std::string(begin, fields[at[k]].length);
  };
  std::vector<BlobBlock> blocks;
  blocks.reserve(page.records.size());
  for (uint32_t record_number : page.records) {
    if (record_number == 0) raise_invalid_blob("zero CDX record number");
    // The index may name a row the table does not hold (a damaged or stale index): the same
    // refusal as every other read of rows that an index selects.
    if (record_number - 1 >= file.usable_records) {
      throw std::runtime_error("DBF physical row outside source");
    }
    const uint8_t* record = file.bytes.data() + dbf_record_offset(file, record_number - 1);
    if (record[0] == '*') throw std::runtime_error("CDX selected a DBF-deleted row");
    if (raw(record, 0) != field_text || raw(record, 1) != object) {
      raise_invalid_blob("CDX key points outside requested C4/C9");
    }
    std::string data = raw(record, 3);
    if (data.size() != kBlobBlockSize) raise_invalid_blob("BLOCK width");
    blocks.push_back({block_number(raw(record, 2)), std::move(data)});
  }
  std::sort(blocks.begin(), blocks.end(),
            [](const BlobBlock& a, const BlobBlock& b) { return a.number < b.number; });
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (blocks[i].number != i) raise_invalid_blob("non-contiguous BLOCKNO chain");
  }
  const uint64_t length = payload_length(blocks.front().data);
  if (blocks.size() - 1 != blocks_for(length) - 1)
    raise_invalid_blob("length/block count mismatch");
  std::string payload = blocks.front().data.substr(kHeaderBytes);
  for (size_t i = 1; i < blocks.size(); ++i) payload += blocks[i].data;
  payload.resize(length);
  return decode_dbf_text(payload);
}

}  // namespace pelmora77::database
