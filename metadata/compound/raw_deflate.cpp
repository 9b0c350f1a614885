// Raw DEFLATE decoding, table driven. Huffman codes are canonical; a 1024-entry table on the next
// 10 bits gives the symbol and length of every code up to 10 bits, and longer codes fall back to
// a bit-by-bit walk of the per-length code ranges. Both resolve a bit sequence to the shortest
// code length whose range holds it, so over-subscribed or incomplete codes from damaged input
// decode the same either way and fail only when a sequence really matches nothing within 15 bits.
//
// Bits come from a 64-bit buffer refilled a word at a time; a read fails as truncated only when
// the bits it needs lie past the input's end, never because of the read-ahead. Every write checks
// the output bound first; the output grows geometrically but never past the bound.
#include "metadata/compound/raw_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "core/failure.h"

namespace pelmora77 {
namespace {

constexpr int kMaxBits = 15;
constexpr int kTableBits = 10;

// Each defect has its code and a fixed text; the code is the text with hyphens for spaces.
[[noreturn]] void fail(const char* code, const char* text) { throw Failure(code, text); }

uint64_t load_le64(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Codes are defined first bit most significant; the buffer holds the first bit read in bit 0.
uint32_t reverse_bits(uint32_t code, int length) {
  uint32_t reversed = 0;
  for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
  return reversed;
}

// Bits above `held_` in the buffer are always zero, so a peek past the input's end sees zeros
// and the caller decides from `held()` whether the bits it used were real.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int held() const { return held_; }
  uint32_t peek(int count) const { return static_cast<uint32_t>(buffer_ & ((1ull << count) - 1)); }
  void consume(int count) {
    buffer_ >>= count;
    held_ -= count;
  }

  // Tops the buffer up to at least 56 bits, or to whatever the input still holds.
  void refill() {
    if (held_ > 55) return;
    if (size_ - position_ >= 8) {
      const int take = (63 - held_) >> 3;
      buffer_ |= (load_le64(data_ + position_) & (~0ull >> (64 - 8 * take))) << held_;
      position_ += static_cast<size_t>(take);
      held_ += 8 * take;
      return;
    }
    while (held_ <= 56 && position_ < size_) {
      buffer_ |= static_cast<uint64_t>(data_[position_++]) << held_;
      held_ += 8;
    }
  }

  uint32_t bits(int count) {
    if (held_ < count) {
      refill();
      if (held_ < count) fail("raw-deflate-truncated", "raw deflate truncated");
    }
    const uint32_t value = peek(count);
    consume(count);
    return value;
  }

  void align_to_byte() { consume(held_ % 8); }

  // Copies whole bytes after align_to_byte(); bytes still held in the bit buffer come first.
  void copy_bytes(uint8_t* out, uint32_t count) {
    while (count > 0 && held_ > 0) {
      *out++ = static_cast<uint8_t>(peek(8));
      consume(8);
      --count;
    }
    if (size_ - position_ < count) fail("raw-deflate-truncated", "raw deflate truncated");
    if (count > 0) std::memcpy(out, data_ + position_, count);
    position_ += count;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  uint64_t buffer_ = 0;
  int held_ = 0;
};

class Huffman {
 public:
  Huffman(const uint8_t* lengths, int count) {
    for (int symbol = 0; symbol < count; ++symbol) {
      if (lengths[symbol] > kMaxBits)
        fail("raw-deflate-invalid-huffman-length", "raw deflate invalid huffman length");
      ++counts_[lengths[symbol]];
    }
    std::array<uint16_t, kMaxBits + 1> offsets{};
    for (int length = 1; length < kMaxBits; ++length) {
      offsets[length + 1] = offsets[length] + counts_[length];
    }
    for (int symbol = 0; symbol < count; ++symbol) {
      if (lengths[symbol] != 0)
        symbols_[offsets[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    }
    build_table();
  }

  int decode(BitReader& reader) const {
    if (reader.held() < kMaxBits) reader.refill();
    const uint16_t entry = table_[reader.peek(kTableBits)];
    const int length = entry & 0xF;
    if (length == 0) return decode_long(reader);
    if (length > reader.held()) fail("raw-deflate-truncated", "raw deflate truncated");
    reader.consume(length);
    return entry >> 4;
  }

 private:
  // Entry = symbol << 4 | length; 0 where no code of up to kTableBits bits matches. Lengths are
  // filled longest first so that the shortest matching code of each bit pattern wins.
  void build_table() {
    std::array<int32_t, kMaxBits + 1> first{};
    std::array<int32_t, kMaxBits + 1> index{};
    for (int length = 1; length < kMaxBits; ++length) {
      first[length + 1] = (first[length] + counts_[length]) << 1;
      index[length + 1] = index[length] + counts_[length];
    }
    for (int length = kTableBits; length >= 1; --length) {
      const int32_t end = std::min<int32_t>(first[length] + counts_[length], 1 << length);
      for (int32_t code = first[length]; code < end; ++code) {
        const int symbol = symbols_[index[length] + (code - first[length])];
        const uint16_t entry = static_cast<uint16_t>(symbol << 4 | length);
        const uint32_t reversed = reverse_bits(static_cast<uint32_t>(code), length);
        for (uint32_t slot = reversed; slot < table_.size(); slot += 1u << length)
          table_[slot] = entry;
      }
    }
  }

  // Codes longer than the table: the same walk, one bit at a time over the peeked bits.
  int decode_long(BitReader& reader) const {
    const uint32_t bits = reader.peek(kMaxBits);
    int32_t code = 0;
    int32_t first = 0;
    int32_t index = 0;
    for (int length = 1; length <= kMaxBits; ++length) {
      if (length > reader.held()) fail("raw-deflate-truncated", "raw deflate truncated");
      code |= static_cast<int32_t>((bits >> (length - 1)) & 1);
      const int32_t count = counts_[length];
      if (code - first < count) {
        reader.consume(length);
        return symbols_[index + (code - first)];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    fail("raw-deflate-invalid-huffman-code", "raw deflate invalid huffman code");
  }

  std::array<uint16_t, kMaxBits + 1> counts_{};
  std::array<uint16_t, 320> symbols_{};
  std::array<uint16_t, 1 << kTableBits> table_{};
};

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// Every input bit yields at most 258 / 2 bytes (a length-258 copy costs a length and a distance
// code of at least one bit each), so no stream outgrows this; an expected length beyond it is
// a wrong word and is not allocated.
uint64_t greatest_output(size_t input_size) { return uint64_t{input_size} * 1032 + 258; }

// Without an expected length: twice the input holds a stored or barely compressed stream
// without growing and spares the rest the small steps of the doubling.
uint64_t first_output_size(size_t input_size, uint64_t max_output, uint64_t expected_output) {
  const uint64_t guess =
      expected_output != 0
          ? std::min(expected_output, greatest_output(input_size))
          : std::max<uint64_t>(4096, std::min<uint64_t>(uint64_t{input_size} * 2, 1u << 30));
  return std::min(guess, max_output);
}

class Inflater {
 public:
  Inflater(const std::vector<uint8_t>& input, uint64_t max_output, uint64_t expected_output)
      : reader_(input.data(), input.size()), max_output_(max_output) {
    const uint64_t first = std::min<uint64_t>(
        first_output_size(input.size(), max_output, expected_output), out_.max_size());
    try {
      out_.resize(static_cast<size_t>(first));
    } catch (const std::bad_alloc&) {
      // A guess that does not fit must not fail a stream that would: start small and grow.
      out_.resize(static_cast<size_t>(std::min<uint64_t>(max_output, 4096)));
    }
  }

  std::vector<uint8_t> run() {
    bool final_block = false;
    while (!final_block) {
      final_block = reader_.bits(1) == 1;
      switch (reader_.bits(2)) {
        case 0:
          stored();
          break;
        case 1:
          fixed();
          break;
        case 2:
          dynamic();
          break;
        default:
          fail("raw-deflate-reserved-block", "raw deflate reserved block");
      }
    }
    out_.resize(written_);
    // A first size far above what came out (a wrong expected length, a stream much shorter
    // than its input) is not kept by the caller; what growth leaves is at most half unused.
    if (out_.capacity() / 2 > written_) out_.shrink_to_fit();
    return std::move(out_);
  }

 private:
  void stored() {
    reader_.align_to_byte();
    const uint32_t length = reader_.bits(16);
    const uint32_t complement = reader_.bits(16);
    if ((length ^ complement) != 0xFFFF || written_ + uint64_t{length} > max_output_) {
      fail("raw-deflate-stored-block-invalid", "raw deflate stored block invalid");
    }
    make_room(length);
    reader_.copy_bytes(out_.data() + written_, length);
    written_ += length;
  }

  void fixed() {
    static const auto tables = [] {
      std::array<uint8_t, 288 + 32> lengths{};
      std::fill(lengths.begin(), lengths.begin() + 144, 8);
      std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
      std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
      std::fill(lengths.begin() + 280, lengths.begin() + 288, 8);
      std::fill(lengths.begin() + 288, lengths.end(), 5);
      return std::pair<Huffman, Huffman>(Huffman(lengths.data(), 288),
                                         Huffman(lengths.data() + 288, 32));
    }();
    codes(tables.first, tables.second);
  }

  void dynamic() {
    const int literal_count = static_cast<int>(reader_.bits(5)) + 257;
    const int distance_count = static_cast<int>(reader_.bits(5)) + 1;
    const int code_length_count = static_cast<int>(reader_.bits(4)) + 4;
    if (literal_count > 286)
      fail("raw-deflate-dynamic-header-invalid", "raw deflate dynamic header invalid");
    std::array<uint8_t, 19> code_lengths{};
    for (int i = 0; i < code_length_count; ++i) {
      code_lengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(reader_.bits(3));
    }
    const Huffman code_length_code(code_lengths.data(), 19);
    const int total = literal_count + distance_count;
    std::array<uint8_t, 286 + 32> lengths{};
    for (int i = 0; i < total;) {
      const int symbol = code_length_code.decode(reader_);
      if (symbol < 16) {
        lengths[i++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t value = 0;
      int repeat = 0;
      if (symbol == 16) {
        if (i == 0) fail("raw-deflate-invalid-repeat", "raw deflate invalid repeat");
        value = lengths[i - 1];
        repeat = 3 + static_cast<int>(reader_.bits(2));
      } else if (symbol == 17) {
        repeat = 3 + static_cast<int>(reader_.bits(3));
      } else if (symbol == 18) {
        repeat = 11 + static_cast<int>(reader_.bits(7));
      } else {
        fail("raw-deflate-invalid-length-symbol", "raw deflate invalid length symbol");
      }
      if (i + repeat > total) fail("raw-deflate-repeat-overflow", "raw deflate repeat overflow");
      std::fill(lengths.begin() + i, lengths.begin() + i + repeat, value);
      i += repeat;
    }
    codes(Huffman(lengths.data(), literal_count),
          Huffman(lengths.data() + literal_count, distance_count));
  }

  void codes(const Huffman& literals, const Huffman& distances) {
    for (;;) {
      const int symbol = literals.decode(reader_);
      if (symbol < 256) {
        if (written_ >= max_output_) fail("raw-deflate-output-bound", "raw deflate output bound");
        if (written_ == out_.size()) make_room(1);
        out_[written_++] = static_cast<uint8_t>(symbol);
        continue;
      }
      if (symbol == 256) return;
      const int length_symbol = symbol - 257;
      if (length_symbol >= 29) fail("raw-deflate-literal-invalid", "raw deflate literal invalid");
      const uint32_t length =
          kLengthBase[length_symbol] + reader_.bits(kLengthExtra[length_symbol]);
      const int distance_symbol = distances.decode(reader_);
      if (distance_symbol > 29)
        fail("raw-deflate-distance-invalid", "raw deflate distance invalid");
      const uint32_t distance =
          kDistanceBase[distance_symbol] + reader_.bits(kDistanceExtra[distance_symbol]);
      if (distance == 0 || distance > written_ || written_ + uint64_t{length} > max_output_) {
        fail("raw-deflate-backreference-invalid", "raw deflate backreference invalid");
      }
      copy_back(distance, length);
    }
  }

  // An overlapping copy repeats its pattern: eight bytes at a time when the source lies at
  // least eight bytes back and the buffer has room to overshoot; a long copy from closer than
  // that (runs of one byte or one pixel) by doubling copies of the pattern; short ones byte by
  // byte.
  void copy_back(uint32_t distance, uint32_t length) {
    make_room(length);
    uint8_t* to = out_.data() + written_;
    const uint8_t* from = to - distance;
    written_ += length;
    if (distance >= 8 && out_.size() - written_ >= 8) {
      for (uint32_t done = 0; done < length; done += 8) std::memcpy(to + done, from + done, 8);
      return;
    }
    if (length <= 2 * distance + 8) {
      for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
      return;
    }
    // After the first `distance` bytes every byte equals the one a multiple of the distance
    // before it, so the `done` bytes written so far (a multiple of the distance while it
    // doubles) may be copied, without overlap, right after themselves.
    std::memcpy(to, from, distance);
    uint32_t done = distance;
    while (done < length) {
      const uint32_t count = std::min(done, length - done);
      std::memcpy(to + done, to, count);
      done += count;
    }
  }

  // Callers have checked that written_ + count stays within max_output_.
  void make_room(uint32_t count) {
    const uint64_t needed = uint64_t{written_} + count;
    if (needed <= out_.size()) return;
    // Beyond max_size() resize throws length_error, as appending byte by byte would.
    const uint64_t doubled =
        std::min<uint64_t>({uint64_t{out_.size()} * 2, max_output_, out_.max_size()});
    out_.resize(static_cast<size_t>(std::max(needed, doubled)));
  }

  BitReader reader_;
  uint64_t max_output_;
  std::vector<uint8_t> out_;  // sized ahead of written_; trimmed at the end
  size_t written_ = 0;
};

}  // namespace

std::vector<uint8_t> inflate_raw_deflate(const std::vector<uint8_t>& input, uint64_t max_output,
                                         uint64_t max_input, uint64_t expected_output) {
  if (max_input == 0 || max_output == 0 || input.size() > max_input) {
    fail("raw-deflate-input-bound", "raw deflate input bound");
  }
  return Inflater(input, max_output, expected_output).run();
}

}  // namespace pelmora77
