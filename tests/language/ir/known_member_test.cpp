// Known members of a value table on the IR machine, against a fake context that keeps banks as
// told: no banks, a plain bank with or without attached entries, a strict bank; the members are
// answered from the bank's entries once attached, else by the member call the source engine
// makes, and every refusal names why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/ir/bound_records.h"
#include "language/ir/direct_value_members.h"
#include "language/ir/module_compiler.h"
#include "language/ir/module_machine.h"
#include "language/ir/module_program.h"
#include "language/ir/posting_bound.h"
#include "language/source/source_module_program.h"

namespace pelmora77::module_ir {
namespace {

using module::RuntimeRequest;
using module::RuntimeResponse;
using module::RuntimeValue;

constexpr const char* kKnownMemberModule =
    "Процедура Выполнить()\n"
    "\tТ = СоздатьОбъект(\"ТаблицаЗначений\");\n"
    "\tДля Н = 1 По 2 Цикл\n"
    "\t\tСообщить(Т.Колонка);\n"
    "\t\tСообщить(Т.ПолучитьЗначение(3, \"Кол\"));\n"
    "\t\tСообщить(Т.Итог(\"Кол\"));\n"
    "\tКонецЦикла;\n"
    "КонецПроцедуры\n";

enum class Banks { none, plain, plain_attached, strict, strict_owned };

// Value tables answer every member: a column read 7, ПолучитьЗначение ten times its row, Итог 100.
class TableContext : public module::IRuntimeContext {
 public:
  explicit TableContext(Banks banks) : banks_(banks) {}

  void call(RuntimeResponse& response, const RuntimeRequest& request) override {
    response = RuntimeResponse();
    if (request.kind == module::request_kind::create_object) {
      response.handled = response.ok = true;
      response.code = "ok";
      response.value = RuntimeValue::from_text_with_context("value_table", "t1");
      return;
    }
    if (request.kind == module::request_kind::global_name && request.name == "Сообщить") {
      output.push_back(request.arguments.empty() ? std::string() : describe(request.arguments[0]));
      response.handled = response.ok = true;
      response.code = "ok";
      return;
    }
    if (request.kind != module::request_kind::object_member || request.name != "value_table")
      return;
    std::string seen = request.member;
    for (const RuntimeValue& argument : request.arguments) seen += "," + describe(argument);
    members.push_back(seen);
    response.handled = response.ok = true;
    response.code = "ok";
    if (request.member == "ПолучитьЗначение" && !request.arguments.empty())
      response.value = RuntimeValue::from_integer(request.arguments[0].integer() * 10);
    else if (request.member == "Итог")
      response.value = RuntimeValue::from_integer(100);
    else
      response.value = RuntimeValue::from_integer(7);
  }
  bool holds_object(const RuntimeValue& value) override {
    return banks_ == Banks::strict_owned && value.context() == "value_table";
  }
  bool bind_object_epoch(PostingBoundState& state, std::string& error) override {
    error.clear();
    if (banks_ == Banks::none) return false;
    auto bank = std::make_shared<module::BoundEpoch>();
    bank->owner = this;
    bank->epoch = bank->created = module::next_bound_epoch_number();
    bank->active = true;
    bank->sealed = true;
    bank->strict = banks_ == Banks::strict || banks_ == Banks::strict_owned;
    state.bank = bank;
    state.owns_bank = true;
    epochs.push_back(bank);
    return true;
  }
  bool resolve_known_member(const std::vector<KnownMemberPlan>& plans, const BoundValue& receiver,
                            PostingBoundState& state, ValueOrigin& origin,
                            std::string& error) override {
    ++attaches;
    if (banks_ != Banks::plain_attached) {
      error = attach_refusal;
      return false;
    }
    if (state.slots.empty()) {
      PostingBoundSlot slot;
      slot.owner_class = 2;
      slot.owner_kind = 4;
      slot.generation = 1;
      slot.object = receiver.value;
      state.slots.push_back(slot);
    }
    for (const KnownMemberPlan& plan : plans) {
      PostingBoundEntry entry;
      entry.epoch = state.bank->epoch;
      entry.owner_kind = 4;
      entry.generation = 1;
      entry.kind = entry_kind::prepared_value;
      entry.prepared = RuntimeValue::from_integer(42);
      state.slots[0].entries[plan.index] = entry;
    }
    origin.epoch = state.bank->epoch;
    origin.slot = 0;
    origin.generation = 1;
    origin.owner_kind = 4;
    origin.owner_class = 2;
    return true;
  }

  static std::string describe(const RuntimeValue& value) {
    if (value.kind() == module::runtime_kind::integer) return std::to_string(value.integer());
    return std::string(value.text());
  }

  std::vector<std::string> output;
  std::vector<std::string> members;
  std::vector<std::shared_ptr<module::BoundEpoch>> epochs;
  int attaches = 0;
  std::string attach_refusal;

 private:
  Banks banks_;
};

std::shared_ptr<ModuleProgram> known_member_program(const std::string& text) {
  std::string image;
  std::string error;
  auto program = std::make_shared<ModuleProgram>();
  if (!compile_module_text(text, image, error) || !program->load(text, image, "", &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  return program;
}

TEST(KnownMembers, TheModulePlansItsValueTableMembers) {
  const auto program = known_member_program(kKnownMemberModule);
  ASSERT_NE(program, nullptr);
  const std::vector<KnownMemberPlan>& plans = program->module->known_member_plans;
  ASSERT_EQ(plans.size(), 3u);
  EXPECT_EQ(plans[0].plan_kind, 2);
  EXPECT_EQ(plans[1].plan_kind, 3);
  EXPECT_EQ(plans[2].plan_kind, 6);
  EXPECT_TRUE(program->runs_on_machine("Выполнить"));
}

TEST(KnownMembers, EachKindOfBankAnswersAsItShould) {
  struct Case {
    const char* name;
    Banks banks;
    std::string code;  // prefix of the outcome's code
    std::vector<std::string> output;
    std::vector<std::string> members;
    int attaches;
  };
  const std::vector<std::string> called = {"7", "30", "100", "7", "30", "100"};
  const std::vector<std::string> calls = {"Колонка", "ПолучитьЗначение,3,Кол", "Итог,Кол",
                                          "Колонка", "ПолучитьЗначение,3,Кол", "Итог,Кол"};
  const Case cases[] = {
      {"a context without banks", Banks::none, "posting-bound-bank-unavailable", {}, {}, 0},
      {"a plain bank calls the members", Banks::plain, "ok", called, calls, 6},
      {"attached members come from the entries, attached once each",
       Banks::plain_attached,
       "ok",
       {"42", "42", "42", "42", "42", "42"},
       {},
       3},
      {"a strict bank refuses a receiver it cannot bind",
       Banks::strict,
       "posting-bound-epoch-mismatch;source=bank;reason=missing-receiver;epoch=",
       {},
       {},
       1},
      {"a strict bank calls members of an object the context holds", Banks::strict_owned, "ok",
       called, calls, 6},
  };
  for (const Case& c : cases) {
    const auto program = known_member_program(kKnownMemberModule);
    ASSERT_NE(program, nullptr);
    TableContext context(c.banks);
    const module::ExecutionOutcome outcome = program->run_procedure("Выполнить", {}, &context);
    EXPECT_EQ(outcome.code.substr(0, c.code.size()), c.code) << c.name << ": " << outcome.code;
    EXPECT_EQ(context.output, c.output) << c.name;
    EXPECT_EQ(context.members, c.members) << c.name;
    EXPECT_EQ(context.attaches, c.attaches) << c.name;
    // The bank dies with the run's machine, and its epoch with it.
    for (const auto& epoch : context.epochs) EXPECT_FALSE(epoch->active) << c.name;
  }
}

TEST(KnownMembers, APlainBankGivesTheSourceEnginesAnswers) {
  TableContext source_context(Banks::plain);
  const module::SourceModuleProgram source(kKnownMemberModule);
  ASSERT_EQ(source.run("Выполнить", nullptr, nullptr, &source_context).code, "ok");
  const auto program = known_member_program(kKnownMemberModule);
  ASSERT_NE(program, nullptr);
  TableContext machine_context(Banks::plain);
  ASSERT_EQ(program->run_procedure("Выполнить", {}, &machine_context).code, "ok");
  EXPECT_EQ(machine_context.output, source_context.output);
  EXPECT_EQ(machine_context.members, source_context.members);
}

TEST(KnownMembers, AFailedAttachAddsItsTextToTheRefusal) {
  const auto program = known_member_program(kKnownMemberModule);
  ASSERT_NE(program, nullptr);
  TableContext context(Banks::strict);
  context.attach_refusal = "posting-invocation-receiver-unavailable";
  const module::ExecutionOutcome outcome = program->run_procedure("Выполнить", {}, &context);
  EXPECT_NE(outcome.code.find(";attach=posting-invocation-receiver-unavailable"), std::string::npos)
      << outcome.code;
}

TEST(KnownMembers, AStrictBankRefusesMembersThatWereNotPrepared) {
  struct Case {
    const char* name;
    const char* statement;
    Banks banks;
    std::string code;  // prefix
  };
  const Case cases[] = {
      {"a linked member its context did not link", "Т.КоличествоСтрок();", Banks::strict,
       "module-ir-registered-call-unlinked;owner=4;handler=3;context=value_table;"
       "member=КоличествоСтрок"},
      {"a late-bound member of a proven table", "Т.ВыбратьСтроки();", Banks::strict,
       "posting-known-member-unimplemented;owner=4;site="},
      {"a member write of a table, whose kind is a prepared one", "Т.Колонка = 1;", Banks::strict,
       "ok"},
      {"an object the context holds", "Т.ВыбратьСтроки();", Banks::strict_owned, "ok"},
      {"a bank that is not strict", "Т.ВыбратьСтроки();", Banks::plain, "ok"},
  };
  for (const Case& c : cases) {
    const auto program = known_member_program(
        std::string("Процедура Выполнить()\n\tТ = СоздатьОбъект(\"ТаблицаЗначений\");\n\t") +
        c.statement + "\nКонецПроцедуры\n");
    ASSERT_NE(program, nullptr) << c.name;
    TableContext context(c.banks);
    const module::ExecutionOutcome outcome = program->run_procedure("Выполнить", {}, &context);
    EXPECT_EQ(outcome.code.substr(0, c.code.size()), c.code) << c.name << ": " << outcome.code;
  }
}

TEST(DirectValueMembers, TheFixedListDecides) {
  struct Case {
    const char* name;
    const char* receiver_name;
    const char* type;
    const char* member;
    uint32_t arguments;
    bool write;
    bool direct;
  };
  const Case cases[] = {
      {"Пометка of a value list with two arguments", "", "value_list", "Пометка", 2, false, false},
      {"Пометка of a value list with one", "", "value_list", "Пометка", 1, false, true},
      {"an account attribute written", "", "pelmora77.reference.account.Основной", "Наименование",
       1, true, true},
      {"Провести of a document", "", "pelmora77.reference.document.Приход", "Провести", 0, false,
       false},
      {"Номер of a document", "", "pelmora77.reference.document.Приход", "Номер", 0, false, true},
      {"a document member written", "", "pelmora77.reference.document.Приход", "Номер", 1, true,
       false},
      {"an enumeration member with arguments", "", "pelmora77.reference.enumeration.Виды", "Выбран",
       1, false, false},
      {"a constant written", "Константа", "constant", "Ставка", 1, true, true},
      {"metadata written", "Метаданные", "metadata", "Имя", 1, true, false},
      {"a periodic Получить", "", "periodic_attribute", "Получить", 1, false, true},
      {"a catalog reference without arguments", "", "pelmora77.reference.catalog.Товары", "Код", 0,
       false, true},
      {"a legacy catalog read with arguments", "", "catalog.legacy", "НайтиПоКоду", 1, false, true},
      {"a legacy catalog write", "", "catalog.legacy", "Записать", 0, false, false},
  };
  for (const Case& c : cases) {
    const RuntimeValue receiver = RuntimeValue::from_text_with_context(c.type, "h");
    EXPECT_EQ(is_direct_value_member(MemberAccess{c.receiver_name, c.write, c.arguments}, receiver,
                                     c.member),
              c.direct)
        << c.name;
  }
  EXPECT_TRUE(is_prepared_posting_binding_kind(4));
  EXPECT_TRUE(is_prepared_posting_binding_kind(13));
  EXPECT_FALSE(is_prepared_posting_binding_kind(5));
  EXPECT_FALSE(is_prepared_posting_binding_kind(0));
}

}  // namespace
}  // namespace pelmora77::module_ir
