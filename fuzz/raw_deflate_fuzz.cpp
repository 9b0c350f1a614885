// Fuzzes the raw deflate decoder under a small output bound: any input must inflate or fail
// with a runtime error, never crash, hang or read outside its input; and an expected length,
// right or wrong, must change neither the result nor the failure.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "metadata/compound/raw_deflate.h"

namespace {

// The inflated bytes, or the failure's text behind a mark no output can begin with alone.
std::vector<uint8_t> inflate_or_failure(const std::vector<uint8_t>& input, uint64_t max_output,
                                        uint64_t expected_output) {
  try {
    auto out = pelmora77::inflate_raw_deflate(input, max_output, input.size() + 1, expected_output);
    if (out.size() > max_output) __builtin_trap();
    out.insert(out.begin(), 0);
    return out;
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    std::vector<uint8_t> failure(text.begin(), text.end());
    failure.insert(failure.begin(), 1);
    return failure;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the output bound, so that bound checks are reached often; the second
  // an expected length around it.
  const uint64_t max_output = 1 + static_cast<uint64_t>(data[0]) * 4096;
  const uint64_t expected_output = static_cast<uint64_t>(data[1]) * 1024;
  const std::vector<uint8_t> input(data + 2, data + size);
  if (inflate_or_failure(input, max_output, 0) !=
      inflate_or_failure(input, max_output, expected_output)) {
    __builtin_trap();
  }
  return 0;
}
