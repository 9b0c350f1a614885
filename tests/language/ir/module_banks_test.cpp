// The banks of the IR machine: registered calls are tried before the call by name and linked once
// per bank, failures included; one program run under two contexts keeps a bank for each; the
// banks of a nested run go with it; by-reference arguments of member calls come back to the
// caller's variables as on the source engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/ir/module_compiler.h"
#include "language/ir/module_machine.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"

namespace pelmora77::module_ir {
namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

RuntimeResponse handled_with(RuntimeValue value) {
  RuntimeResponse response;
  response.handled = response.ok = true;
  response.code = "ok";
  response.value = std::move(value);
  return response;
}

std::shared_ptr<ModuleProgram> banked_program(const std::string& text) {
  std::string image;
  std::string error;
  auto program = std::make_shared<ModuleProgram>();
  if (!compile_module_text(text, image, error) || !program->load(text, image, "", &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return program;
}

// СтрДлина through a link of its own (when it links) or by name; every step goes to `log`.
class LinkingContext : public module::IRuntimeContext {
 public:
  enum class Link { handles, declines, none };

  class Linked : public module::LinkedRuntimeCall {
   public:
    explicit Linked(LinkingContext& owner) : owner_(owner) {}
    bool bound_value(RuntimeValue&) const override { return false; }
    RuntimeResponse call(const void*, const RuntimeRequest&) const override { return {}; }
    RuntimeResponse call_direct(const void* identity,
                                const module::DirectCallView& view) const override {
      owner_.log.push_back("direct");
      if (identity != &owner_ || owner_.link_ != Link::handles || view.argument_count != 1)
        return {};
      return handled_with(RuntimeValue::from_integer(
          static_cast<int64_t>(view.arguments[0].text().size() / 2)));  // two bytes a letter
    }

   private:
    LinkingContext& owner_;
  };

  explicit LinkingContext(Link link) : link_(link) {}

  std::shared_ptr<const module::LinkedRuntimeCall> link_registered_call(
      const module::RegisteredCallDescriptor& descriptor) override {
    log.push_back("link:" + descriptor.russian_name);
    if (link_ == Link::none) return nullptr;
    return std::make_shared<Linked>(*this);
  }
  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    response = RuntimeResponse();
    log.push_back("call:" + request.name);
    if (request.name == "СтрДлина" && request.arguments.size() == 1) {
      response = handled_with(
          RuntimeValue::from_integer(static_cast<int64_t>(request.arguments[0].text().size() / 2)));
    } else if (request.name == "Вложить" && nested_program != nullptr && inner != nullptr) {
      const module::ExecutionOutcome outcome =
          nested_program->run_procedure("Длина", {RuntimeValue::from_text("уф")}, inner);
      banks_seen.push_back(current_machine()->banks.size());
      response = handled_with(outcome.value);
    }
  }

  std::vector<std::string> log;
  std::shared_ptr<ModuleProgram> nested_program;
  module::IRuntimeContext* inner = nullptr;
  std::vector<size_t> banks_seen;

 private:
  Link link_;
};

constexpr const char* kLengths =
    "Функция Длина(С) Экспорт\n"
    "\tВозврат СтрДлина(С);\n"
    "КонецФункции\n"
    "Функция Прогон()\n"
    "\tИтог = 0;\n"
    "\tДля Н = 1 По 3 Цикл\n"
    "\t\tИтог = Итог + Длина(\"абв\");\n"
    "\tКонецЦикла;\n"
    "\tВозврат Итог;\n"
    "КонецФункции\n";

TEST(ModuleBanks, RegisteredCallsComeBeforeTheCallByNameAndLinkOncePerBank) {
  struct Case {
    const char* name;
    LinkingContext::Link link;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"a link that handles the call",
       LinkingContext::Link::handles,
       {"link:СтрДлина", "direct", "direct", "direct"}},
      {"a link that declines goes by name",
       LinkingContext::Link::declines,
       {"link:СтрДлина", "direct", "call:СтрДлина", "direct", "call:СтрДлина", "direct",
        "call:СтрДлина"}},
      {"a context that links nothing is asked once",
       LinkingContext::Link::none,
       {"link:СтрДлина", "call:СтрДлина", "call:СтрДлина", "call:СтрДлина"}},
  };
  for (const Case& c : cases) {
    const auto program = banked_program(kLengths);
    ASSERT_NE(program, nullptr);
    LinkingContext context(c.link);
    const module::ExecutionOutcome outcome = program->run_procedure("Прогон", {}, &context);
    ASSERT_EQ(outcome.code, "ok") << c.name;
    EXPECT_EQ(outcome.value.integer(), 9) << c.name;
    EXPECT_EQ(context.log, c.log) << c.name;
  }
}

TEST(ModuleBanks, OneProgramUnderTwoContextsKeepsABankForEachAndANestedRunDropsItsOwn) {
  const auto program = banked_program(std::string(kLengths) +
                                      "Функция Снаружи()\n"
                                      "\tВозврат Вложить(1) + Вложить(2) + Длина(\"абв\");\n"
                                      "КонецФункции\n");
  ASSERT_NE(program, nullptr);
  LinkingContext outer(LinkingContext::Link::handles);
  LinkingContext inner(LinkingContext::Link::handles);
  outer.nested_program = program;
  outer.inner = &inner;
  const module::ExecutionOutcome outcome = program->run_procedure("Снаружи", {}, &outer);
  ASSERT_EQ(outcome.code, "ok");
  EXPECT_EQ(outcome.value.integer(), 2 + 2 + 3);
  // The outer bank links once; each nested run makes its own bank and drops it when it ends.
  EXPECT_EQ(outer.log,
            (std::vector<std::string>{"call:Вложить", "call:Вложить", "link:СтрДлина", "direct"}));
  EXPECT_EQ(inner.log,
            (std::vector<std::string>{"link:СтрДлина", "direct", "link:СтрДлина", "direct"}));
  EXPECT_EQ(outer.banks_seen, (std::vector<size_t>{0, 0}));
}

// An object "Счетчик" whose member Удвоить doubles its argument and writes it back.
class WritingContext : public module::IRuntimeContext {
 public:
  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    response = RuntimeResponse();
    if (request.kind == module::request_kind::create_object) {
      response = handled_with(RuntimeValue::from_text_with_context("counter", "c1"));
    } else if (request.kind == module::request_kind::global_name && request.name == "Сообщить") {
      output.push_back(request.arguments.empty() ? std::string()
                                                 : std::to_string(request.arguments[0].integer()));
      response = handled_with(RuntimeValue());
    } else if (request.kind == module::request_kind::object_member && request.name == "counter" &&
               request.member == "Удвоить" && request.arguments.size() == 1) {
      const int64_t doubled = request.arguments[0].integer() * 2;
      response = handled_with(RuntimeValue::from_integer(doubled));
      response.out_arguments.emplace_back(RuntimeValue::from_integer(doubled));
    }
  }
  std::vector<std::string> output;
};

TEST(ModuleBanks, MemberCallsWriteByReferenceArgumentsBackAsTheSourceEngineDoes) {
  struct Case {
    const char* name;
    const char* statements;
  };
  const Case cases[] = {
      {"a local", "Л = 3; О.Удвоить(Л); Сообщить(Л);"},
      {"a local in an expression", "Л = 3; Сообщить(О.Удвоить(Л) + Л);"},
      {"a module variable", "Модульная = 4; О.Удвоить(Модульная); Сообщить(Модульная);"},
      {"a parameter", "Принять(5);"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("Перем Модульная;\n") +
                             "Процедура Принять(П)\n\tО = СоздатьОбъект(\"Счетчик\");\n"
                             "\tО.Удвоить(П);\n\tСообщить(П);\nКонецПроцедуры\n"
                             "Процедура Выполнить()\n\tО = СоздатьОбъект(\"Счетчик\");\n\t" +
                             c.statements + "\nКонецПроцедуры\n";
    WritingContext source_context;
    const module::SourceModuleProgram source(text);
    const module::ExecutionOutcome expected =
        source.run("Выполнить", nullptr, nullptr, &source_context);
    const auto program = banked_program(text);
    ASSERT_NE(program, nullptr) << c.name;
    WritingContext machine_context;
    const module::ExecutionOutcome outcome =
        program->run_procedure("Выполнить", {}, &machine_context);
    EXPECT_EQ(outcome.code, expected.code) << c.name;
    EXPECT_EQ(machine_context.output, source_context.output) << c.name;
    EXPECT_FALSE(machine_context.output.empty()) << c.name;
  }
}

}  // namespace
}  // namespace pelmora77::module_ir
