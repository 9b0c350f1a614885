// Loading a generated configuration of a few thousand objects from its metadata text, and name
// look-ups per second through the universe, each against a baseline in the same run: the parse
// against the bare brace-list tokenizer, the universe look-up against a plain hash-map look-up
// and against the linear model query.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "metadata/md/metadata_stream_reader.h"
#include "metadata/md/metadata_text.h"
#include "metadata/model/metadata_universe.h"

using namespace pelmora77;

namespace {

std::u16string number(size_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string quoted(const std::vector<std::u16string>& fields) {
  std::u16string line = u"{";
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? u",\"" : u"\"") + fields[i] + u"\"";
  return line;
}

// catalogs and documents with three attributes each, one journal listing the documents.
std::u16string generated_text(size_t catalogs, size_t documents) {
  std::u16string text = u"{{\"MainDataContDef\"},\n{\"SbCnts\",\n";
  for (size_t i = 0; i < catalogs; ++i) {
    const std::u16string id = number(1000 + i);
    text += quoted({id, u"Справочник" + id, u"", u"Синоним " + id, u"0", u"5", u"1", u"1", u"2",
                    u"50", u"2", u"2", u"1", u"0", u"0", u"0", u"1", u"1"}) +
            u",\n{\"Params\",\n";
    for (size_t a = 0; a < 3; ++a) {
      text += quoted({id + number(a), u"Реквизит" + number(a), u"", u"", u"S", u"10", u"0", u"0",
                      u"0", u"0", u"0"}) +
              u"},\n";
    }
    text += u"}},\n";
  }
  text += u"},\n{\"Documents\",\n";
  for (size_t i = 0; i < documents; ++i) {
    const std::u16string id = number(100000 + i);
    text += quoted({id, u"Документ" + id, u"", u"", u"10", u"0", u"2", u"2", u"9", u"0", u"0", u"0",
                    u"0", u"0", u"0"}) +
            u",{\"Refers\"},\"0\",\"0\",\"0\",\"0\",\"0\",\"1\",\n{\"Head Fields\",\n";
    for (size_t a = 0; a < 3; ++a) {
      text += quoted({id + number(a), u"Поле" + number(a), u"", u"", u"N", u"10", u"2", u"0", u"0",
                      u"0", u"0"}) +
              u"},\n";
    }
    text += u"}},\n";
  }
  text += u"},\n{\"Journalisters\",\n" +
          quoted({u"9", u"Общий", u"", u"", u"0", u"1", u"0", u"0", u"0"}) +
          u",{\"JournalFld\"}}\n}}\n";
  return text;
}

const application::MetadataStreamText& source() {
  static const application::MetadataStreamText text{u"bench", generated_text(2000, 2000), 0, false};
  return text;
}

const application::ApplicationModel& model() {
  static const application::ApplicationModel loaded =
      application::parse_main_metadata_stream(source());
  return loaded;
}

std::vector<std::u16string> lookup_names() {
  std::vector<std::u16string> names;
  for (size_t i = 0; i < 2000; i += 7) names.push_back(u"Справочник" + number(1000 + i));
  return names;
}

void BM_TokenizeOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(application::parse_metadata_root(source().text));
  state.SetBytesProcessed(state.iterations() * source().text.size() * 2);
}

void BM_ParseMainMetadataStream(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(application::parse_main_metadata_stream(source()));
  state.SetBytesProcessed(state.iterations() * source().text.size() * 2);
  state.counters["objects"] = static_cast<double>(model().objects.size());
}

void BM_BuildUniverse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(metadata::MetadataUniverse(&model()));
}

void BM_UniverseFindCatalog(benchmark::State& state) {
  const metadata::MetadataUniverse universe(&model());
  const std::vector<std::u16string> names = lookup_names();
  for (auto _ : state) {
    for (const std::u16string& name : names) benchmark::DoNotOptimize(universe.find_catalog(name));
  }
  state.SetItemsProcessed(state.iterations() * names.size());
}

void BM_BaselineUnorderedMap(benchmark::State& state) {
  std::unordered_map<std::u16string, const application::MetadataObject*> map;
  for (const application::MetadataObject& object : model().objects)
    map.emplace(object.name, &object);
  const std::vector<std::u16string> names = lookup_names();
  for (auto _ : state) {
    for (const std::u16string& name : names) benchmark::DoNotOptimize(map.find(name));
  }
  state.SetItemsProcessed(state.iterations() * names.size());
}

void BM_BaselineModelLinearQuery(benchmark::State& state) {
  const std::vector<std::u16string> names = lookup_names();
  for (auto _ : state) {
    for (const std::u16string& name : names) {
      benchmark::DoNotOptimize(model().find_object_by_name(u"catalog", name));
    }
  }
  state.SetItemsProcessed(state.iterations() * names.size());
}

}  // namespace

BENCHMARK(BM_TokenizeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMainMetadataStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildUniverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniverseFindCatalog);
BENCHMARK(BM_BaselineUnorderedMap);
BENCHMARK(BM_BaselineModelLinearQuery);
