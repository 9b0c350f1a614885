#include "metadata/md/read_file_bytes.h"

#include <cstdint>
#include <stdexcept>

#include "platform/file_system.h"
#include "platform/text_conversion.h"

namespace pelmora77::source {

std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(path.u16string(), SIZE_MAX, &bytes)) {
    throw std::runtime_error("cannot read: " + platform::utf16_to_utf8(path.u16string()));
  }
  return bytes;
}

}  // namespace pelmora77::source
