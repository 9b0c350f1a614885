// Binding of decoded modules: the bindings and bound programs of every corpus module against
// checked-in dumps (PELMORA_UPDATE_GOLDEN=1 rewrites them), the lowering and weaving cases, the
// checks that take `lowered` from a bound program the machine could not run, frames, enumeration
// roots, linked calls, known-member plans and type proofs.
#include "language/ir/binding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "language/ir/ir_decoder.h"
#include "language/ir/ir_format.h"
#include "language/ir/linked_shape.h"
#include "language/ir/module_compiler.h"
#include "platform/environment.h"
#include "tests/language/ir/binding_dump.h"
#include "tests/language/ir/ir_test_support.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::module_ir {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  return buffer.str();
}

Module bind_text(const std::string& text) {
  std::string image;
  std::string error;
  EXPECT_TRUE(compile_module_text(text, image, error)) << error;
  Module module;
  EXPECT_TRUE(decode_module(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                            test::digest_of(text), text.size(), module, error))
      << error;
  return module;
}

const Procedure& procedure_named(const Module& module, std::string_view name) {
  const Procedure* procedure = module::find_procedure_entry(module, name);
  EXPECT_NE(procedure, nullptr) << name;
  static const Procedure none;
  return procedure ? *procedure : none;
}

std::vector<int> opcodes(const Procedure& procedure) {
  std::vector<int> out;
  for (const CompactInstruction& instruction : procedure.compact_code)
    out.push_back(instruction.opcode);
  return out;
}

TEST(Binding, CorpusModulesMatchTheirBindingDumps) {
  const fs::path corpus = pelmora77::test::source_folder() / "language" / "corpus";
  const fs::path golden = pelmora77::test::source_folder() / "language" / "ir" / "golden";
  const bool update = std::getenv("PELMORA_UPDATE_GOLDEN") != nullptr;
  size_t modules = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(corpus)) {
    if (entry.path().extension() != ".txt") continue;
    ++modules;
    const std::string dump = test::dump_bound_module(bind_text(read_file(entry.path())));
    const fs::path expected = golden / (entry.path().stem().string() + ".bound");
    if (update) {
      std::ofstream(expected, std::ios::binary) << dump;
      continue;
    }
    EXPECT_EQ(dump, read_file(expected)) << expected.filename().string();
  }
  EXPECT_GE(modules, 30u);
}

TEST(Binding, LoweringAndWeavingCases) {
  {
    const Module module = bind_text("Функция Ф(а, б)\nВозврат а И б;\nКонецФункции");
    const Procedure& f = procedure_named(module, "Ф");
    ASSERT_EQ(opcodes(f), (std::vector<int>{3, 21, 3, 25})) << test::dump_bound_module(module);
    EXPECT_EQ(f.compact_code[1].operand, 4u);
    ASSERT_EQ(f.bound_program.size(), 6u);  // four steps, the return, the end record
    EXPECT_EQ(f.bound_program[1].operand, 4u);
    EXPECT_EQ(f.bound_program[4].statement_class, statement_class::return_value);
    EXPECT_EQ(f.bound_program[5].statement_class, statement_class::end);
    EXPECT_EQ(f.bound_program_window, 5u);
  }
  {
    const Module module = bind_text("Функция Ф(в, х, у)\nВозврат ?(в, х, у);\nКонецФункции");
    const Procedure& f = procedure_named(module, "Ф");
    EXPECT_EQ(opcodes(f), (std::vector<int>{3, 23, 3, 24, 3}));
    EXPECT_EQ(f.compact_code[1].operand, 4u);
    EXPECT_EQ(f.compact_code[3].operand, 5u);
  }
  {
    const Module module = bind_text(
        "Функция Ф(а)\nПерем Массив[3];\nМассив[2] = а;\nВозврат Массив[1] + а[1];\nКонецФункции");
    const Procedure& f = procedure_named(module, "Ф");
    const auto slot = f.frame_slot_index.find("массив[0]");
    ASSERT_NE(slot, f.frame_slot_index.end());
    bool read = false;
    bool write = false;
    bool generic = false;
    for (const CompactInstruction& instruction : f.compact_code) {
      if (instruction.opcode == opcode::local_array_read) {
        read = true;
        EXPECT_EQ(instruction.operand, slot->second);
        EXPECT_EQ(instruction.extra, 4u);  // Массив[0] to Массив[3]
        EXPECT_EQ(instruction.argument_count, 1u);
      }
      write = write || instruction.opcode == opcode::local_array_write;
      generic = generic || instruction.opcode == opcode::indexed_generic;
    }
    EXPECT_TRUE(read);
    EXPECT_TRUE(write);
    EXPECT_TRUE(generic);  // а is no array
  }
  {
    const Module module = bind_text(
        "Функция Ф(а = 1.5)\nВозврат а;\nКонецФункции\n"
        "Функция Г(а = '  .  .    ', б = \"т\", в = 7)\nВозврат а;\nКонецФункции");
    const Procedure& f = procedure_named(module, "Ф");
    EXPECT_FALSE(f.lowered);
    EXPECT_TRUE(f.bound_program.empty());
    EXPECT_EQ(f.bound_program_start, f.bound_program_end);
    EXPECT_EQ(f.unlowered_reason, "parameter-default-invalid");
    const Procedure& g = procedure_named(module, "Г");
    EXPECT_TRUE(g.lowered);
    ASSERT_EQ(g.parameter_defaults.size(), 3u);
    EXPECT_EQ(g.parameter_defaults[0].value_kind(), value::kind::date);
    EXPECT_EQ(g.parameter_defaults[1].text(), "т");
    EXPECT_EQ(g.parameter_defaults[2].integer(), 7);
  }
}

// Crafted procedures: what our compiler never writes but an image may carry.
Procedure crafted(std::vector<Statement> statements, bool lowered = true) {
  Procedure procedure;
  procedure.name = "П";
  procedure.lowered = lowered;
  procedure.statements = std::move(statements);
  return procedure;
}

Statement statement(uint8_t kind, uint32_t target = 0) {
  Statement s;
  s.kind = kind;
  s.target = target;
  return s;
}

TEST(Binding, ProceduresWithoutExpressionsAndBrokenTargets) {
  Module module;
  module.procedures.push_back(crafted({}));                 // an empty event handler
  module.procedures.push_back(crafted({statement(4, 1)}));  // a jump to the end
  module.procedures.push_back(crafted({}, false));          // carries no IR
  module.procedures.push_back(crafted({statement(3, 5)}));  // past the statement count
  prepare_binding_descriptors(module);
  const std::vector<Procedure>& p = module.procedures;
  ASSERT_EQ(p[0].bound_program.size(), 1u);
  EXPECT_EQ(p[0].bound_program[0].statement_class, statement_class::end);
  EXPECT_TRUE(p[0].lowered);
  ASSERT_EQ(p[1].bound_program.size(), 2u);
  EXPECT_EQ(p[1].bound_program[0].target, 1u);
  EXPECT_TRUE(p[2].bound_program.empty());
  EXPECT_FALSE(p[3].lowered);
  EXPECT_TRUE(p[3].bound_program.empty());
  EXPECT_EQ(p[3].unlowered_reason, "bound-program-invalid");
  EXPECT_EQ(p[0].bound_program_start, 0u);
  EXPECT_EQ(p[1].bound_program_start, 1u);
  EXPECT_EQ(p[2].bound_program_start, 3u);
  EXPECT_EQ(p[3].bound_program_start, p[3].bound_program_end);
  ASSERT_TRUE(module.linked_shape);
  EXPECT_EQ(module.linked_shape->statement_offsets.at(1), 1u);
}

BoundStatement step(uint8_t op, uint32_t arguments, uint32_t operand = 0) {
  BoundStatement record;
  record.statement_class = statement_class::expression_step;
  record.opcode = op;
  record.argument_count = arguments;
  record.operand = operand;
  return record;
}

BoundStatement statement_record(uint8_t statement_class_, uint32_t target = 0) {
  BoundStatement record;
  record.statement_class = statement_class_;
  record.target = target;
  return record;
}

struct CheckCase {
  const char* name;
  std::vector<BoundStatement> program;
  const char* reason;  // "" when the program may run
};

TEST(Binding, BindTimeChecksTakeLoweredFromWhatTheMachineCouldNotRun) {
  using namespace statement_class;
  const BoundStatement end_record = statement_record(end);
  const CheckCase cases[] = {
      {"constant assigned", {step(0, 0), statement_record(assign), end_record}, ""},
      {"remainder of two",
       {step(0, 0), step(0, 0), step(38, 2), statement_record(discard), end_record},
       ""},
      {"and jumps keep depths",
       {step(3, 0), step(21, 1, 4), step(3, 0), step(25, 1), statement_record(discard), end_record},
       ""},
      {"try handler entered empty",
       {statement_record(enter_try, 3), step(0, 0), statement_record(discard), end_record},
       ""},
      {"assign from nothing",
       {statement_record(assign), end_record},
       "bound-program-rejected;reason=slot-underflow;record=0"},
      {"operation pops too many",
       {step(11, 2), statement_record(discard), end_record},
       "bound-program-rejected;reason=slot-underflow;record=0"},
      {"value left at the exit",
       {step(0, 0), end_record},
       "bound-program-rejected;reason=exit-slots-invalid;record=1"},
      {"jump outside",
       {statement_record(jump, 7), end_record},
       "bound-program-rejected;reason=target-invalid;record=0"},
      {"no handler",
       {step(39, 0), statement_record(discard), end_record},
       "bound-program-rejected;reason=operation-unsupported;record=0"},
      {"unknown class",
       {statement_record(10), end_record},
       "bound-program-rejected;reason=operation-unsupported;record=0"},
      {"paths join at two depths",
       {step(0, 0), statement_record(branch_if_false, 4), step(0, 0), statement_record(jump, 4),
        end_record},
       "bound-program-rejected;reason=depth-mismatch;record=4"},
      {"runs off the end", {step(0, 0)}, "bound-program-rejected;reason=target-invalid;record=0"},
  };
  for (const CheckCase& c : cases) {
    Procedure procedure = crafted({});
    procedure.bound_program = c.program;
    const bool runs = check_bound_program(procedure);
    EXPECT_EQ(runs, std::string(c.reason).empty()) << c.name;
    EXPECT_EQ(procedure.lowered, runs) << c.name;
    EXPECT_EQ(procedure.unlowered_reason, c.reason) << c.name;
    EXPECT_EQ(procedure.bound_program.empty(), !runs) << c.name;
  }
}

TEST(Binding, FramesImplicitLocalsAndModuleArrays) {
  Module module;
  module.module_variables = {"а[0]", "а[1]", "а[2]", "б", "в[0]", "в[2]", "[0]", "Общая"};
  Procedure p = crafted({});
  p.parameters.push_back(Parameter{"Общая", true, false, false, ""});
  p.nodes.push_back(ExpressionNode{2, "Итог"});   // read before it is assigned
  p.nodes.push_back(ExpressionNode{2, "общая"});  // the parameter, not the module variable
  p.nodes.push_back(ExpressionNode{2, "Б"});
  p.nodes.push_back(ExpressionNode{2, "НетТакого"});
  Statement discard = statement(1);
  discard.has_expression = true;
  discard.expression = 3;
  Statement assign = statement(0);
  assign.text = "Итог";
  assign.has_expression = true;
  assign.expression = 2;
  p.statements = {discard, assign};
  module.procedures.push_back(p);
  prepare_binding_descriptors(module);
  const Procedure& bound = module.procedures[0];
  EXPECT_EQ(bound.frame_slot_names, (std::vector<std::string>{"общая", "итог"}));
  EXPECT_EQ(bound.implicit_local_flags, (std::vector<uint8_t>{0, 1}));
  EXPECT_EQ(bound.nodes[0].binding_kind, binding_kind::implicit_local);
  EXPECT_EQ(bound.nodes[0].slot, 1u);
  EXPECT_EQ(bound.nodes[1].binding_kind, binding_kind::local);
  EXPECT_EQ(bound.nodes[2].binding_kind, binding_kind::module_variable);
  EXPECT_EQ(bound.nodes[2].slot, 3u);
  EXPECT_EQ(bound.nodes[3].binding_kind, binding_kind::context_symbol);
  EXPECT_EQ(bound.statements[1].target_binding_kind, binding_kind::implicit_local);

  // а[0..2] is an array of three at the index of а[0]; в[0] then в[2] an array of one.
  Module arrays;
  arrays.module_variables = module.module_variables;
  Procedure q = crafted({});
  q.nodes = {ExpressionNode{2, "а"}, ExpressionNode{0, "1"}, ExpressionNode{20, "", {0, 1}},
             ExpressionNode{2, "в"}, ExpressionNode{0, "0"}, ExpressionNode{20, "", {3, 4}}};
  Statement first = statement(1);
  first.has_expression = true;
  first.expression = 2;
  Statement second = first;
  second.expression = 5;
  q.statements = {first, second};
  arrays.procedures.push_back(q);
  prepare_binding_descriptors(arrays);
  const Procedure& r = arrays.procedures[0];
  ASSERT_TRUE(r.lowered) << r.unlowered_reason;
  auto code_of = [&](uint32_t node) { return r.compact_code[r.node_code_ranges[node].second - 1]; };
  EXPECT_EQ(code_of(2).opcode, opcode::module_array_read);
  EXPECT_EQ(code_of(2).operand, 0u);
  EXPECT_EQ(code_of(2).extra, 3u);
  EXPECT_EQ(code_of(2).argument_count, 1u);
  EXPECT_EQ(code_of(5).operand, 4u);
  EXPECT_EQ(code_of(5).extra, 1u);
}

TEST(Binding, EnumerationRoots) {
  const Module module = bind_text(
      "Процедура А()\nСообщить(Перечисление.Виды.Первый.Имя);\nСообщить(Перечисление.Виды);\n"
      "Перечисление.Получить(1);\nКонецПроцедуры\n"
      "Процедура Б()\nEnum = 1;\nСообщить(Перечисление.Виды.Первый);\nКонецПроцедуры");
  ASSERT_EQ(module.static_roots.size(), 1u);
  ASSERT_EQ(module.static_enumeration_values.size(), 1u);
  EXPECT_EQ(module.static_enumeration_values[0].kind_name, "Виды");
  EXPECT_EQ(module.static_enumeration_values[0].value_name, "Первый");
  const BindingReport& report = module.binding_report;
  EXPECT_EQ(report.bound_notes,
            (std::vector<std::string>{
                "static-system-root:enumeration", "static-system-root:enumeration",
                "static-system-root:enumeration", "static-enumeration-value:Виды.Первый"}));
  EXPECT_EQ(report.late_bound_notes,
            (std::vector<std::string>{"dynamic-system-root-member:Получить",
                                      "late-bound-system-root:enumeration",
                                      // Б keeps the root a context symbol: no plan for its reads
                                      "unknown-receiver:Виды", "unknown-receiver:Первый"}));
  EXPECT_EQ(report.unimplemented_notes,
            (std::vector<std::string>{"known-system-root-member-unimplemented:Виды"}));
  EXPECT_EQ(report.late_bound_roots, 1u);
  const Procedure& b = procedure_named(module, "Б");
  for (const ExpressionNode& node : b.nodes)
    EXPECT_NE(node.binding_kind, binding_kind::static_root);
}

class EnvironmentSwitch {
 public:
  EnvironmentSwitch(std::u16string name, std::optional<std::u16string> value)
      : name_(std::move(name)), old_(platform::get_environment_variable(name_)) {
    platform::set_environment_variable(name_, value);
  }
  ~EnvironmentSwitch() { platform::set_environment_variable(name_, old_); }

 private:
  std::u16string name_;
  std::optional<std::u16string> old_;
};

size_t linked_nodes(const Module& module, std::string_view name) {
  size_t count = 0;
  for (const Procedure& procedure : module.procedures)
    for (const ExpressionNode& node : procedure.nodes)
      if (node.binding_kind == binding_kind::linked_call && node.text == name) ++count;
  return count;
}

TEST(Binding, LinkedCalls) {
  const std::string account = "Процедура А()\nСообщить(СчетПоКоду(\"41\"));\nКонецПроцедуры";
  {
    EnvironmentSwitch off(u"PELMORA77_ACCOUNT_BY_CODE_DIRECT", std::nullopt);
    EXPECT_EQ(linked_nodes(bind_text(account), "СчетПоКоду"), 1u);
  }
  {
    EnvironmentSwitch off(u"PELMORA77_ACCOUNT_BY_CODE_DIRECT", u"0");
    EXPECT_EQ(linked_nodes(bind_text(account), "СчетПоКоду"), 0u);
  }
  {
    EnvironmentSwitch off(u"PELMORA77_ACCOUNT_BY_CODE_DIRECT", u"00");
    EXPECT_EQ(linked_nodes(bind_text(account), "СчетПоКоду"), 1u);
  }
  const Module shared =
      bind_text("Процедура А(а)\nСообщить(СтрДлина(а) + СтрДлина(\"бв\"));\nКонецПроцедуры");
  EXPECT_EQ(linked_nodes(shared, "СтрДлина"), 2u);
  EXPECT_EQ(shared.linked_calls.size(), 1u);
  const Module own = bind_text(
      "Функция СтрДлина(а)\nВозврат 1;\nКонецФункции\n"
      "Процедура А(а)\nСообщить(СтрДлина(а));\nКонецПроцедуры");
  EXPECT_EQ(linked_nodes(own, "СтрДлина"), 0u);

  const Module guarded = bind_text(
      "Процедура А(а, б)\nСообщить(а.ПринадлежитГруппе(б));\nСообщить(а.ПринадлежитГруппе(б, 1));\n"
      "КонецПроцедуры");
  ASSERT_EQ(guarded.linked_calls.size(), 1u);
  EXPECT_EQ(guarded.linked_calls[0].receiver_guard, 1);
  EXPECT_EQ(guarded.linked_calls[0].owner_kind, 9u);
  EXPECT_EQ(guarded.binding_report.receiver_guards, 1u);
  EXPECT_EQ(guarded.binding_report.guard_notes,
            (std::vector<std::string>{"registered-receiver-type-guard:ПринадлежитГруппе"}));
  ASSERT_TRUE(guarded.linked_shape);
  ASSERT_EQ(guarded.linked_shape->registered_descriptors.size(), 1u);
  EXPECT_EQ(guarded.linked_shape->registered_descriptors[0].guarded, 1);
  EXPECT_EQ(guarded.linked_shape->registered_descriptors[0].second_mode, 2);
}

TEST(Binding, KnownMemberPlans) {
  const Module created = bind_text(
      "Процедура А()\nД = СоздатьОбъект(\"Документ.Счет\");\nСообщить(Д.Номер);\nКонецПроцедуры");
  EXPECT_TRUE(created.known_member_plans.empty());
  EXPECT_EQ(created.binding_report.unimplemented_notes,
            (std::vector<std::string>{"known-owner-unimplemented:Номер"}));

  const Module table = bind_text(
      "Процедура А(с, к)\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\n"
      "Сообщить(Т.ПолучитьЗначение(с, \"Цена\"));\nСообщить(Т.ПолучитьЗначение(с, к));\n"
      "КонецПроцедуры");
  ASSERT_EQ(table.known_member_plans.size(), 1u);
  EXPECT_EQ(table.known_member_plans[0].plan_kind, 3);
  EXPECT_EQ(table.known_member_plans[0].member_name, "Цена");
  EXPECT_EQ(table.known_member_plans[0].literal_argument, 1);

  const Module form = bind_text("Процедура А()\nСообщить(Форма.Заголовок);\nКонецПроцедуры");
  EXPECT_TRUE(form.known_member_plans.empty());
  EXPECT_EQ(form.binding_report.late_bound_notes,
            (std::vector<std::string>{"unknown-receiver:Заголовок"}));

  const Module catalog = bind_text(
      "Процедура А(д)\nТ = СоздатьОбъект(\"Справочник.Товары\");\nКонецПроцедуры\n"
      "Функция Товар()\nВозврат Справочник.Товары;\nКонецФункции\n"
      "Процедура Б(д)\nСообщить(Товары.Цена.Получить(д));\nСообщить(Товары.Код);\nКонецПроцедуры");
  ASSERT_EQ(catalog.known_member_plans.size(), 2u);
  EXPECT_EQ(catalog.known_member_plans[0].plan_kind, 1);  // periodic: Цена.Получить
  EXPECT_EQ(catalog.known_member_plans[1].plan_kind, 4);
  EXPECT_EQ(catalog.known_member_plans[1].access_code, 3);
}

TEST(Binding, TypeProofs) {
  EXPECT_EQ(type_proof_for_type_name("Документ.Счет", true).names,
            (std::vector<std::string>{"счет"}));
  EXPECT_EQ(type_proof_for_type_name("Документ.Счет", true).created, 1);
  EXPECT_TRUE(type_proof_for_type_name("Операция", true).empty());
  EXPECT_EQ(type_proof_for_type_name("операция", false).kind, proof_kind::operation);
  EXPECT_EQ(type_proof_for_type_name("valuetable", true).kind, proof_kind::value_table);
  EXPECT_EQ(type_proof_for_type_name("Счет", true).kind, proof_kind::account);
  EXPECT_TRUE(type_proof_for_type_name("Неведомо", false).empty());

  // Mutual returns prove nothing; a created document is never a return proof.
  const Module returns = bind_text(
      "Функция А()\nВозврат Б();\nКонецФункции\nФункция Б()\nВозврат А();\nКонецФункции\n"
      "Функция В(ф)\nЕсли ф Тогда\nВозврат СоздатьОбъект(\"Документ.А\");\nКонецЕсли;\n"
      "Возврат СоздатьОбъект(\"Документ.Б\");\nКонецФункции\n"
      "Функция Т()\nВозврат СоздатьОбъект(\"ТаблицаЗначений\");\nКонецФункции\n"
      "Функция Г()\nВозврат Т();\nКонецФункции");
  EXPECT_EQ(procedure_named(returns, "А").return_proof_kind, 0u);
  EXPECT_EQ(procedure_named(returns, "Б").return_proof_kind, 0u);
  EXPECT_EQ(procedure_named(returns, "В").return_proof_kind, 0u);
  EXPECT_EQ(procedure_named(returns, "Т").return_proof_kind, proof_kind::value_table);
  EXPECT_EQ(procedure_named(returns, "Г").return_proof_kind, proof_kind::value_table);

  // A local's proof survives a linked function and a by-value callee, not an unknown one or a
  // callee that assigns its by-reference parameter.
  const Module calls = bind_text(
      "Процедура Меняет(п)\nп = 1;\nКонецПроцедуры\n"
      "Процедура Хранит(Знач п)\nп = 1;\nКонецПроцедуры\n"
      "Функция А()\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\nСтрДлина(Т);\nХранит(Т);\n"
      "Возврат Т;\nКонецФункции\n"
      "Функция Б()\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\nНеведомая(Т);\nВозврат Т;\n"
      "КонецФункции\n"
      "Функция В()\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\nМеняет(Т);\nВозврат Т;\n"
      "КонецФункции");
  EXPECT_EQ(procedure_named(calls, "А").return_proof_kind, proof_kind::value_table);
  EXPECT_EQ(procedure_named(calls, "Б").return_proof_kind, 0u);
  EXPECT_EQ(procedure_named(calls, "В").return_proof_kind, 0u);

  // Two procedures passing a parameter to each other by reference are taken to change it.
  const Module cycle = bind_text(
      "Процедура П(а)\nР(а);\nКонецПроцедуры\nПроцедура Р(а)\nП(а);\nКонецПроцедуры\n"
      "Функция Ф()\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\nП(Т);\nВозврат Т;\nКонецФункции");
  EXPECT_EQ(procedure_named(cycle, "Ф").return_proof_kind, 0u);

  // A module variable assigned the same creation in two procedures keeps the proof everywhere.
  const Module variables = bind_text(
      "Перем Т;\nПроцедура А()\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\nКонецПроцедуры\n"
      "Процедура Б()\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\nКонецПроцедуры\n"
      "Функция В()\nВозврат Т;\nКонецФункции");
  EXPECT_EQ(procedure_named(variables, "В").return_proof_kind, proof_kind::value_table);
  const Module conflict = bind_text(
      "Перем Т;\nПроцедура А()\nТ = СоздатьОбъект(\"ТаблицаЗначений\");\nКонецПроцедуры\n"
      "Процедура Б()\nТ = 1;\nКонецПроцедуры\nФункция В()\nВозврат Т;\nКонецФункции");
  EXPECT_EQ(procedure_named(conflict, "В").return_proof_kind, 0u);
}

TEST(Binding, ProcedureIndexMarksCallersOfWhatCannotRun) {
  const Module module = bind_text(
      "Функция Плохая(а = 1.5)\nВозврат а;\nКонецФункции\n"
      "Функция Зовет()\nВозврат Плохая();\nКонецФункции\n"
      "Функция ЗоветЗовущую()\nВозврат Зовет();\nКонецФункции\n"
      "Функция Сама()\nВозврат 1;\nКонецФункции");
  ASSERT_TRUE(module.linked_shape);
  const ProcedureIndex& index = module.linked_shape->procedure_index;
  EXPECT_FALSE(index.at("плохая").runnable);
  EXPECT_FALSE(index.at("зовет").runnable);
  EXPECT_FALSE(index.at("зоветзовущую").runnable);
  EXPECT_TRUE(index.at("сама").runnable);
}

}  // namespace
}  // namespace pelmora77::module_ir

namespace pelmora77::module_ir {
namespace {

TEST(Binding, ArgumentProofsRebindOnlyTheNamedProceduresAndLowerAgain) {
  Module module = bind_text(
      "Процедура П(Док)\nСообщить(Док.Номер);\nКонецПроцедуры\n"
      "Процедура Р(Док)\nСообщить(Док.Номер);\nКонецПроцедуры");
  ASSERT_TRUE(module.known_member_plans.empty());
  const size_t late = module.binding_report.late_bound_notes.size();
  const ArgumentProofs proofs{
      {0, {module::ModuleArgumentTypeProof{proof_kind::document_object, {}}}}};
  const std::unordered_set<uint32_t> rebind{0};
  prepare_binding_descriptors(module, &proofs, &rebind);
  ASSERT_EQ(module.known_member_plans.size(), 1u);
  EXPECT_EQ(module.known_member_plans[0].plan_kind, 1);
  EXPECT_EQ(module.known_member_plans[0].receiver_proof_kind, proof_kind::document_object);
  EXPECT_EQ(module.binding_report.late_bound_notes.size(), late);  // kept, not redone
  bool served = false;
  for (const BoundStatement& record : module.procedures[0].bound_program)
    served = served || record.opcode == opcode::known_member;
  EXPECT_TRUE(served);
  for (const BoundStatement& record : module.procedures[1].bound_program)
    EXPECT_NE(record.opcode, opcode::known_member);
  EXPECT_EQ(module.procedures[1].bound_program_start, module.procedures[0].bound_program_end);
}

}  // namespace
}  // namespace pelmora77::module_ir

namespace pelmora77::module_ir {
namespace {

// An image may share one node under both operands of its parent, level upon level: expanded as
// trees that would be 2^200 nodes. Binding stays bounded and the procedure loses `lowered`.
TEST(Binding, SharedNodesAreRefusedNotExpanded) {
  Module module;
  Procedure procedure;
  procedure.name = "П";
  procedure.lowered = true;
  procedure.nodes.push_back(ExpressionNode{ir_node::number, "1"});
  for (uint32_t k = 1; k < 200; ++k)
    procedure.nodes.push_back(
        ExpressionNode{k % 2 ? ir_node::add : ir_node::call, "Ф", {k - 1, k - 1}});
  Statement statement;
  statement.kind = ir_statement::discard;
  statement.has_expression = true;
  statement.expression = 199;
  procedure.statements.assign(50, statement);
  module.procedures.push_back(procedure);
  prepare_binding_descriptors(module);
  EXPECT_FALSE(module.procedures[0].lowered);
  EXPECT_EQ(module.procedures[0].unlowered_reason, "compact-code-invalid");
  EXPECT_TRUE(module.procedures[0].bound_program.empty());
}

}  // namespace
}  // namespace pelmora77::module_ir

namespace pelmora77::module_ir {
namespace {

TEST(Binding, PeriodicReadOfAProvenDocumentMember) {
  Module module = bind_text("Процедура П(Док)\nСообщить(Док.Цена.Получить(1));\nКонецПроцедуры");
  const ArgumentProofs proofs{
      {0, {module::ModuleArgumentTypeProof{proof_kind::document, {"Счет"}}}}};
  const std::unordered_set<uint32_t> rebind{0};
  prepare_binding_descriptors(module, &proofs, &rebind);
  ASSERT_EQ(module.known_member_plans.size(), 2u);
  EXPECT_EQ(module.known_member_plans[0].plan_kind, 4);
  EXPECT_EQ(module.known_member_plans[0].owner_name, "счет");
  EXPECT_EQ(module.known_member_plans[1].plan_kind, 5);
  EXPECT_EQ(module.known_member_plans[1].receiver_proof_kind, proof_kind::object_member);
  EXPECT_EQ(module.known_member_plans[1].periodic_read, 1);
  bool periodic = false;
  for (const BoundStatement& record : module.procedures[0].bound_program)
    periodic = periodic || record.opcode == opcode::known_member_periodic;
  EXPECT_TRUE(periodic);
}

}  // namespace
}  // namespace pelmora77::module_ir
