// Module code over the demo base (tests/runtime/periodic/corpus/NAME.txt, whose procedure
// Выполнить reports through Сообщить and must give NAME.expected): the periodic object over the
// sale price of a goods element, read, walked, searched and written through the session's object
// runtime, and a constant written from module code; and the writes refused when the session
// names no user. The IR machine runs the same modules as far as it can.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/context_reference.h"
#include "data/constants/constant_value_source.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/object_runtime/object_runtime.h"
#include "language/ir/module_compiler.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/module/module_context.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::module {
namespace {

namespace fs = std::filesystem;
using test::wide;

std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

// The tenth goods element ("     A   "), which has a price in each month of the data.
RuntimeValue tenth_good() {
  value::V7Value good;
  good.kind = value::kind::catalog_reference;
  good.has_reference = true;
  good.reference = *make_context_reference(value::kind::catalog_reference, u"catalog", u"20",
                                           u"dbf-id:202020202041202020", {}, {});
  RuntimeValue out;
  EXPECT_TRUE(value::retain_v7_value(good, &out));
  return out;
}

std::shared_ptr<application::ApplicationModel> indexed_demo_model() {
  auto model =
      std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
  model->indexable = true;  // complete, as a loaded configuration is
  return model;
}

// A demo base of its own, its session and a module context of a user's session over it.
class DemoModules : public ::testing::Test {
 protected:
  DemoModules() : model_(indexed_demo_model()), universe_(model_.get()) {
    test::write_demo_base_into(dir_.path());
    data_session_ = data::open_data_session(wide(dir_.path()), model_, 1);
    provider_ = data_session_->create_provider(wide(dir_ / "settings"));
  }

  std::shared_ptr<RuntimeSessionState> session(bool with_user) {
    auto state = std::make_shared<RuntimeSessionState>();
    state->constants_source = std::make_shared<constant::DbfConstantValueSource>(wide(dir_.path()));
    if (with_user) {
      state->write_session = u"demo-session";
      state->write_principal = u"Администратор";
    }
    state->object_runtime = object_runtime::make_session_object_runtime(*data_session_, provider_);
    return state;
  }

  struct Run {
    std::string output;
    VariableMap variables;
    std::unique_ptr<ModuleContext> context;
    std::string finish(const std::string& code, int32_t line) {
      if (code != "ok") output += "ошибка: " + code + " строка " + std::to_string(line) + "\n";
      return output;
    }
  };

  std::unique_ptr<Run> context(bool with_user) {
    auto run = std::make_unique<Run>();
    run->variables["товар"] = tenth_good();
    ModuleContextSetup setup;
    setup.scope_key = "demo";
    setup.variable_map = &run->variables;
    setup.session_state = session(with_user);
    setup.model = model_;
    setup.universe = &universe_;
    setup.base_directory = dir_.path().string();
    setup.services.message_window = [out = &run->output](const MessageWindowRequest& request) {
      if (!request.clear) *out += request.text + "\n";
      return MessageWindowResult{};
    };
    run->context = std::make_unique<ModuleContext>(std::move(setup));
    return run;
  }

  std::string run_on_source_engine(const std::string& text, bool with_user = true) {
    std::unique_ptr<Run> run = context(with_user);
    const SourceModuleProgram program(text);
    const ExecutionOutcome outcome = program.run("Выполнить", nullptr, nullptr, run->context.get());
    return run->finish(outcome.code, outcome.line);
  }

  std::string run_on_ir_machine(const std::string& text) {
    std::string image;
    std::string error;
    if (!module_ir::compile_module_text(text, image, error)) return "compile: " + error;
    module_ir::ModuleProgram program;
    if (!program.load(text, image, "", &error)) return "load: " + error;
    std::unique_ptr<Run> run = context(true);
    const ExecutionOutcome outcome = program.run_procedure("Выполнить", {}, run->context.get());
    return run->finish(outcome.code, outcome.line);
  }

  static std::vector<fs::path> corpus() {
    std::vector<fs::path> modules;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(test::source_folder() / "runtime" / "periodic" / "corpus")) {
      if (entry.path().extension() == ".txt") modules.push_back(entry.path());
    }
    std::sort(modules.begin(), modules.end());
    return modules;
  }

  test::TempDir dir_;
  std::shared_ptr<application::ApplicationModel> model_;
  metadata::MetadataUniverse universe_;
  std::shared_ptr<data::DbfApplicationDataSession> data_session_;
  std::shared_ptr<data::DbfApplicationDataProvider> provider_;
};

TEST_F(DemoModules, EveryModuleGivesItsExpectedOutputOnTheSourceEngine) {
  for (const fs::path& path : corpus()) {
    fs::path expected = path;
    expected.replace_extension(".expected");
    const std::string actual_tmp = run_on_source_engine(read_text(path));
    std::fprintf(stderr, "ACTUAL<<%s>>\n", actual_tmp.c_str());
    EXPECT_EQ(actual_tmp, read_text(expected)) << path.filename().string();
  }
}

// Until the IR machine runs calls of known object members whose value is used, a module stops
// there; every line it gave before must match, and a module that runs through must match whole.
TEST_F(DemoModules, TheIrMachineGivesTheSameOutputUpToAKnownMemberCall) {
  const std::string pending = "module-ir-operation-unsupported;opcode=36;";
  for (const fs::path& path : corpus()) {
    fs::path expected_path = path;
    expected_path.replace_extension(".expected");
    const std::string expected = read_text(expected_path);
    const std::string actual = run_on_ir_machine(read_text(path));
    const size_t stop = actual.find("ошибка: " + pending);
    if (stop == std::string::npos) {
      EXPECT_EQ(actual, expected) << path.filename().string();
      continue;
    }
    EXPECT_EQ(actual.find('\n', stop), actual.size() - 1) << path.filename().string();
    EXPECT_EQ(expected.substr(0, stop), actual.substr(0, stop)) << path.filename().string();
  }
}

TEST_F(DemoModules, WithoutAUserModuleCodeWritesNothing) {
  const std::string output = run_on_source_engine(
      "Процедура Выполнить()\n"
      "  Цена = СоздатьОбъект(\"Периодический\");\n"
      "  Цена.ИспользоватьОбъект(\"ЦенаПродажи\", Товар);\n"
      "  Цена.ДатаЗнач = '01.04.2026';\n"
      "  Цена.Значение = 1;\n"
      "  Сообщить(Цена.Записать());\n"
      "  Сообщить(Цена.ЗначениеНаДату('10.04.2026'));\n"
      "  Константа.НазваниеОрганизации = \"Чужое\";\n"
      "КонецПроцедуры\n",
      false);
  EXPECT_EQ(output.rfind("0\n", 0), 0u) << output;  // Записать answered 0
  EXPECT_NE(output.find("ошибка: security-context-required"), std::string::npos) << output;
  constant::DbfConstantValueSource source(wide(dir_.path()));
  const application::ConstantDefinition* name = universe_.find_constant(u"НазваниеОрганизации");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(source.read_constant(*name, std::nullopt).text.find(u"Чужое"), std::u16string::npos);
}

}  // namespace
}  // namespace pelmora77::module
