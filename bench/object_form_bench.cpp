// Parsing a generated form of 500 controls (edits, labels and buttons of 43 fields each, on two
// layers, with ten fixed list columns), per control, against reading the same text from memory:
// a pass over every code unit and a copy of the whole text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <string>

#include "metadata/forms/object_form.h"

using namespace pelmora77;

namespace {

constexpr size_t control_count = 500;
constexpr size_t fixed_count = 10;

std::u16string number(size_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string record(const std::vector<std::u16string>& fields) {
  std::u16string line = u"{";
  for (size_t i = 0; i < fields.size(); ++i) line += (i ? u",\"" : u"\"") + fields[i] + u"\"";
  return line + u"}\n";
}

std::u16string control_record(size_t i) {
  static const std::u16string classes[] = {u"1DAVED", u"STATIC", u"BUTTON", u"1DAVED"};
  std::vector<std::u16string> fields(43);
  fields[0] = u"Поле" + number(i);
  fields[1] = classes[i % 4];
  fields[2] = u"1342242816";
  fields[3] = number(i % 40 * 10);
  fields[4] = number(i / 40 * 14);
  fields[5] = u"60";
  fields[6] = u"12";
  fields[7] = u"1";
  fields[11] = i % 4 == 2 ? u"Записать()" : u"";
  fields[12] = u"Реквизит" + number(i);
  fields[13] = number(1000 + i);
  fields[14] = i % 8 == 3 ? u"B" : u"S";
  fields[15] = u"10";
  fields[16] = u"0";
  fields[17] = i % 8 == 3 ? u"Контрагенты" : u"0";
  fields[19] = u"0";
  fields[24] = u"-11";
  fields[28] = u"400";
  fields[36] = u"34";
  fields[37] = i % 16 == 0 ? u"Arial" : u"";
  fields[40] = u"0";
  fields[41] = i % 2 ? u"Основной" : u"Дополнительный";
  fields[42] = u"{\"\"0\"\",\"\"0\"\"}";
  return record(fields);
}

std::u16string generated_form() {
  std::u16string text = u"{\"Frame\",\n";
  std::vector<std::u16string> frame(25, u"0");
  frame[14] = u"500";
  frame[15] = u"400";
  frame[16] = u"Документ";
  text += record(frame);
  text += record({u"Основной", u"1"}) + record({u"Дополнительный", u"1"}) + record({u"0"});
  text += u"}\n{\"Browser\",\"1\",\"0\",\n";
  std::vector<std::u16string> browse(42, u"0");
  browse[1] = u"browse";
  browse[5] = u"480";
  browse[6] = u"100";
  text += record(browse) + u"}\n{\"Fixed\",\n";
  for (size_t i = 0; i < fixed_count; ++i) {
    text += record({u"1", u"Колонка" + number(i), u"40", u"1DAVED", u"0", u"", u"",
                    u"Колонка" + number(i), number(2000 + i), u"S", u"10", u"0", u"0", u"", u"",
                    u"", u"", u"0", u""});
  }
  text += u"}\n{\"Controls\",\n";
  for (size_t i = 0; i < control_count; ++i) text += control_record(i);
  text += record({u"Cnt_Ver", u"10001"}) + u"}\n";
  return text;
}

const std::u16string& form_text() {
  static const std::u16string text = generated_form();
  return text;
}

void BM_ParseObjectForm(benchmark::State& state) {
  const std::u16string& text = form_text();
  size_t controls = 0;
  for (auto _ : state) {
    form::ObjectFormDescription form = form::parse_object_form(text, u"Документ", u"Форма", u"b");
    controls = form.controls.size();
    if (!form.valid) state.SkipWithError("the generated form does not parse");
    benchmark::DoNotOptimize(form);
  }
  state.SetItemsProcessed(state.iterations() * control_count);
  state.SetBytesProcessed(state.iterations() * text.size() * sizeof(char16_t));
  state.counters["controls"] = static_cast<double>(controls);
  state.counters["per_control"] =
      benchmark::Counter(static_cast<double>(state.iterations() * control_count),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Baselines over the same text: every code unit read once, and the whole text copied.
void BM_BaselineReadText(benchmark::State& state) {
  const std::u16string& text = form_text();
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::accumulate(text.begin(), text.end(), uint32_t{0}));
  }
  state.SetItemsProcessed(state.iterations() * control_count);
  state.SetBytesProcessed(state.iterations() * text.size() * sizeof(char16_t));
  state.counters["per_control"] =
      benchmark::Counter(static_cast<double>(state.iterations() * control_count),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BaselineCopyText(benchmark::State& state) {
  const std::u16string& text = form_text();
  for (auto _ : state) {
    std::u16string copy = text;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * control_count);
  state.SetBytesProcessed(state.iterations() * text.size() * sizeof(char16_t));
  state.counters["per_control"] =
      benchmark::Counter(static_cast<double>(state.iterations() * control_count),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ParseObjectForm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineReadText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineCopyText)->Unit(benchmark::kMicrosecond);
