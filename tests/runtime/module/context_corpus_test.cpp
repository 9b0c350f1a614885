// Runs every module of the context corpus (tests/runtime/module/corpus/NAME.txt) in a module
// context over a small configuration (the enumeration ВидыОплаты, the catalog Товары, the periodic
// constant Ставка whose value changes on 01.03.2024): its procedure Выполнить reports lines
// through Сообщить, followed by the failure when the run fails, and they must equal
// NAME.expected. The IR machine runs the same modules as far as it can.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/constants/constant_value_source.h"
#include "language/ir/module_compiler.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/module/module_context.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::module {
namespace {

namespace fs = std::filesystem;

// The periodic constant Ставка: 18 before 01.03.2024, 20 from that day.
class RateSource : public constant::IConstantValueSource {
 public:
  constant::ConstantReadResult read_constant(const application::ConstantDefinition&,
                                             const std::optional<std::u16string>& date) override {
    constant::ConstantReadResult result;
    result.status = constant::ConstantReadStatus::text;
    result.text = date && *date < u"2024-03-01" ? u"18" : u"20";
    return result;
  }
  constant::ConstantReadResult read_periodic_attribute(
      const application::MetadataParameter&, const value::Reference&, std::u16string,
      const std::optional<value::Reference>&) override {
    return {};
  }
  constant::HistoryReadResult read_history(const metadata::MetadataUniverse&,
                                           const constant::HistoryRequest&) override {
    return {};
  }
  void refresh_snapshot() override {}
  uint64_t snapshot_generation() override { return 0; }
};

std::shared_ptr<application::ApplicationModel> corpus_model() {
  auto model = std::make_shared<application::ApplicationModel>();
  application::EnumerationDefinition payments;
  payments.id = u"ВидыОплаты";
  payments.name = u"ВидыОплаты";
  payments.presentation = u"Виды оплаты";
  for (const char16_t* name : {u"Наличные", u"Безнал"}) {
    application::EnumerationValue value;
    value.id = name;
    value.name = name;
    payments.values.push_back(value);
  }
  model->enumerations = {payments};
  application::MetadataObject goods;
  goods.kind = u"catalog";
  goods.id = u"Товары";
  goods.name = u"Товары";
  model->objects = {goods};
  application::ConstantDefinition rate;
  rate.id = u"81";
  rate.name = u"Ставка";
  rate.type_code = u"N";
  rate.length = 5;
  rate.periodic = true;
  model->constants = {rate};
  model->constants_loaded = true;
  model->indexable = true;
  return model;
}

struct ContextCorpusRun {
  ContextCorpusRun() : model(corpus_model()), universe(model.get()) {
    auto session = std::make_shared<RuntimeSessionState>();
    session->constants_source = std::make_shared<RateSource>();
    ModuleContextSetup setup;
    setup.scope_key = "corpus";
    setup.session_state = session;
    setup.model = model;
    setup.universe = &universe;
    setup.services.message_window = [this](const MessageWindowRequest& request) {
      if (!request.clear) output += request.text + "\n";
      return MessageWindowResult{};
    };
    context = std::make_unique<ModuleContext>(std::move(setup));
  }
  std::string finish(const ExecutionOutcome& outcome) {
    if (outcome.code != "ok")
      output += "ошибка: " + outcome.code + " строка " + std::to_string(outcome.line) + "\n";
    return output;
  }
  std::shared_ptr<application::ApplicationModel> model;
  metadata::MetadataUniverse universe;
  std::string output;
  std::unique_ptr<ModuleContext> context;
};

std::string read_module_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

std::vector<fs::path> context_corpus_modules() {
  std::vector<fs::path> modules;
  const fs::path folder = test::source_folder() / "runtime" / "module" / "corpus";
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".txt") modules.push_back(entry.path());
  std::sort(modules.begin(), modules.end());
  return modules;
}

std::string expected_of(const fs::path& module) {
  fs::path expected = module;
  expected.replace_extension(".expected");
  return read_module_text(expected);
}

TEST(ContextCorpus, EveryModuleGivesItsExpectedOutputOnTheSourceEngine) {
  size_t modules = 0;
  for (const fs::path& path : context_corpus_modules()) {
    ++modules;
    ContextCorpusRun run;
    const SourceModuleProgram program(read_module_text(path));
    EXPECT_EQ(run.finish(program.run("Выполнить", nullptr, nullptr, run.context.get())),
              expected_of(path))
        << path.filename().string();
  }
  EXPECT_GE(modules, 3u);
}

// Until the IR machine runs calls of known object members whose value is used, and links the
// enumeration values a module names, a module stops there; every line it gave before must
// match, and a module that runs through must match whole.
TEST(ContextCorpus, TheIrMachineGivesTheSameOutputUpToAPendingOperation) {
  const std::string pending_codes[] = {"module-ir-operation-unsupported;opcode=36;",
                                       "enumeration-static-value-unlinked;"};
  for (const fs::path& path : context_corpus_modules()) {
    const std::string text = read_module_text(path);
    const std::string expected = expected_of(path);
    std::string image;
    std::string error;
    ASSERT_TRUE(module_ir::compile_module_text(text, image, error)) << error;
    module_ir::ModuleProgram program;
    ASSERT_TRUE(program.load(text, image, "", &error)) << error;
    ContextCorpusRun run;
    const std::string actual =
        run.finish(program.run_procedure("Выполнить", {}, run.context.get()));
    size_t stop = std::string::npos;
    for (const std::string& pending : pending_codes)
      stop = std::min(stop, actual.find("ошибка: " + pending));
    if (stop == std::string::npos) {
      EXPECT_EQ(actual, expected) << path.filename().string();
      continue;
    }
    EXPECT_EQ(actual.find('\n', stop), actual.size() - 1) << path.filename().string();
    EXPECT_EQ(expected.substr(0, stop), actual.substr(0, stop)) << path.filename().string();
  }
}

}  // namespace
}  // namespace pelmora77::module
