// The two checks that decide what a picture of the configuration file is: its signature gives
// the file extension it is stored under, and the validator lets the platform's image decoders
// build it once after the spans that its headers declare have been checked against the bytes.
//
// Promises:
//  - No header value is trusted: every offset, count and size is checked against the bytes
//    before the decoder sees them, in 64-bit arithmetic.
//  - A refused picture fails with "image_schema_invalid" and a word naming the check
//    ("bitmap_span_invalid", "ico_span_invalid", "wmf_decoder_rejected", ...); a signature or
//    extension that is no picture fails with "image_variant_unsupported", which callers turn
//    into an opaque file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pelmora77::configuration_materializer {

// ".bmp", ".ico", ".wmf", ".emf" or ".dib"; "image_variant_unsupported" otherwise.
std::u16string classify_picture_signature(std::span<const uint8_t> bytes);

// Returns normally when the picture of that extension is sound.
void validate_picture(std::span<const uint8_t> bytes, const std::u16string& extension);

}  // namespace pelmora77::configuration_materializer
