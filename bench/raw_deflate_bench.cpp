// Inflate throughput of the own raw deflate decoder against zlib's inflate (raw mode) on the
// same streams, made by python3's zlib where it is available (zlib otherwise). Compare the
// bytes_per_second of the two benchmarks of one input: the ratio is the figure to watch.
//
// Arguments: the compression level, then the input's shape: 0 module-like text, 1 one module
// line repeated (a highly repetitive stream, about 100:1), 2 a one-colour bitmap (runs of one
// four-byte pixel), 3 zero bytes (blank pixels, padding; about 1000:1). BM_InflateOwnKnownLength
// passes the inflated length as the caller's expected length, BM_InflateOwn does not.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "metadata/compound/raw_deflate.h"

namespace {

std::vector<uint8_t> sample_text(size_t size) {
  // Module-like text: repeated words with varying numbers, as configuration modules look.
  std::string text;
  for (size_t i = 0; text.size() < size; ++i) {
    text += "Процедура Обработка" + std::to_string(i % 97) + "()\r\n\tЗначение = Сумма * " +
            std::to_string(i * 7919 % 1000) + ";\r\nКонецПроцедуры\r\n";
  }
  text.resize(size);
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> zlib_raw(const std::vector<uint8_t>& data, int level) {
  z_stream stream{};
  deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&stream, data.size()) + 16);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// python3's zlib compresses the same input when it can be run; the result is the same format.
std::vector<uint8_t> python_raw(const std::vector<uint8_t>& data, int level) {
  const auto dir = std::filesystem::temp_directory_path();
  const auto input = dir / "pelmora77-bench-inflate.in";
  const auto output = dir / "pelmora77-bench-inflate.out";
  std::ofstream(input, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  const std::string command =
      std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3") +
      " -c \"import sys,zlib;c=zlib.compressobj(" + std::to_string(level) +
      ",zlib.DEFLATED,-15);d=open(sys.argv[1],'rb').read();"
      "open(sys.argv[2],'wb').write(c.compress(d)+c.flush())\" '" +
      input.string() + "' '" + output.string() + "' 2>/dev/null";
  std::vector<uint8_t> packed;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(output, std::ios::binary);
    packed.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove(input);
  std::filesystem::remove(output);
  return packed.empty() ? zlib_raw(data, level) : packed;
}

std::vector<uint8_t> repeated_line(size_t size) {
  const std::string line = "\tЗначение = Сумма * Количество;\r\n";
  std::vector<uint8_t> data;
  data.reserve(size);
  while (data.size() < size) data.insert(data.end(), line.begin(), line.end());
  data.resize(size);
  return data;
}

std::vector<uint8_t> solid_bitmap(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = "\xC0\xC0\xC0\x00"[i % 4];
  return data;
}

enum Shape { kText = 0, kRepeatedLine = 1, kSolidBitmap = 2, kZeros = 3 };

struct Input {
  std::vector<uint8_t> plain;
  std::vector<uint8_t> packed;
};

const Input& input(const benchmark::State& state) {
  static Input inputs[4][10];
  const auto shape = static_cast<int>(state.range(1));
  const auto level = static_cast<int>(state.range(0));
  Input& slot = inputs[shape][level];
  if (slot.plain.empty()) {
    constexpr size_t kSize = 4 << 20;
    slot.plain = shape == kText           ? sample_text(kSize)
                 : shape == kRepeatedLine ? repeated_line(kSize)
                 : shape == kSolidBitmap  ? solid_bitmap(kSize)
                                          : std::vector<uint8_t>(kSize, 0);
    slot.packed = python_raw(slot.plain, level);
  }
  return slot;
}

void BM_InflateOwn(benchmark::State& state) {
  const Input& data = input(state);
  for (auto _ : state) {
    auto out = pelmora77::inflate_raw_deflate(data.packed, 2147483647, data.packed.size());
    if (out.size() != data.plain.size()) throw std::runtime_error("size mismatch");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.plain.size()));
}

void BM_InflateOwnKnownLength(benchmark::State& state) {
  const Input& data = input(state);
  for (auto _ : state) {
    auto out = pelmora77::inflate_raw_deflate(data.packed, 2147483647, data.packed.size(),
                                              data.plain.size());
    if (out.size() != data.plain.size()) throw std::runtime_error("size mismatch");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.plain.size()));
}

void BM_InflateZlibBaseline(benchmark::State& state) {
  const Input& data = input(state);
  for (auto _ : state) {
    std::vector<uint8_t> out(data.plain.size());
    z_stream stream{};
    inflateInit2(&stream, -15);
    stream.next_in = const_cast<Bytef*>(data.packed.data());
    stream.avail_in = static_cast<uInt>(data.packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("zlib failed");
    inflateEnd(&stream);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.plain.size()));
}

BENCHMARK(BM_InflateOwn)
    ->ArgsProduct({{1, 6, 9}, {kText, kRepeatedLine, kSolidBitmap, kZeros}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateOwnKnownLength)
    ->ArgsProduct({{1, 6, 9}, {kText, kRepeatedLine, kSolidBitmap, kZeros}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlibBaseline)
    ->ArgsProduct({{1, 6, 9}, {kText, kRepeatedLine, kSolidBitmap, kZeros}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
