#include "metadata/md/read_file_bytes.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/text_conversion.h"

namespace pelmora77::source {

std::vector<uint8_t> read_file_bytes(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) {
    throw std::runtime_error("cannot read: " + platform::utf16_to_utf8(path.u16string()));
  }
  std::vector<uint8_t> bytes;
  char buffer[65536];
  while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
    bytes.insert(bytes.end(), buffer, buffer + stream.gcount());
  }
  return bytes;
}

}  // namespace pelmora77::source
