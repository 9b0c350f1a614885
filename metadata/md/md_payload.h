// Payloads of configuration-file streams: the length-prefix framing, a bounded little-endian
// reader, Windows-1251 text, raw-deflate streams, "Container.Contents" lists and the SHA-256
// text digest. Every reader checks that the bytes it needs exist before it reads them; every
// failure is a configuration_materializer::Failure labelled with the caller's stream label.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::configuration_materializer {

// How a Src file was obtained from its stream; files made another way claim no stream.
inline constexpr const char* kExactPayload = "exact-payload-v1";
inline constexpr const char* kRawDeflatePayload = "raw-deflate-v1";
inline constexpr const char* kArchivePayload = "carchive-payload-v1";

class BinaryReader {
 public:
  BinaryReader(std::span<const uint8_t> bytes, std::u16string label)
      : bytes_(bytes), label_(std::move(label)) {}

  // "archive_truncated" unless count more bytes remain; the position never moves on failure.
  void require(uint64_t count) const;
  uint8_t read_u8();
  uint16_t read_u16();
  uint32_t read_u32();
  // A one-byte count, then that many Windows-1251 bytes.
  std::u16string read_short_string();

  uint32_t position() const { return position_; }
  uint64_t remaining() const { return bytes_.size() - position_; }

 private:
  std::span<const uint8_t> bytes_;
  std::u16string label_;
  uint32_t position_ = 0;
};

// The payload after a 1-, 3- or 7-byte length prefix that must match the rest exactly.
std::vector<uint8_t> read_stream_payload(std::span<const uint8_t> stream,
                                         std::u16string_view label);

// Windows-1251 text, one unit per byte; the code page's one unassigned byte 0x98 keeps its
// value as U+0098, as the system converter gives it.
std::u16string decode_cp1251(std::span<const uint8_t> bytes);

// The stream inflated as raw deflate; "compressed_stream_size" for an empty stream,
// "raw_deflate_failed" for any decoder failure.
std::vector<uint8_t> inflate_stream_payload(std::span<const uint8_t> stream,
                                            std::u16string_view label);

struct ContainerEntry {
  std::u16string type;
  std::u16string name;
  std::u16string third;
  std::u16string fourth;
};

// The quoted strings of a "Container.Contents" list: the head, then groups of four.
std::vector<ContainerEntry> parse_container_contents(std::span<const uint8_t> stream,
                                                     std::u16string_view label);

// 64 lowercase hexadecimal digits.
std::string sha256_hex(std::span<const uint8_t> bytes);

}  // namespace pelmora77::configuration_materializer
