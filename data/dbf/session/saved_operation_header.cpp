// Encoding and verifying the saved operation header frame.
#include "data/dbf/session/saved_operation_header.h"

#include <cstdio>

#include "core/text/fnv_hash.h"

namespace pelmora77::data {

namespace {

constexpr char kMagic[] = "PM77SOH1";
constexpr size_t kMagicSize = 8;

void put_u64(std::vector<uint8_t>& buffer, uint64_t value) {
  for (int shift = 0; shift < 64; shift += 8)
    buffer.push_back(static_cast<uint8_t>(value >> shift));
}

void put_text(std::vector<uint8_t>& buffer, const std::string& text) {
  put_u64(buffer, text.size());
  buffer.insert(buffer.end(), text.begin(), text.end());
}

bool narrow_identity(const std::u16string& text, std::string& out) {
  out.clear();
  for (char16_t c : text) {
    if (c >= 128) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

bool refused_field_value(const value::V7Value& value) {
  return value.kind == value::kind::value_list || value.kind == value::kind::value_table ||
         !value.object_identity.empty();
}

bool set_error(std::string* error, const char* code) {
  if (error != nullptr) *error = code;
  return false;
}

}  // namespace

std::u16string saved_operation_header_path(const std::u16string& base_directory,
                                           const std::u16string& document_kind_identity,
                                           const std::u16string& document_identity) {
  auto hex = [](const std::u16string& text) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    std::u16string out;
    for (const char16_t unit : text) {
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(unit >> shift) & 0xF]);
    }
    return out;
  };
  std::u16string path = base_directory;
  if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path.push_back(u'/');
  return path + u".pelmora77/operation-seeds/m" + hex(document_kind_identity) + u"-d" +
         hex(document_identity) + u".soh";
}

std::string fnv1a64_text(const uint8_t* bytes, size_t size) {
  const uint64_t hash = fnv1a64_bytes(bytes, size);
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("fnv1a64:") + digits;
}

bool read_header_u64(const uint8_t* bytes, size_t size, size_t& position, uint64_t& out) {
  if (position > size || size - position < 8) return false;
  uint64_t value = 0;
  for (int index = 7; index >= 0; --index) value = (value << 8) | bytes[position + index];
  out = value;
  position += 8;
  return true;
}

bool read_header_text(const uint8_t* bytes, size_t size, size_t& position, std::string& out) {
  size_t at = position;
  uint64_t length = 0;
  if (!read_header_u64(bytes, size, at, length)) return false;
  if (length > 0xFFFFFFFFull || length > size - at) return false;
  out.assign(reinterpret_cast<const char*>(bytes + at), static_cast<size_t>(length));
  position = at + static_cast<size_t>(length);
  return true;
}

bool encode_saved_operation_header(SavedOperationHeader& header, std::vector<uint8_t>* output,
                                   std::string* error, const SavedValueText& values) {
  if (output == nullptr || header.format_version != 1 || header.document_kind_identity.empty() ||
      header.document_identity.empty() || header.write_sequence == 0 ||
      header.document_revision == 0) {
    return set_error(error, "saved-operation-header-shape-invalid");
  }
  std::vector<uint8_t> buffer(kMagic, kMagic + kMagicSize);
  put_u64(buffer, 1);
  std::string metadata;
  std::string storage;
  if (!narrow_identity(header.document_kind_identity, metadata) ||
      !narrow_identity(header.document_identity, storage)) {
    return set_error(error, "saved-operation-header-canonical-identity-invalid");
  }
  put_text(buffer, metadata);
  put_text(buffer, storage);
  put_u64(buffer, header.write_sequence);
  put_u64(buffer, header.document_revision);
  put_u64(buffer, header.fields.size());
  for (const auto& [name, value] : header.fields) {
    if (name.empty() || refused_field_value(value) || !values.to_text) {
      return set_error(error, "saved-operation-header-field-invalid");
    }
    std::string text;
    std::string code;
    if (!values.to_text(value, text, code)) {
      if (error != nullptr) *error = code;
      return false;
    }
    put_text(buffer, name);
    put_text(buffer, text);
  }
  header.fingerprint = fnv1a64_text(buffer.data(), buffer.size());
  put_text(buffer, header.fingerprint);
  *output = std::move(buffer);
  if (error != nullptr) error->clear();
  return true;
}

bool decode_saved_operation_header(const uint8_t* bytes, size_t size, SavedOperationHeader* output,
                                   std::string* error, const SavedValueText& values) {
  constexpr const char* kFormat = "saved-operation-header-format-invalid";
  if (output == nullptr || bytes == nullptr || size < kMagicSize ||
      std::string(reinterpret_cast<const char*>(bytes), kMagicSize) != kMagic) {
    return set_error(error, kFormat);
  }
  SavedOperationHeader header;
  size_t position = kMagicSize;
  uint64_t version = 0;
  uint64_t count = 0;
  std::string metadata;
  std::string storage;
  if (!read_header_u64(bytes, size, position, version) || version != 1 ||
      !read_header_text(bytes, size, position, metadata) ||
      !read_header_text(bytes, size, position, storage) ||
      !read_header_u64(bytes, size, position, header.write_sequence) ||
      !read_header_u64(bytes, size, position, header.document_revision) ||
      !read_header_u64(bytes, size, position, count) || count > saved_header_field_limit) {
    return set_error(error, kFormat);
  }
  // Identity bytes are widened one by one.
  for (unsigned char c : metadata) header.document_kind_identity.push_back(c);
  for (unsigned char c : storage) header.document_identity.push_back(c);
  std::string local_error;
  for (uint64_t index = 0; index < count; ++index) {
    std::string name;
    std::string text;
    value::V7Value value;
    const bool read = read_header_text(bytes, size, position, name) && !name.empty() &&
                      read_header_text(bytes, size, position, text);
    const bool parsed = read && values.from_text && values.from_text(text, value, local_error);
    if (!parsed || refused_field_value(value) || header.fields.count(name) != 0) {
      if (local_error.empty()) local_error = "saved-operation-header-field-invalid";
      if (error != nullptr) *error = local_error;
      return false;
    }
    header.fields.emplace(std::move(name), std::move(value));
  }
  const size_t sealed = position;
  std::string fingerprint;
  if (!read_header_text(bytes, size, position, fingerprint) || position != size ||
      fingerprint != fnv1a64_text(bytes, sealed)) {
    return set_error(error, "saved-operation-header-fingerprint-invalid");
  }
  header.format_version = 1;
  header.fingerprint = std::move(fingerprint);
  *output = std::move(header);
  if (error != nullptr) error->clear();
  return true;
}

}  // namespace pelmora77::data
