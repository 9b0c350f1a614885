#include "tests/support/archive_framing.h"

namespace pelmora77::test {

std::vector<uint8_t> frame_archive_payload(const std::vector<uint8_t>& payload) {
  const uint64_t size = payload.size();
  std::vector<uint8_t> out;
  auto put = [&](uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  if (size < 0xFF) {
    put(size, 1);
  } else if (size < 0xFFFF) {
    put(0xFF, 1);
    put(size, 2);
  } else {
    put(0xFFFFFF, 3);
    put(size, 4);
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

}  // namespace pelmora77::test
