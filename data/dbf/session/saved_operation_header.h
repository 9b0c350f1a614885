// The saved operation header that the document writer keeps with a document: the document's
// kind and storage identities, two counters and the saved field values, framed as "PM77SOH1"
// with little-endian length words and sealed by a 64-bit FNV-1a fingerprint over every byte
// before it. The decoder trusts nothing: every length is checked against the data, at most 4096
// fields are read, and nothing may follow the fingerprint.
//
// The field values travel as value-file texts; the value-text conversion is handed in by the
// caller (`SavedValueText`), so this frame does not depend on where that format lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"

namespace pelmora77::data {

struct SavedOperationHeader {
  int32_t format_version = 1;
  std::u16string document_kind_identity;
  std::u16string document_identity;
  uint64_t write_sequence = 0;
  uint64_t document_revision = 0;
  std::string fingerprint;  // "fnv1a64:" + 16 lower-case hexadecimal digits
  std::map<std::string, value::V7Value> fields;
};

// The value-file text of a value and back; each returns false and sets its own error code when
// it cannot convert.
struct SavedValueText {
  std::function<bool(const value::V7Value&, std::string& text, std::string& error)> to_text;
  std::function<bool(const std::string& text, value::V7Value& out, std::string& error)> from_text;
};

inline constexpr uint64_t saved_header_field_limit = 4096;

// On failure the output is untouched and the error holds "saved-operation-header-shape-invalid",
// "saved-operation-header-canonical-identity-invalid", "saved-operation-header-field-invalid" or
// the value text's own code.
bool encode_saved_operation_header(SavedOperationHeader& header, std::vector<uint8_t>* output,
                                   std::string* error, const SavedValueText& values);
// On failure the output is untouched and the error holds "saved-operation-header-format-invalid",
// "saved-operation-header-field-invalid", "saved-operation-header-fingerprint-invalid" or the
// value text's own code.
bool decode_saved_operation_header(const uint8_t* bytes, size_t size, SavedOperationHeader* output,
                                   std::string* error, const SavedValueText& values);

// <base>/.pelmora77/operation-seeds/m<kind>-d<document>.soh, each identity written as four
// lower-case hexadecimal digits per UTF-16 unit.
std::u16string saved_operation_header_path(const std::u16string& base_directory,
                                           const std::u16string& document_kind_identity,
                                           const std::u16string& document_identity);

std::string fnv1a64_text(const uint8_t* bytes, size_t size);
bool read_header_u64(const uint8_t* bytes, size_t size, size_t& position, uint64_t& out);
bool read_header_text(const uint8_t* bytes, size_t size, size_t& position, std::string& out);

}  // namespace pelmora77::data
