// Runs every module of the corpus (tests/language/corpus/NAME.txt): its procedure Выполнить runs
// with the test runtime context, and the lines it reports, followed by the failure when the run
// fails, must equal NAME.expected. The IR engine runs the same corpus and must give the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "language/source/source_module_program.h"
#include "tests/support/test_helpers.h"
#include "tests/support/test_runtime_context.h"

namespace pelmora77::module {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

std::string run_corpus_module(const std::string& text) {
  test::TestRuntimeContext context;
  const SourceModuleProgram program(text);
  const ExecutionOutcome outcome = program.run("Выполнить", nullptr, nullptr, &context);
  std::string out;
  for (const std::string& line : context.output) out += line + "\n";
  if (outcome.code != "ok")
    out += "ошибка: " + outcome.code + " строка " + std::to_string(outcome.line) + "\n";
  return out;
}

TEST(Corpus, EveryModuleGivesItsExpectedOutput) {
  const fs::path folder = test::source_folder() / "language" / "corpus";
  size_t modules = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    ++modules;
    fs::path expected = entry.path();
    expected.replace_extension(".expected");
    EXPECT_EQ(run_corpus_module(read_text(entry.path())), read_text(expected))
        << entry.path().filename().string();
  }
  EXPECT_GE(modules, 30u);
}

}  // namespace
}  // namespace pelmora77::module
