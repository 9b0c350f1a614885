#include "metadata/compound/raw_deflate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/failure.h"
#include "tests/metadata/compound/raw_deflate_vectors.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#ifndef _WIN32
#include "tests/support/zlib_deflate.h"
#endif

namespace pelmora77 {
namespace {

using test::DeflateBitWriter;

// The failure's code, or "no error".
std::string inflate_error(const std::vector<uint8_t>& input, uint64_t max_output,
                          uint64_t max_input, uint64_t expected_output = 0) {
  try {
    inflate_raw_deflate(input, max_output, max_input, expected_output);
  } catch (const Failure& failure) {
    return failure.code();
  }
  return "no error";
}

std::vector<uint8_t> inflate_all(const std::vector<uint8_t>& input) {
  return inflate_raw_deflate(input, 2147483647, std::max<size_t>(input.size(), 1));
}

std::vector<uint8_t> mixed_data(size_t size) {
  std::vector<uint8_t> data(size);
  uint32_t state = 12345;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    // Runs of text-like bytes with some noise: both literals and long matches occur.
    data[i] = (i / 700) % 3 == 0 ? static_cast<uint8_t>(state >> 24)
                                 : static_cast<uint8_t>("Справочник.Товары "[i % 18]);
  }
  return data;
}

TEST(RawDeflate, InflatesVectorsMadeByPythonZlib) {
  for (const auto& vector : test::deflate_vectors::all) {
    EXPECT_EQ(inflate_all(*vector.deflated), *vector.input) << vector.name;
  }
  // The level 9 vector really uses a dynamic Huffman block, the fixed one a fixed block.
  EXPECT_EQ((test::deflate_vectors::module_level9_dynamic_deflated[0] >> 1) & 3, 2);
  EXPECT_EQ((test::deflate_vectors::module_level1_fixed_deflated[0] >> 1) & 3, 1);
}

TEST(RawDeflate, InflatesStoredBlocksOfAnySize) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{200000}}) {
    const auto data = mixed_data(size);
    EXPECT_EQ(inflate_all(test::deflate_stored(data)), data) << size;
  }
}

#ifndef _WIN32
TEST(RawDeflate, InflatesZlibOutputOfEveryLevelAndStrategy) {
  for (size_t size : {size_t{0}, size_t{1000}, size_t{1} << 20}) {
    const auto data = mixed_data(size);
    for (int level : {0, 1, 6, 9}) {
      for (int strategy : {0, 4}) {
        EXPECT_EQ(inflate_all(test::zlib_deflate_raw(data, level, strategy)), data)
            << size << " level " << level << " strategy " << strategy;
      }
    }
  }
}

// python3's own zlib, run as a child process: an encoder that shares no code with this build.
TEST(RawDeflate, InflatesMebibyteMadeByPython) {
  // The system's interpreter: version-manager shims in front of it take seconds to start.
  const std::string python =
      std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  if (!test::outside_tool_present(
          std::system((python + " -c 'import zlib' >/dev/null 2>&1").c_str()) == 0, "python3")) {
    return;
  }
  test::TempDir dir;
  const std::string script =
      "import random, sys, zlib\n"
      "r = random.Random(1)\n"
      "parts = (r.randbytes(r.randrange(1, 40)) + b'words repeated ' * r.randrange(1, 5)\n"
      "         for _ in range(30000))\n"
      "data = b''.join(parts)[:1 << 20]\n"
      "open(sys.argv[1] + '/input', 'wb').write(data)\n"
      "for level in (1, 6, 9):\n"
      "    c = zlib.compressobj(level, zlib.DEFLATED, -15)\n"
      "    open(sys.argv[1] + '/level%d' % level, 'wb').write(c.compress(data) + c.flush())\n";
  test::write_file(dir / "make.py", script);
  const std::string command =
      python + " '" + (dir / "make.py").string() + "' '" + dir.path().string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto input = test::read_file(dir / "input");
  for (int level : {1, 6, 9}) {
    const auto packed = test::read_file(dir / ("level" + std::to_string(level)));
    const auto inflated = inflate_all(std::vector<uint8_t>(packed.begin(), packed.end()));
    EXPECT_TRUE(std::string(inflated.begin(), inflated.end()) == input) << level;
  }
}
#endif

std::vector<uint8_t> fixed_stream(const std::function<void(DeflateBitWriter&)>& body) {
  DeflateBitWriter writer;
  writer.bits(1, 1);
  writer.bits(1, 2);
  body(writer);
  return writer.finish();
}

std::vector<uint8_t> literals(int count) {
  return fixed_stream([&](DeflateBitWriter& w) {
    for (int i = 0; i < count; ++i) w.fixed_literal('a');
    w.fixed_literal(256);
  });
}

// One literal, then a back-reference of the given length and distance (fixed codes).
std::vector<uint8_t> literal_and_copy(int length_symbol, uint32_t length_extra, int extra_bits,
                                      int distance_symbol) {
  return fixed_stream([&](DeflateBitWriter& w) {
    w.fixed_literal('x');
    w.fixed_literal(length_symbol);
    w.bits(length_extra, extra_bits);
    w.fixed_distance(distance_symbol);
    w.fixed_literal(256);
  });
}

std::vector<uint8_t> dynamic_header(uint32_t hlit, uint32_t hdist, uint32_t hclen,
                                    const std::vector<uint32_t>& code_lengths) {
  DeflateBitWriter writer;
  writer.bits(1, 1);
  writer.bits(2, 2);
  writer.bits(hlit, 5);
  writer.bits(hdist, 5);
  writer.bits(hclen, 4);
  for (uint32_t length : code_lengths) writer.bits(length, 3);
  return writer.finish();
}

TEST(RawDeflate, ReportsEveryDefectWithItsText) {
  struct Case {
    const char* name;
    std::vector<uint8_t> input;
    uint64_t max_output;
    const char* code;
  };
  // Code-length code of 16 and 17 (1 bit each): the first bit 0 asks to repeat nothing.
  auto repeat_first = dynamic_header(0, 0, 0, {1, 1, 0, 0});
  repeat_first.push_back(0);
  // Code-length code of 18 and 0: two runs of 138 zeros pass the 258 lengths of the header.
  DeflateBitWriter overflow;
  overflow.bits(1, 1);
  overflow.bits(2, 2);
  overflow.bits(0, 5);
  overflow.bits(0, 5);
  overflow.bits(0, 4);
  for (uint32_t length : {0u, 0u, 1u, 1u}) overflow.bits(length, 3);
  for (int i = 0; i < 2; ++i) {
    overflow.code(1, 1);
    overflow.bits(127, 7);
  }
  // Code-length code of symbol 0 only: a run of ones matches nothing.
  auto no_match = dynamic_header(0, 0, 0, {0, 0, 0, 1});
  no_match.insert(no_match.end(), {0xFF, 0xFF, 0xFF});
  auto cut = test::deflate_vectors::module_level9_dynamic_deflated;
  cut.resize(cut.size() / 2);

  const std::vector<Case> cases = {
      {"empty input", {}, 100, "raw-deflate-truncated"},
      {"cut in the middle", cut, 1 << 20, "raw-deflate-truncated"},
      {"output bound zero", test::deflate_stored({}), 0, "raw-deflate-input-bound"},
      {"reserved block", {0x07}, 100, "raw-deflate-reserved-block"},
      {"stored complement wrong",
       {0x01, 0x01, 0x00, 0x00, 0x00, 0x41},
       100,
       "raw-deflate-stored-block-invalid"},
      {"stored past the bound", test::deflate_stored(std::vector<uint8_t>(11, 1)), 10,
       "raw-deflate-stored-block-invalid"},
      {"stored data missing", {0x01, 0x05, 0x00, 0xFA, 0xFF, 0x41}, 100, "raw-deflate-truncated"},
      {"one literal too many", literals(11), 10, "raw-deflate-output-bound"},
      {"copy past the bound", literal_and_copy(257, 0, 0, 0), 3,
       "raw-deflate-backreference-invalid"},
      {"distance before the start", literal_and_copy(257, 0, 0, 1), 100,
       "raw-deflate-backreference-invalid"},
      {"length symbol 286", fixed_stream([](auto& w) { w.fixed_literal(286); }), 100,
       "raw-deflate-literal-invalid"},
      {"distance symbol 30", literal_and_copy(257, 0, 0, 30), 100, "raw-deflate-distance-invalid"},
      {"HLIT 287", dynamic_header(30, 0, 0, {}), 100, "raw-deflate-dynamic-header-invalid"},
      {"HLIT 288", dynamic_header(31, 0, 0, {}), 100, "raw-deflate-dynamic-header-invalid"},
      {"repeat without a length", repeat_first, 100, "raw-deflate-invalid-repeat"},
      {"repeat past the lengths", overflow.finish(), 100, "raw-deflate-repeat-overflow"},
      {"no code matches", no_match, 100, "raw-deflate-invalid-huffman-code"},
  };
  // The caller's expected length, right or wrong, changes no failure.
  for (const auto& c : cases) {
    for (uint64_t expected : {uint64_t{0}, uint64_t{1}, uint64_t{259}, uint64_t{1} << 40}) {
      EXPECT_EQ(inflate_error(c.input, c.max_output, 1000, expected), c.code)
          << c.name << " expecting " << expected;
    }
  }
  EXPECT_EQ(inflate_error(std::vector<uint8_t>(11), 100, 10), "raw-deflate-input-bound");
  EXPECT_EQ(inflate_error(std::vector<uint8_t>(1), 100, 0), "raw-deflate-input-bound");
  // The text is the fixed one the callers' logs have always shown; it is a standard runtime error.
  try {
    inflate_raw_deflate({0x07}, 100, 1000);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "raw deflate reserved block");
  }
}

TEST(RawDeflate, HonoursBoundsAndEdgesOfValidStreams) {
  EXPECT_TRUE(inflate_raw_deflate({0x01, 0x00, 0x00, 0xFF, 0xFF}, 10, 5).empty());
  EXPECT_EQ(inflate_raw_deflate(literals(10), 10, 100), std::vector<uint8_t>(10, 'a'));
  // Distance 1, length 258 after one literal: the byte 259 times, reaching the bound exactly.
  const auto repeated = literal_and_copy(285, 0, 0, 0);
  EXPECT_EQ(inflate_raw_deflate(repeated, 259, 100), std::vector<uint8_t>(259, 'x'));
  EXPECT_EQ(inflate_error(repeated, 258, 100), "raw-deflate-backreference-invalid");
  // Bytes after the final block are ignored.
  auto trailing = test::deflate_stored({1, 2, 3});
  trailing.insert(trailing.end(), {0xDE, 0xAD});
  EXPECT_EQ(inflate_all(trailing), (std::vector<uint8_t>{1, 2, 3}));
}

// The fixed-code symbol, extra bits and their count of a length (3..258) or a distance (1..32768).
struct DeflateCodeOf {
  int symbol;
  uint32_t extra;
  int extra_bits;
};

DeflateCodeOf length_code(uint32_t length) {
  static constexpr uint16_t kBase[29] = {3,  4,  5,  6,   7,   8,   9,   10, 11, 13,
                                         15, 17, 19, 23,  27,  31,  35,  43, 51, 59,
                                         67, 83, 99, 115, 131, 163, 195, 227};
  if (length == 258) return {285, 0, 0};
  int index = 27;
  while (kBase[index] > length) --index;
  const int extra_bits = index < 8 ? 0 : (index - 4) / 4;
  return {257 + index, length - kBase[index], extra_bits};
}

DeflateCodeOf distance_code(uint32_t distance) {
  static constexpr uint16_t kBase[30] = {
      1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
      193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  int index = 29;
  while (kBase[index] > distance) --index;
  const int extra_bits = index < 4 ? 0 : (index - 2) / 2;
  return {index, distance - kBase[index], extra_bits};
}

// `distance` different literals, one back-reference of `length` bytes from `distance` back,
// then one more literal: a copy that overlaps itself whenever length exceeds distance.
std::vector<uint8_t> pattern_then_copy(uint32_t distance, uint32_t length) {
  return fixed_stream([&](DeflateBitWriter& w) {
    for (uint32_t i = 0; i < distance; ++i) w.fixed_literal(static_cast<int>('a' + i % 26));
    const DeflateCodeOf l = length_code(length);
    w.fixed_literal(l.symbol);
    w.bits(l.extra, l.extra_bits);
    const DeflateCodeOf d = distance_code(distance);
    w.fixed_distance(d.symbol);
    w.bits(d.extra, d.extra_bits);
    w.fixed_literal('!');
    w.fixed_literal(256);
  });
}

// The copy done one byte at a time, as the format defines it.
std::vector<uint8_t> pattern_then_copy_expected(uint32_t distance, uint32_t length) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < distance; ++i) out.push_back(static_cast<uint8_t>('a' + i % 26));
  for (uint32_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
  out.push_back('!');
  return out;
}

TEST(RawDeflate, CopiesRepeatTheirPatternAtEveryDistanceAndLength) {
  for (uint32_t distance = 1; distance <= 40; ++distance) {
    for (uint32_t length = 3; length <= 258; ++length) {
      const auto stream = pattern_then_copy(distance, length);
      const auto expected = pattern_then_copy_expected(distance, length);
      // Unknown length, and the exact one: the copy then ends at the very end of the output.
      for (uint64_t hint : {uint64_t{0}, uint64_t{expected.size()}}) {
        ASSERT_EQ(inflate_raw_deflate(stream, 1 << 20, 1 << 20, hint), expected)
            << "distance " << distance << " length " << length << " hint " << hint;
      }
    }
  }
}

TEST(RawDeflate, ExpectedLengthIsOnlyAHint) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
  for (const auto& vector : test::deflate_vectors::all) {
    streams.emplace_back(vector.name, *vector.deflated);
  }
  streams.emplace_back("stored 200000", test::deflate_stored(mixed_data(200000)));
  streams.emplace_back("run of one byte", literal_and_copy(285, 0, 0, 0));
#ifndef _WIN32
  // Highly repetitive streams: zero bytes, and one four-byte pixel over and over.
  std::vector<uint8_t> pixels(1 << 20);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = "\x10\x20\x30\x00"[i % 4];
  for (int level : {1, 9}) {
    streams.emplace_back("zeros " + std::to_string(level),
                         test::zlib_deflate_raw(std::vector<uint8_t>(1 << 20), level));
    streams.emplace_back("pixels " + std::to_string(level), test::zlib_deflate_raw(pixels, level));
  }
#endif
  for (const auto& [name, stream] : streams) {
    const auto plain = inflate_all(stream);
    const uint64_t size = plain.size();
    for (uint64_t hint : {uint64_t{1}, size / 2, size - 1, size, size + 1, size * 4,
                          uint64_t{1} << 40, uint64_t{2147483647}}) {
      EXPECT_EQ(inflate_raw_deflate(stream, 2147483647, stream.size(), hint), plain)
          << name << " expecting " << hint;
    }
    // A hint beyond the bound neither lets the output past it nor changes the failure.
    if (size > 1) {
      EXPECT_EQ(inflate_error(stream, size - 1, stream.size(), size * 2),
                inflate_error(stream, size - 1, stream.size()))
          << name;
    }
  }
}

}  // namespace
}  // namespace pelmora77
