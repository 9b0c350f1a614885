// Materializing a generated configuration file of 2,000 objects (catalogs with an attribute and
// a form container with dialog, module and worksheet each), and opening a base through the
// read-only projection cache.
//
// BM_ExportOnCores: the materialization with its plan, the process pinned to 1, 2 or 4 cores
// (the driver sizes its workers from the hardware, so the pinning decides what they get). Each
// iteration also runs it pinned to one core with the timer paused; "speedup" is the ratio of
// that time to the measured one.
// BM_OpenProjection: an open that finds the cache complete. Each iteration also times, with the
// timer paused, parsing and decoding the same file without the cache ("parse_again_ratio": that
// time over the measured one; the cache adds only the digest, the lock and the marker check),
// and the first open that writes the tree ("first_open_ratio").
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "core/text/cp1251.h"
#include "metadata/materializer/driver/materialize_md.h"
#include "metadata/materializer/projection/md_projection.h"
#include "tests/support/archive_framing.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/moxel_writer.h"

using namespace pelmora77;
using configuration_materializer::Materialization;
namespace fs = std::filesystem;

namespace {

constexpr size_t kObjects = 2000;

std::u16string number(size_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::vector<uint8_t> bytes_of(const std::u16string& text) {
  const std::string encoded = *text::encode_cp1251_strict(text);
  return std::vector<uint8_t>(encoded.begin(), encoded.end());
}

const std::u16string kDialog =
    u"{\"Frame\",\n{\"3\",\"\",\"\",\"\",\"7\",\"\",\"\",\"\",\"-2\",\"\",\"\",\"\",\"\",\"\","
    u"\"300\",\"180\",\"Форма\",\"\",\"\",\"\",\"\",\"\",\"1\",\"\",\"\"}\n}\n"
    u"{\"Browser\",\"1\",\"2\",\n{\"Multicolumn\",\"1\"}\n"
    u"{\"0\",\"browse\",\"1342177280\",\"0\",\"0\",\"300\",\"180\",\"1\"}\n}\n";

// The least configuration file of `objects` catalogs that exercises every per-object step.
std::vector<uint8_t> generate_md(size_t objects) {
  std::u16string catalogs;
  test::CompoundFileWriter writer;
  const std::vector<uint8_t> dialog = test::frame_archive_payload(bytes_of(kDialog));
  const std::vector<uint8_t> table = test::write_moxel(test::MoxelFileSpec{});
  for (size_t i = 0; i < objects; ++i) {
    const std::u16string id = number(1000 + 10 * i);
    catalogs += u"{\"" + id + u"\",\"Справочник" + number(i) +
                u"\",\"\",\"\",\"0\",\"5\",\"1\",\"1\",\"2\",\"50\",\"2\",\"1\",\"1\",\"0\",\"0\","
                u"\"0\",\"1\",\"1\",\n{\"Params\",\n{\"" +
                number(1001 + 10 * i) +
                u"\",\"Реквизит\",\"\",\"\",\"S\",\"20\",\"0\",\"0\",\"0\",\"0\",\"0\",\"1\",\"0\","
                u"\"1\",\"0\",\"0\",\"1\"},\n},\n{\"Form\",\n}},\n";
    const std::u16string storage = u"Subconto/Subconto_Number" + id + u"/WorkBook";
    writer.add_stream(storage + u"/Container.Contents",
                      bytes_of(u"{{\"Container.Contents\",{\"DialogEditor\",\"Dialog Stream\","
                               u"\"\",\"\"},{\"TextDocument\",\"MD Programm text\",\"\",\"\"},"
                               u"{\"Moxcel.Worksheet\",\"Page.1\",\"Moxel WorkPlace\",\"\"}}}"));
    writer.add_stream(storage + u"/Dialog Stream", dialog);
    writer.add_stream(storage + u"/MD Programm text",
                      test::deflate_stored(bytes_of(u"Процедура ПриОткрытии()\r\n"
                                                    u"КонецПроцедуры\r\n")));
    writer.add_stream(storage + u"/Page.1", table);
  }
  // Every configuration file lists its interfaces and rights profiles, here none.
  writer.add_stream(u"UserDef/Page.1/Container.Contents", bytes_of(u"{{\"Container.Contents\"}}"));
  writer.add_stream(u"UserDef/Page.2/Container.Contents", bytes_of(u"{{\"Container.Contents\"}}"));
  writer.add_stream(
      u"Metadata/Main MetaData Stream",
      test::frame_archive_payload(bytes_of(
          u"{{\"MainDataContDef\",\"7700\",\"10009\"},\n{\"SbCnts\",\n" + catalogs + u"}\n}\n")));
  return writer.write().bytes;
}

const compound_document::Document& document() {
  static const compound_document::Document parsed =
      compound_document::parse(generate_md(kObjects)).document;
  return parsed;
}

// Pins the calling thread, and so the threads it starts, to the first `cores` processors.
class Pin {
 public:
  explicit Pin(int cores) {
#ifdef __linux__
    sched_getaffinity(0, sizeof(saved_), &saved_);
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &set);
        ++taken;
      }
    }
    sched_setaffinity(0, sizeof(set), &set);
#else
    (void)cores;
#endif
  }
  ~Pin() {
#ifdef __linux__
    sched_setaffinity(0, sizeof(saved_), &saved_);
#endif
  }

 private:
#ifdef __linux__
  cpu_set_t saved_;
#endif
};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double export_seconds(int cores) {
  const Pin pin(cores);
  Materialization result;
  const auto start = std::chrono::steady_clock::now();
  configuration_materializer::materialize_md(result, document(), false, true, u"MD:bench", nullptr,
                                             true, nullptr);
  const double elapsed = seconds_since(start);
  if (result.candidate.files.size() < kObjects) std::abort();
  return elapsed;
}

void BM_ExportOnCores(benchmark::State& state) {
  const int cores = static_cast<int>(state.range(0));
  double baseline = 0;
  double measured = 0;
  for (auto _ : state) {
    state.PauseTiming();
    baseline += export_seconds(1);
    state.ResumeTiming();
    measured += export_seconds(cores);
  }
  state.counters["speedup"] = measured > 0 ? baseline / measured : 0;
  state.counters["objects"] = kObjects;
}
BENCHMARK(BM_ExportOnCores)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

struct ProjectionBase {
  ProjectionBase() {
    const fs::path root = fs::temp_directory_path() / "pelmora-md-projection-bench";
    fs::remove_all(root);
    base = root / "base";
    user_temp = root / "user-temp";
    fs::create_directories(base);
    fs::create_directories(user_temp);
    const std::vector<uint8_t> bytes = generate_md(kObjects);
    std::ofstream(base / "1Zu7.MD", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    setenv("TMPDIR", user_temp.c_str(), 1);
  }
  fs::path base;
  fs::path user_temp;
};

const ProjectionBase& projection_base() {
  static const ProjectionBase base;
  return base;
}

configuration_materializer::ProjectionResult open_projection() {
  configuration_materializer::ProjectionResult result;
  configuration_materializer::open_md_projection(result, projection_base().base.u16string(),
                                                 nullptr, false);
  if (!result.ok) std::abort();
  return result;
}

double parse_again_seconds() {
  std::ifstream file(projection_base().base / "1Zu7.MD", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  const auto start = std::chrono::steady_clock::now();
  const compound_document::ParseResult parsed = compound_document::parse(bytes);
  Materialization result;
  configuration_materializer::materialize_md(result, parsed.document, false, true, u"MD:bench",
                                             nullptr, false, nullptr);
  return seconds_since(start);
}

void BM_OpenProjection(benchmark::State& state) {
  const configuration_materializer::ProjectionResult first = open_projection();
  double cached = 0;
  double parse_again = 0;
  double first_open = 0;
  for (auto _ : state) {
    state.PauseTiming();
    parse_again += parse_again_seconds();
    fs::remove_all(first.projection_root);
    auto start = std::chrono::steady_clock::now();
    if (open_projection().status != u"ok") std::abort();
    first_open += seconds_since(start);
    start = std::chrono::steady_clock::now();
    state.ResumeTiming();
    if (open_projection().status != u"cache-hit") std::abort();
    state.PauseTiming();
    cached += seconds_since(start);
    state.ResumeTiming();
  }
  state.counters["parse_again_ratio"] = cached > 0 ? parse_again / cached : 0;
  state.counters["first_open_ratio"] = cached > 0 ? first_open / cached : 0;
  state.counters["objects"] = kObjects;
}
BENCHMARK(BM_OpenProjection)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
