// Runs every module of the global-module corpus (tests/runtime/module/global_corpus/NAME.txt) as
// a form's module of a session whose global module is global.txt: its procedure Выполнить calls
// the global module's exported methods and members of objects the contexts hold, reports lines
// through Сообщить, then the failure's code when the run fails; the lines must equal NAME.expected
// on the source engine (both modules interpreted) and on the IR machine (both modules compiled).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "language/ir/module_compiler.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "runtime/module/global_module.h"
#include "runtime/module/module_context.h"
#include "runtime/module/thread_markers.h"
#include "runtime/system/runtime_session_state.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::module {
namespace {

namespace fs = std::filesystem;

fs::path corpus_folder() { return test::source_folder() / "runtime" / "module" / "global_corpus"; }

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

std::shared_ptr<module_ir::ModuleProgram> compile(const std::string& text, std::string& error) {
  std::string image;
  auto program = std::make_shared<module_ir::ModuleProgram>();
  if (!module_ir::compile_module_text(text, image, error) ||
      !program->load(text, image, "", &error))
    return nullptr;
  return program;
}

// A session with its global module started; the form's context collects the messages.
struct CorpusSession {
  explicit CorpusSession(bool compiled) {
    const std::string global_text = read_text(corpus_folder() / "global.txt");
    ModuleContextSetup global_setup;
    global_setup.scope_key = "global";
    global_setup.session_state = session;
    global_context = std::make_unique<ModuleContext>(std::move(global_setup));
    start = start_global_module(*global_context, session, global_text).code;
    if (compiled) {
      std::string error;
      session->global_program = compile(global_text, error);
      if (!session->global_program) start = "compile: " + error;
    }
    ModuleContextSetup setup;
    setup.scope_key = "form";
    setup.session_state = session;
    setup.variable_map = &form_variables;
    setup.services.message_window = [this](const MessageWindowRequest& request) {
      if (!request.clear) output += request.text + "\n";
      return MessageWindowResult{};
    };
    form = std::make_unique<ModuleContext>(std::move(setup));
  }
  std::string finish(const ExecutionOutcome& outcome) {
    // Without its line: the source engine numbers statements, the IR machine text lines.
    if (outcome.code != "ok") output += "ошибка: " + outcome.code + "\n";
    return output;
  }

  std::shared_ptr<RuntimeSessionState> session = std::make_shared<RuntimeSessionState>();
  std::unique_ptr<ModuleContext> global_context;
  VariableMap form_variables;
  std::unique_ptr<ModuleContext> form;
  std::string start;
  std::string output;
};

std::string run_on_source_engine(const std::string& text) {
  ThreadMarkerScope<int32_t> mode(module_executor_mode(), executor_mode::source);
  CorpusSession run(false);
  if (run.start != "ok") return "start: " + run.start;
  const SourceModuleProgram program(text);
  return run.finish(program.run("Выполнить", nullptr, nullptr, run.form.get()));
}

std::string run_on_ir_machine(const std::string& text) {
  CorpusSession run(true);
  if (run.start != "ok") return "start: " + run.start;
  if (!run.session->global_program->runs_on_machine("Удвоить")) return "global: not on the machine";
  std::string error;
  const auto program = compile(text, error);
  if (!program) return "compile: " + error;
  if (!program->runs_on_machine("Выполнить")) return "form: not on the machine";
  return run.finish(program->run_procedure("Выполнить", {}, run.form.get()));
}

TEST(GlobalModuleCorpus, BothEnginesGiveEveryModulesExpectedOutput) {
  size_t modules = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus_folder())) {
    const fs::path& path = entry.path();
    if (path.extension() != ".txt" || path.filename() == "global.txt") continue;
    ++modules;
    fs::path expected_path = path;
    expected_path.replace_extension(".expected");
    const std::string expected = read_text(expected_path);
    const std::string text = read_text(path);
    EXPECT_EQ(run_on_source_engine(text), expected) << path.filename().string();
    EXPECT_EQ(run_on_ir_machine(text), expected) << path.filename().string();
  }
  EXPECT_GE(modules, 2u);
}

}  // namespace
}  // namespace pelmora77::module
