// Canonical names and strict text reads of the source tree. The code page work is done by the
// program's one strict Windows-1251 encoder and decoder, and the byte rules of a tree's text
// files by the source workspace's own check, so a file this reader accepts is one the workspace
// accepts too.
#include "metadata/interfaces/src_file_names.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/text/cp1251.h"
#include "metadata/compound/cp1251_encoder.h"
#include "metadata/md/read_file_bytes.h"
#include "metadata/source/source_text.h"
#include "platform/file_system.h"
#include "platform/path_status.h"

namespace pelmora77 {
namespace {

// Files of 2 GiB or more are refused before a byte is read.
constexpr uint64_t max_text_file_size = 2147483648ULL;

// The letters of 0x80-0xBF that may stay in a name: Ђ Ѓ ѓ Љ Њ Ќ Ћ Џ ђ љ њ ќ ћ џ Ў ў Ј Ґ Ё Є Ї І
// і ґ µ ё є ј Ѕ ѕ ї.
constexpr unsigned char upper_half_letters[] = {
    0x80, 0x81, 0x83, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xA1, 0xA2,
    0xA3, 0xA5, 0xA8, 0xAA, 0xAF, 0xB2, 0xB3, 0xB4, 0xB5, 0xB8, 0xBA, 0xBC, 0xBD, 0xBE, 0xBF};

bool is_name_byte(unsigned char byte) {
  if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
    return true;
  if (byte == '_' || byte >= 0xC0) return true;
  for (const unsigned char letter : upper_half_letters) {
    if (byte == letter) return true;
  }
  return false;
}

}  // namespace

std::u16string check_canonical_name(std::u16string_view logical_name) {
  if (logical_name.empty()) throw Failure("canonical_name_unsafe");
  std::string bytes;
  try {
    bytes = text::encode_cp1251(logical_name);
  } catch (const std::exception&) {
    throw Failure("canonical_name_not_cp1251");
  }
  if (bytes.empty()) throw Failure("canonical_name_not_cp1251");
  for (char& byte : bytes) {
    if (!is_name_byte(static_cast<unsigned char>(byte))) byte = '_';
  }
  std::u16string name = text::decode_cp1251(bytes);
  if (name.size() != bytes.size()) throw Failure("canonical_name_not_cp1251");
  // "CLOCK$" needs no test of its own: the "$" has become "_" above.
  if (source::is_windows_reserved_name(name)) throw Failure("canonical_name_reserved");
  return name;
}

bool is_reparse_point(const std::u16string& path) {
  return platform::path_status(path).reparse_point;
}

namespace interface_layout {

bool read_cp1251_text_file(const std::u16string& path, std::u16string& output) {
  const platform::PathStatus status = platform::path_status(path);
  if (status.kind != platform::PathKind::file || status.reparse_point) return false;
  platform::PathInfo info;
  if (!platform::path_info(path, &info) || info.kind != platform::PathKind::file) return false;
  if (info.size >= max_text_file_size) return false;
  try {
    const std::vector<uint8_t> bytes = source::read_file_bytes(std::filesystem::path(path));
    // A file that shrank while it was read is not read whole.
    if (bytes.size() != info.size) return false;
    const std::string content(bytes.begin(), bytes.end());
    source::check_src_text_rules(content);
    output = text::decode_cp1251(content);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace interface_layout
}  // namespace pelmora77
