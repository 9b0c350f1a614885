// Loading a generated source tree of 1,000 objects (500 catalogs, 500 documents with five
// attributes each, one journal) on 1, 2 and 4 workers. Each iteration also loads the tree on
// one worker with the timer paused, so the counter "speedup" is the ratio of the one-worker time
// to the measured one within the same run (the target on four cores: at least 2.5 with 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "metadata/compound/cp1251_encoder.h"
#include "metadata/src_loader/src_model_loader.h"

using namespace pelmora77;
namespace fs = std::filesystem;

namespace {

std::u16string number(size_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

void write_text(const fs::path& path, const std::u16string& text) {
  fs::create_directories(path.parent_path());
  std::u16string crlf;
  for (char16_t c : text) {
    if (c == u'\n') crlf.push_back(u'\r');
    crlf.push_back(c);
  }
  std::ofstream(path, std::ios::binary) << text::encode_cp1251(crlf);
}

std::u16string attribute_block(size_t index, bool document) {
  const std::u16string name = (document ? u"Поле" : u"Реквизит") + number(index);
  return u"\t\t" + name + u":\n\t\t{\n\t\t\tСиноним: " + name +
         u"\n\t\t\tТип: Число\n\t\t\tДлина: 12\n\t\t\tТочность: 2\n\t\t\tОтбор: Да\n"
         u"\t\t\tКомментарий: Сгенерированный реквизит\n\t\t}\n";
}

// The tree of `objects` objects (half catalogs, half documents) in a fresh folder.
fs::path generate_tree(size_t objects) {
  const fs::path root =
      fs::temp_directory_path() / ("pelmora-src-bench-" + std::to_string(objects)) / "Src";
  fs::remove_all(root.parent_path());
  fs::create_directories(root / u"Интерфейсы");
  fs::create_directories(root / u"Права");
  std::u16string index;
  size_t id = 1;
  for (size_t i = 0; i < objects; ++i) {
    const bool document = i % 2 == 1;
    const std::u16string name = (document ? u"Документ" : u"Справочник") + number(i);
    const std::u16string identity = (document ? u"Документ." : u"Справочник.") + name;
    index += number(id++) + u" " + identity + u"\n";
    std::u16string structure = identity + u":\n{\n\tСиноним: " + name + u"\n";
    structure += document
                     ? u"\tЖурнал документов: Общий\n\tДлина номера: 10\n\tАтрибуты шапки:\n\t{\n"
                     : u"\tДлина кода: 8\n\tКоличество уровней: 2\n\tАтрибуты:\n\t{\n";
    for (size_t a = 0; a < 5; ++a) {
      index += number(id++) + u" " + identity + u"." + (document ? u"Поле" : u"Реквизит") +
               number(a) + u"\n";
      structure += attribute_block(a, document);
    }
    structure += u"\t}\n}\n";
    write_text(root / (document ? u"Документы" : u"Справочники") / name / u"Структура.mdp",
               structure);
  }
  index += number(id++) + u" Журнал.Общий\n";
  write_text(root / u"ЖурналыДокументов" / u"Общий" / u"Структура.mdp",
             u"Журнал.Общий:\n{\n\tСиноним: Общий\n}\n");
  write_text(root / u"ОписаниеКонфигурации.mdp", u"Способ округления: Округлять 1.5 до 2\n");
  write_text(root / u"ОбъектыМетаданных.txt", index);
  return root;
}

const fs::path& tree() {
  static const fs::path root = generate_tree(1000);
  return root;
}

double load_seconds(source::SrcWorkspace& workspace, uint32_t workers,
                    application::SrcLoadTimings* timings = nullptr) {
  application::ApplicationModel model;
  application::SrcLoadOptions options;
  options.worker_count = workers;
  const auto start = std::chrono::steady_clock::now();
  application::load_src_application_model(model, workspace, nullptr, options, timings, nullptr);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!model.indexable) std::abort();
  return elapsed.count();
}

void BM_LoadSrcTree(benchmark::State& state) {
  const auto workers = static_cast<uint32_t>(state.range(0));
  source::SrcWorkspace workspace;
  const std::u16string root = tree().u16string();
  if (!source::check_src_root(workspace, root)) {
    state.SkipWithError("the generated tree does not open");
    return;
  }
  double baseline = 0;
  double measured = 0;
  application::SrcLoadTimings timings;
  double structures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    baseline += load_seconds(workspace, 1);
    state.ResumeTiming();
    measured += load_seconds(workspace, workers, &timings);
    structures += static_cast<double>(timings.structures_us) / 1e6;
  }
  state.counters["speedup"] = measured > 0 ? baseline / measured : 0;
  // The share of the load that the structure phase (the parallel part) takes.
  state.counters["structure_share"] = measured > 0 ? structures / measured : 0;
  state.counters["objects"] = 1000;
}
BENCHMARK(BM_LoadSrcTree)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
