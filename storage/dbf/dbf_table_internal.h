// Helpers the DBF code shares among its own files: failure raising, name comparison, record
// counts and checks, and path texts for messages. Not part of the storage library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "storage/dbf/dbf_table.h"

namespace pelmora77::database {

// Same length and equal after ASCII lower-casing (Cyrillic bytes compared as they are).
bool equals_ignore_case(const std::string& a, const std::string& b);

// Throws std::runtime_error(message + detail) when the condition is false.
void require(bool condition, const char* message, const std::string& detail = {});

// The number of records that exist: min(header count, whole records after the header).
uint32_t usable_record_count(uint64_t file_size, uint16_t header_length, uint16_t record_length,
                             uint32_t header_record_count);

// Checks a record buffer against the table's layout and writes a formatted zero into every
// entirely blank numeric field; true when it rewrote one.
bool decode_dbf_record(const Table& table, uint8_t* record, size_t length);

// A path as narrow text for messages; never throws.
std::string path_message_text(const std::filesystem::path& path);

}  // namespace pelmora77::database
