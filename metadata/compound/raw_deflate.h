// Bounded decoder of raw DEFLATE data (no zlib or gzip wrapper): the compressed streams of the
// configuration file, the module stream of external reports and the global module text.
//
// The decoder never reads outside its input and never produces more than max_output bytes; any
// defect throws pelmora77::Failure with a "raw-deflate-..." code and a fixed "raw deflate ..." text
// ("raw-deflate-truncated", "raw deflate truncated") and nothing partial is returned. Pure
// function, safe on any thread.
//
// expected_output is the caller's word on the inflated length (0: not known). It only sizes the
// output up front, so that a stream of that length is written without growing; it is never
// trusted: a longer stream still grows as an unknown one does, a shorter one is trimmed, and the
// result and every failure are the same whatever it says.
#pragma once

#include <cstdint>
#include <vector>

namespace pelmora77 {

std::vector<uint8_t> inflate_raw_deflate(const std::vector<uint8_t>& input, uint64_t max_output,
                                         uint64_t max_input, uint64_t expected_output = 0);

}  // namespace pelmora77
