// Signature classification and validation of configuration pictures. The validator raises its
// words as core failures while it checks and turns every one of them into the one
// "image_schema_invalid" failure at its edge.
#include "metadata/materializer/pictures/picture_validation.h"

#include "core/failure.h"
#include "metadata/interfaces/toolbar_bitmap.h"
#include "metadata/materializer/pictures/picture_decoders.h"
#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

using interface_layout::image_u16_at;
using interface_layout::image_u32_at;

[[noreturn]] void refuse(const char* word) { throw pelmora77::Failure(word); }

bool starts_with(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> prefix) {
  if (bytes.size() < prefix.size()) return false;
  size_t i = 0;
  for (const uint8_t byte : prefix) {
    if (bytes[i++] != byte) return false;
  }
  return true;
}

void validate_bitmap(std::span<const uint8_t> bytes) {
  interface_layout::decode_toolbar_bitmap(bytes, 0, true, 0);
  const uint32_t pixel_offset = image_u32_at(bytes, 10);
  if (!platform_builds_bitmap(bytes, pixel_offset)) refuse("bitmap_decoder_rejected");
}

void validate_icon(std::span<const uint8_t> bytes) {
  const uint16_t count = image_u16_at(bytes, 4);
  const uint64_t directory_end = 6 + 16 * static_cast<uint64_t>(count);
  if (count < 1 || count > 256 || bytes.size() < directory_end) refuse("ico_directory_invalid");
  uint64_t running_end = directory_end;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t size = image_u32_at(bytes, 14 + 16 * i);
    const uint64_t offset = image_u32_at(bytes, 18 + 16 * i);
    // Images may not overlap the directory or each other, nor leave the file.
    if (offset < running_end || size == 0 || offset + size > bytes.size()) {
      refuse("ico_span_invalid");
    }
    if (!platform_builds_icon(bytes.subspan(offset, size))) refuse("ico_decoder_rejected");
    running_end = offset + size;
  }
  if (running_end != bytes.size()) refuse("ico_tail_invalid");
}

void validate_metafile(std::span<const uint8_t> bytes) {
  if (bytes.size() < 40 || image_u16_at(bytes, 24) != 9 ||
      2 * static_cast<uint64_t>(image_u32_at(bytes, 28)) != bytes.size() - 22) {
    refuse("wmf_span_invalid");
  }
  if (!platform_builds_metafile(bytes.subspan(22))) refuse("wmf_decoder_rejected");
}

void validate_enhanced_metafile(std::span<const uint8_t> bytes) {
  if (bytes.size() < 88 || image_u32_at(bytes, 0) != 1 || image_u32_at(bytes, 48) != bytes.size()) {
    refuse("emf_span_invalid");
  }
  if (!platform_builds_enhanced_metafile(bytes)) refuse("emf_decoder_rejected");
}

}  // namespace

std::u16string classify_picture_signature(std::span<const uint8_t> bytes) {
  if (starts_with(bytes, {'B', 'M'})) return u".bmp";
  if (starts_with(bytes, {0x00, 0x00, 0x01, 0x00})) return u".ico";
  if (starts_with(bytes, {0xD7, 0xCD, 0xC6, 0x9A})) return u".wmf";
  if (bytes.size() >= 44 && bytes[40] == 0x20 && bytes[41] == 'E' && bytes[42] == 'M' &&
      bytes[43] == 'F') {
    return u".emf";
  }
  if (bytes.size() >= 4) {
    const uint32_t header_size = image_u32_at(bytes, 0);
    if (header_size == 12 || header_size == 40 || header_size == 52 || header_size == 56 ||
        header_size == 108 || header_size == 124) {
      return u".dib";
    }
  }
  throw_failure(u"image_variant_unsupported", u"Decoded picture has an unsupported signature.");
}

void validate_picture(std::span<const uint8_t> bytes, const std::u16string& extension) {
  try {
    if (extension == u".bmp") {
      validate_bitmap(bytes);
    } else if (extension == u".ico") {
      validate_icon(bytes);
    } else if (extension == u".wmf") {
      validate_metafile(bytes);
    } else if (extension == u".emf") {
      validate_enhanced_metafile(bytes);
    } else {
      throw_failure(u"image_variant_unsupported",
                    u"Unsupported decoded image schema: " + extension);
    }
  } catch (const Failure&) {
    throw;
  } catch (const pelmora77::Failure& refused) {
    std::u16string word(refused.code().begin(), refused.code().end());
    throw_failure(u"image_schema_invalid", std::move(word));
  }
}

}  // namespace pelmora77::configuration_materializer
