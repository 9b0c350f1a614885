// Entering a base up to the working window, the stages that run without windows: choosing the
// source and preloading the model, the hand-over (metadata index, Src registration), the global
// module, the user's rights and interface, menus and panels, and the data session with its
// provider. Bases: the demo base and the demo base with 2,000 generated catalogs (the demo
// builder's --objects). Each iteration also loads the same source-tree model alone with the timer
// paused, so the counter "ratio" is the entry's time over the model load's time in the same run;
// the counters "<stage>_ms" give each stage's mean.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/user_registry.h"
#include "app/startup/configuration_source.h"
#include "app/startup/data_session_opening.h"
#include "app/startup/global_module_preparation.h"
#include "app/startup/session_lifecycle.h"
#include "app/startup/stages/menus_and_panels_stage.h"
#include "app/startup/stages/user_interface_layout_stage.h"
#include "metadata/src_loader/src_model_loader.h"
#include "platform/environment.h"
#include "tools/demo_base_builder/demo_base_writer.h"

using namespace pelmora77;
namespace fs = std::filesystem;

namespace {

fs::path repository() { return fs::path(PELMORA_SOURCE_ROOT); }

// The demo base with `objects` generated catalogs, written once per process.
const fs::path& base_with(uint32_t objects) {
  static std::map<uint32_t, fs::path> bases;
  auto found = bases.find(objects);
  if (found != bases.end()) return found->second;
  const fs::path folder =
      fs::temp_directory_path() / ("pelmora-entry-bench-" + std::to_string(objects));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy(repository() / "tools" / "demo_base" / "Src", folder / "Src",
           fs::copy_options::recursive);
  demo::DemoBuildOptions options;
  options.objects = objects;
  demo::write_demo_base(
      demo::read_demo_description(
          (repository() / "tools" / "demo_base" / "data" / "demo_base.txt").u16string()),
      folder.u16string(), options);
  return bases.emplace(objects, folder).first->second;
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double load_model_alone(const fs::path& base) {
  const auto start = Clock::now();
  source::SrcWorkspace workspace;
  if (!source::check_src_root(workspace, (base / "Src").u16string())) std::abort();
  application::ApplicationModel model;
  application::load_src_application_model(model, workspace, nullptr, {}, nullptr, nullptr);
  if (!model.indexable) std::abort();
  return since(start);
}

constexpr const char* kStages[] = {"preload",          "hand_over", "global_module",
                                   "rights_interface", "menus",     "data_session"};

// One entry of the storekeeper, stage by stage; false when a stage fails.
bool enter(const fs::path& base, double (&seconds)[6], std::string* failure) {
  State state(user_registry());
  state.current_base_path = base.u16string();
  state.user_logged_in = true;
  state.authorization_state = 3;
  state.login = u"Кладовщик";
  state.user_rights_name = u"Кладовщик";
  state.user_interface_name = u"Общий";
  std::u16string message;
  auto start = Clock::now();
  state.configuration_authority = choose_configuration_source(state.current_base_path, false);
  StartupPreloadResult preload =
      preload_configuration_source(state.current_base_path, state.configuration_authority);
  seconds[0] += since(start);
  start = Clock::now();
  if (!install_preloaded_model(state, std::move(preload), &message)) {
    *failure = "hand-over";
    return false;
  }
  seconds[1] += since(start);
  start = Clock::now();
  std::string text, error;
  if (!prepare_global_module(state, &text, &error)) {
    *failure = "global module: " + error;
    return false;
  }
  seconds[2] += since(start);
  start = Clock::now();
  if (!run_user_interface_layout_stage(state, &message)) {
    *failure = "rights and interface";
    return false;
  }
  seconds[3] += since(start);
  start = Clock::now();
  if (!run_menus_and_panels_stage(state, &message)) {
    *failure = "menus";
    return false;
  }
  seconds[4] += since(start);
  start = Clock::now();
  if (acquire_application_data_session(state, &message) == nullptr) {
    *failure = "data session";
    return false;
  }
  seconds[5] += since(start);
  release_session_runtime(state);
  return true;
}

void BM_EnterBase(benchmark::State& state) {
  platform::set_environment_variable(u"PELMORA77_SYNTAX_IR_COMPILER",
                                     fs::path(PELMORA_SYNTAX_IR_EXE).u16string());
  const auto objects = static_cast<uint32_t>(state.range(0));
  const fs::path& base = base_with(objects);
  double stages[6] = {};
  double baseline = 0;
  double measured = 0;
  std::string failure;
  for (auto _ : state) {
    state.PauseTiming();
    baseline += load_model_alone(base);
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!enter(base, stages, &failure)) {
      state.SkipWithError(failure.c_str());
      return;
    }
    measured += since(start);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ratio"] = baseline > 0 ? measured / baseline : 0;
  for (size_t i = 0; i < 6; ++i)
    state.counters[std::string(kStages[i]) + "_ms"] = stages[i] * 1000 / iterations;
  state.counters["model_alone_ms"] = baseline * 1000 / iterations;
  state.counters["generated_objects"] = objects;
}
BENCHMARK(BM_EnterBase)->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
