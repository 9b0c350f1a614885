// Fuzzes the raw deflate decoder under a small output bound: any input must inflate or fail
// with a runtime error, never crash, hang or read outside its input.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "metadata/compound/raw_deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the output bound, so that bound checks are reached often.
  const uint64_t max_output = 1 + static_cast<uint64_t>(data[0]) * 4096;
  const std::vector<uint8_t> input(data + 1, data + size);
  try {
    const auto out = pelmora77::inflate_raw_deflate(input, max_output, input.size() + 1);
    if (out.size() > max_output) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
