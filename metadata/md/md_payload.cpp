#include "metadata/md/md_payload.h"

#include <array>
#include <exception>

#include "core/text/cp1251.h"
#include "metadata/compound/raw_deflate.h"
#include "metadata/md/materializer_failure.h"
#include "platform/sha256.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr uint64_t kMaxConversionBytes = 2147483647;

std::u16string labelled(std::u16string_view label, std::u16string_view text) {
  return std::u16string(label) + std::u16string(text);
}

}  // namespace

void BinaryReader::require(uint64_t count) const {
  if (remaining() < count) {
    throw_failure(u"archive_truncated", labelled(label_, u": binary stream is truncated."));
  }
}

uint8_t BinaryReader::read_u8() {
  require(1);
  return bytes_[position_++];
}

uint16_t BinaryReader::read_u16() {
  require(2);
  const uint16_t value = static_cast<uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
  position_ += 2;
  return value;
}

uint32_t BinaryReader::read_u32() {
  require(4);
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes_[position_ + i];
  position_ += 4;
  return value;
}

std::u16string BinaryReader::read_short_string() {
  require(1);
  const uint8_t count = bytes_[position_];
  require(1ull + count);
  ++position_;
  const auto text = decode_cp1251(bytes_.subspan(position_, count));
  position_ += count;
  return text;
}

std::vector<uint8_t> read_stream_payload(std::span<const uint8_t> stream,
                                         std::u16string_view label) {
  BinaryReader reader(stream, std::u16string(label));
  uint64_t declared = reader.read_u8();
  if (declared == 0xFF) {
    declared = reader.read_u16();
    if (declared == 0xFFFF) declared = reader.read_u32();
  }
  if (declared != reader.remaining()) {
    throw_failure(u"archive_framing_mismatch",
                  labelled(label, u": declared payload size does not match the stream."));
  }
  const auto payload = stream.subspan(reader.position());
  return std::vector<uint8_t>(payload.begin(), payload.end());
}

std::u16string decode_cp1251(std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxConversionBytes) {
    throw_failure(u"stream_too_large", u"CP1251 payload exceeds the Win32 conversion limit.");
  }
  std::u16string text;
  text.reserve(bytes.size());
  for (uint8_t byte : bytes)
    text.push_back(byte == 0x98 ? char16_t{0x98} : text::cp1251_unit(byte));
  return text;
}

std::vector<uint8_t> inflate_stream_payload(std::span<const uint8_t> stream,
                                            std::u16string_view label) {
  if (stream.empty()) {
    throw_failure(u"compressed_stream_size",
                  labelled(label, u": compressed stream has an unsupported size."));
  }
  try {
    return inflate_raw_deflate(std::vector<uint8_t>(stream.begin(), stream.end()),
                               kMaxConversionBytes, stream.size());
  } catch (const Failure&) {
    throw;
  } catch (const std::exception&) {
    throw_failure(u"raw_deflate_failed", labelled(label, u": raw-deflate decoding failed."));
  }
}

std::vector<ContainerEntry> parse_container_contents(std::span<const uint8_t> stream,
                                                     std::u16string_view label) {
  const std::u16string text = decode_cp1251(stream);
  std::vector<std::u16string> tokens;
  bool inside = false;
  std::u16string token;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (!inside) {
      inside = unit == u'"';
      continue;
    }
    if (unit != u'"') {
      token.push_back(unit);
    } else if (i + 1 < text.size() && text[i + 1] == u'"') {
      token.push_back(u'"');
      ++i;
    } else {
      tokens.push_back(std::move(token));
      token.clear();
      inside = false;
    }
  }
  if (inside || tokens.empty() || tokens[0] != u"Container.Contents" || (tokens.size() - 1) % 4) {
    throw_failure(u"container_contents_schema",
                  labelled(label, u": malformed Container.Contents."));
  }
  std::vector<ContainerEntry> entries;
  for (size_t i = 1; i < tokens.size(); i += 4) {
    if (tokens[i].empty() || tokens[i + 1].empty()) {
      throw_failure(u"container_contents_schema", labelled(label, u": empty type or stream name."));
    }
    entries.push_back({tokens[i], tokens[i + 1], tokens[i + 2], tokens[i + 3]});
  }
  return entries;
}

std::string sha256_hex(std::span<const uint8_t> bytes) {
  std::array<uint8_t, 32> digest{};
  switch (platform::sha256(bytes.data(), bytes.size(), digest)) {
    case platform::Sha256Status::unavailable:
      throw_failure(u"sha256_unavailable", u"Windows SHA-256 provider is unavailable.");
    case platform::Sha256Status::failed:
      throw_failure(u"sha256_failed", u"SHA-256 calculation failed.");
    case platform::Sha256Status::ok:
      break;
  }
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

}  // namespace pelmora77::configuration_materializer
