// Runs every module of the collections corpus (tests/runtime/collections/corpus/NAME.txt) in a
// module context of its own session: its procedure Выполнить reports lines through Сообщить,
// followed by the failure when the run fails, and they must equal NAME.expected, on the source
// engine and on the IR machine alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "language/ir/module_compiler.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "runtime/module/module_context.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::module {
namespace {

namespace fs = std::filesystem;

std::string read_corpus_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

// A module context whose messages are collected and whose choice dialog picks row 2.
struct CorpusContext {
  CorpusContext() {
    ModuleContextSetup setup;
    setup.scope_key = "corpus";
    setup.services.message_window = [this](const MessageWindowRequest& request) {
      if (!request.clear) output += request.text + "\n";
      return MessageWindowResult{};
    };
    setup.services.selection_dialog = [](const SelectionDialogRequest& request) {
      SelectionDialogResult result;
      result.ok = true;
      result.text = "ok";
      result.status = request.rows.size() >= 2 ? 1 : 0;
      result.position = result.status == 1 ? 2 : 0;
      result.marks.assign(request.rows.size(), true);
      return result;
    };
    context = std::make_unique<ModuleContext>(std::move(setup));
  }
  std::string finish(const ExecutionOutcome& outcome) {
    if (outcome.code != "ok")
      output += "ошибка: " + outcome.code + " строка " + std::to_string(outcome.line) + "\n";
    return output;
  }
  std::string output;
  std::unique_ptr<ModuleContext> context;
};

std::string run_on_source_engine(const std::string& text) {
  CorpusContext run;
  const SourceModuleProgram program(text);
  return run.finish(program.run("Выполнить", nullptr, nullptr, run.context.get()));
}

std::string run_on_ir_machine(const std::string& text) {
  std::string image;
  std::string error;
  if (!module_ir::compile_module_text(text, image, error)) return "compile: " + error;
  module_ir::ModuleProgram program;
  if (!program.load(text, image, "", &error)) return "load: " + error;
  CorpusContext run;
  return run.finish(program.run_procedure("Выполнить", {}, run.context.get()));
}

std::vector<fs::path> corpus_modules() {
  std::vector<fs::path> modules;
  const fs::path folder = test::source_folder() / "runtime" / "collections" / "corpus";
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".txt") modules.push_back(entry.path());
  std::sort(modules.begin(), modules.end());
  return modules;
}

TEST(CollectionsCorpus, EveryModuleGivesItsExpectedOutputOnTheSourceEngine) {
  size_t modules = 0;
  for (const fs::path& path : corpus_modules()) {
    ++modules;
    fs::path expected = path;
    expected.replace_extension(".expected");
    EXPECT_EQ(run_on_source_engine(read_corpus_text(path)), read_corpus_text(expected))
        << path.filename().string();
  }
  EXPECT_GE(modules, 5u);
}

TEST(CollectionsCorpus, EveryModuleGivesItsExpectedOutputOnTheIrMachine) {
  for (const fs::path& path : corpus_modules()) {
    fs::path expected = path;
    expected.replace_extension(".expected");
    EXPECT_EQ(run_on_ir_machine(read_corpus_text(path)), read_corpus_text(expected))
        << path.filename().string();
  }
}

}  // namespace
}  // namespace pelmora77::module
