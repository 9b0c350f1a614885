// Raw DEFLATE decoding. Huffman codes are canonical and decoded bit by bit against per-length
// code ranges: a code is found after as many bits as its length, and 15 bits without a match is
// an error, so over-subscribed or incomplete codes from damaged input fail only when a bit
// sequence really matches nothing. Every read checks the input's end first; every write checks
// the output bound first.
#include "metadata/raw_deflate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace pelmora77 {
namespace {

constexpr int kMaxBits = 15;

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint32_t bits(int count) {
    while (held_ < count) {
      if (position_ >= size_) fail("raw deflate truncated");
      buffer_ |= static_cast<uint64_t>(data_[position_++]) << held_;
      held_ += 8;
    }
    const uint32_t value = static_cast<uint32_t>(buffer_ & ((1ull << count) - 1));
    buffer_ >>= count;
    held_ -= count;
    return value;
  }

  void align_to_byte() {
    buffer_ >>= held_ % 8;
    held_ -= held_ % 8;
  }

  // Copies whole bytes after align_to_byte(); bytes still held in the bit buffer come first.
  void copy_bytes(std::vector<uint8_t>& out, uint32_t count) {
    while (count > 0 && held_ > 0) {
      out.push_back(static_cast<uint8_t>(bits(8)));
      --count;
    }
    if (size_ - position_ < count) fail("raw deflate truncated");
    out.insert(out.end(), data_ + position_, data_ + position_ + count);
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
      if (lengths[symbol] > kMaxBits) fail("raw deflate invalid huffman length");
      ++counts_[lengths[symbol]];
    }
    std::array<uint16_t, kMaxBits + 1> offsets{};
    for (int length = 1; length < kMaxBits; ++length) {
      offsets[length + 1] = offsets[length] + counts_[length];
    }
    for (int symbol = 0; symbol < count; ++symbol) {
      if (lengths[symbol] != 0) symbols_[offsets[lengths[symbol]]++] = static_cast<uint16_t>(symbol);
    }
  }

  int decode(BitReader& reader) const {
    int32_t code = 0;
    int32_t first = 0;
    int32_t index = 0;
    for (int length = 1; length <= kMaxBits; ++length) {
      code |= static_cast<int32_t>(reader.bits(1));
      const int32_t count = counts_[length];
      if (code - first < count) return symbols_[index + (code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    fail("raw deflate invalid huffman code");
  }

 private:
  std::array<uint16_t, kMaxBits + 1> counts_{};
  std::array<uint16_t, 320> symbols_{};
};

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,
                                        17,   25,   33,   49,   65,   97,    129,   193,
                                        257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                        4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                          11, 4, 12, 3, 13, 2, 14, 1, 15};

class Inflater {
 public:
  Inflater(const std::vector<uint8_t>& input, uint64_t max_output)
      : reader_(input.data(), input.size()), max_output_(max_output) {
    out_.reserve(static_cast<size_t>(std::min<uint64_t>(max_output, 4096)));
  }

  std::vector<uint8_t> run() {
    bool final_block = false;
    while (!final_block) {
      final_block = reader_.bits(1) == 1;
      switch (reader_.bits(2)) {
        case 0: stored(); break;
        case 1: fixed(); break;
        case 2: dynamic(); break;
        default: fail("raw deflate reserved block");
      }
    }
    return std::move(out_);
  }

 private:
  void stored() {
    reader_.align_to_byte();
    const uint32_t length = reader_.bits(16);
    const uint32_t complement = reader_.bits(16);
    if ((length ^ complement) != 0xFFFF || out_.size() + uint64_t{length} > max_output_) {
      fail("raw deflate stored block invalid");
    }
    reader_.copy_bytes(out_, length);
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
    if (literal_count > 286) fail("raw deflate dynamic header invalid");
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
        if (i == 0) fail("raw deflate invalid repeat");
        value = lengths[i - 1];
        repeat = 3 + static_cast<int>(reader_.bits(2));
      } else if (symbol == 17) {
        repeat = 3 + static_cast<int>(reader_.bits(3));
      } else if (symbol == 18) {
        repeat = 11 + static_cast<int>(reader_.bits(7));
      } else {
        fail("raw deflate invalid length symbol");
      }
      if (i + repeat > total) fail("raw deflate repeat overflow");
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
        if (out_.size() >= max_output_) fail("raw deflate output bound");
        out_.push_back(static_cast<uint8_t>(symbol));
        continue;
      }
      if (symbol == 256) return;
      const int length_symbol = symbol - 257;
      if (length_symbol >= 29) fail("raw deflate literal invalid");
      const uint32_t length =
          kLengthBase[length_symbol] + reader_.bits(kLengthExtra[length_symbol]);
      const int distance_symbol = distances.decode(reader_);
      if (distance_symbol > 29) fail("raw deflate distance invalid");
      const uint32_t distance =
          kDistanceBase[distance_symbol] + reader_.bits(kDistanceExtra[distance_symbol]);
      if (distance == 0 || distance > out_.size() || out_.size() + uint64_t{length} > max_output_) {
        fail("raw deflate backreference invalid");
      }
      copy_back(distance, length);
    }
  }

  // Byte by byte, so that an overlapping copy repeats its pattern.
  void copy_back(uint32_t distance, uint32_t length) {
    const size_t start = out_.size();
    out_.resize(start + length);
    uint8_t* data = out_.data();
    for (size_t i = start; i < start + length; ++i) data[i] = data[i - distance];
  }

  BitReader reader_;
  uint64_t max_output_;
  std::vector<uint8_t> out_;
};

}  // namespace

std::vector<uint8_t> inflate_raw_deflate(const std::vector<uint8_t>& input, uint64_t max_output,
                                         uint64_t max_input) {
  if (max_input == 0 || max_output == 0 || input.size() > max_input) {
    fail("raw deflate input bound");
  }
  return Inflater(input, max_output).run();
}

}  // namespace pelmora77
