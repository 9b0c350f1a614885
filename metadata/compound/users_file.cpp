#include "metadata/compound/users_file.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>

#include "core/failure.h"
#include "core/text/cp1251.h"
#include "metadata/compound/md5.h"
#include "metadata/compound/users_compound_file.h"
#include "metadata/compound/users_file_internal.h"

namespace pelmora77 {
namespace users_file {
namespace {

// Every reading step fails with its own code and the reader's fixed English text.
[[noreturn]] void fail_users(const char* code, const char* text) { throw Failure(code, text); }

uint32_t read_u32(const std::vector<uint8_t>& bytes, size_t& position) {
  if (bytes.size() - position < 4) fail_users("users-file-u32-truncated", "truncated u32");
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[position + i];
  position += 4;
  return value;
}

char16_t upper_unit(char16_t unit) {
  if (unit >= 0x0430 && unit <= 0x044F) return unit - 0x20;
  if (unit == 0x0451) return 0x0401;
  return static_cast<char16_t>(std::towupper(unit));
}

uint8_t digest_byte(char16_t unit) {
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  if (unit >= 0x0410 && unit <= 0x044F) return static_cast<uint8_t>(unit - 0x350);
  if (unit == 0x0401) return 0xA8;
  if (unit == 0x0451) return 0xB8;
  return '?';
}

std::string ascii_only(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

std::u16string widen_bytes(const std::string& text) {
  std::u16string out;
  for (char byte : text) out.push_back(static_cast<unsigned char>(byte));
  return out;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

void parse_page(const std::vector<uint8_t>& bytes, size_t& position, UserRecord& record,
                const std::u16string& principal) {
  read_u32(bytes, position);
  read_u32(bytes, position);
  record.password_field = read_archive_string(bytes, position);
  if (position < bytes.size() && bytes[position] == 0) {
    ++position;
    if (bytes.size() - position < 4)
      fail_users("users-file-record-header-missing", "missing user record header");
    size_t peek = position;
    if (read_u32(bytes, peek) != 1)
      record.optional_text = decode_cp1251(read_archive_string(bytes, position));
    read_u32(bytes, position);
    record.full_name = principal;
  } else {
    record.full_name = decode_cp1251(read_archive_string(bytes, position));
    record.optional_text = decode_cp1251(read_archive_string(bytes, position));
    read_u32(bytes, position);
  }
  record.interface_name = decode_cp1251(read_archive_string(bytes, position));
  record.rights_name = decode_cp1251(read_archive_string(bytes, position));
  if (bytes.size() - position < 4)
    fail_users("users-file-record-tail-missing", "missing user record tail");
  read_u32(bytes, position);
  if (position != bytes.size())
    fail_users("users-file-record-tail-unsupported", "unsupported user record tail");
  if (principal.empty() || record.full_name.empty() || record.interface_name.empty() ||
      record.rights_name.empty()) {
    fail_users("users-file-record-incomplete", "incomplete user record");
  }
}

// The principal of a page: the text after `"<page>","` up to the next quote.
std::u16string find_principal(const std::u16string& contents, const std::u16string& page) {
  const std::u16string key = u"\"" + page + u"\",\"";
  const size_t found = contents.find(key);
  if (found == std::u16string::npos)
    fail_users("users-file-principal-missing", "user page has no principal");
  const size_t begin = found + key.size();
  const size_t end = contents.find(u'"', begin);
  if (end == std::u16string::npos || end == begin)
    fail_users("users-file-principal-empty", "empty user principal");
  return contents.substr(begin, end - begin);
}

bool starts_with_page(const std::u16string& name) { return name.rfind(u"Page.", 0) == 0; }

void read_into(const std::u16string& path, UserList& list) {
  const CompoundFile file{std::filesystem::path(path)};
  const auto streams = file.list_streams();
  std::u16string contents;
  for (const auto& stream : streams) {
    if (stream.name == u"Container.Contents") {
      contents = decode_cp1251(std::string(stream.data.begin(), stream.data.end()));
    }
  }
  if (contents.empty()) fail_users("users-file-contents-missing", "Container.Contents missing");
  for (const auto& stream : streams) {
    if (!starts_with_page(stream.name)) continue;
    list.users.push_back(
        read_user_page(stream.data, find_principal(contents, stream.name), stream.name));
  }
  std::stable_sort(list.users.begin(), list.users.end(),
                   [](const UserRecord& a, const UserRecord& b) { return a.name < b.name; });
  list.loaded = true;
}

}  // namespace

std::string read_archive_string(const std::vector<uint8_t>& bytes, size_t& position) {
  if (position >= bytes.size())
    fail_users("users-file-string-truncated", "truncated archive string");
  size_t length = bytes[position];
  size_t at = position + 1;
  if (length == 0xFF) {
    if (bytes.size() - at < 2)
      fail_users("users-file-string-length-truncated", "truncated archive string length");
    length = bytes[at] | (bytes[at + 1] << 8);
    at += 2;
  }
  if (bytes.size() - at < length)
    fail_users("users-file-string-data-truncated", "truncated archive string data");
  position = at + length;
  return std::string(bytes.begin() + at, bytes.begin() + at + length);
}

std::u16string decode_cp1251(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    const auto unit = static_cast<unsigned char>(byte);
    text.push_back(unit == 0x98 ? u'?' : text::cp1251_unit(unit));
  }
  return text;
}

std::string password_digest(const std::u16string& password) {
  std::array<uint8_t, 10> bytes{};
  const size_t count = std::min<size_t>(password.size(), bytes.size());
  for (size_t i = 0; i < count; ++i) bytes[i] = digest_byte(upper_unit(password[i]));
  const auto digest = md5(bytes.data(), count);
  secure_wipe(bytes.data(), bytes.size());
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

UserRecord read_user_page(const std::vector<uint8_t>& bytes, const std::u16string& principal,
                          const std::u16string& page) {
  UserRecord record;
  size_t position = 0;
  try {
    parse_page(bytes, position, record, principal);
  } catch (const std::exception& error) {
    // The page's name and position go in front of the text; the code stays the step's own.
    const auto* failure = dynamic_cast<const Failure*>(&error);
    throw Failure(failure != nullptr ? failure->code() : "users-file-page-invalid",
                  "user page " + ascii_only(page) + " at offset " + std::to_string(position) +
                      ": " + error.what());
  }
  record.name = principal;
  record.page = page;
  record.valid = true;
  return record;
}

}  // namespace users_file

UserList read_users_file(const std::u16string& path) {
  UserList list;
  try {
    users_file::read_into(path, list);
  } catch (const std::exception& error) {
    const auto* failure = dynamic_cast<const Failure*>(&error);
    list.loaded = false;
    list.code = failure != nullptr ? failure->code() : "users-file-invalid";
    list.error = users_file::widen_bytes(error.what());
  }
  return list;
}

bool verify_user_password(const UserRecord& record, const std::u16string& password) {
  try {
    const std::string& stored = record.password_field;
    if (stored == users_file::kNoPasswordMarker) return password.empty();
    if (stored.size() != 32 ||
        !std::all_of(stored.begin(), stored.end(), users_file::is_hex_digit)) {
      return false;
    }
    std::string typed = users_file::password_digest(password);
    unsigned difference = 0;
    for (size_t i = 0; i < 32; ++i) {
      difference |= static_cast<unsigned>(users_file::upper_ascii(stored[i]) ^
                                          users_file::upper_ascii(typed[i]));
    }
    users_file::secure_wipe(typed.data(), typed.size());
    return difference == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace pelmora77
