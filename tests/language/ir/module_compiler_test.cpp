// Our module compiler: every corpus module compiles into an image that decodes against its text
// with the procedures the text declares; small texts show the records the lowering makes (nodes,
// statements and their jump targets), and text it cannot compile is refused with a message.
#include "language/ir/module_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "language/ir/ir_decoder.h"
#include "language/ir/ir_format.h"
#include "language/source/prepared_module.h"
#include "tests/language/ir/ir_test_support.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::module_ir {
namespace {

namespace fs = std::filesystem;

Module compile_and_decode(const std::string& text) {
  std::string image;
  std::string error;
  EXPECT_TRUE(compile_module_text(text, image, error)) << error;
  Module module;
  EXPECT_TRUE(decode_module(reinterpret_cast<const uint8_t*>(image.data()), image.size(),
                            test::digest_of(text), text.size(), module, error))
      << error;
  return module;
}

TEST(ModuleCompiler, EveryCorpusModuleCompilesAndDecodes) {
  const fs::path folder = pelmora77::test::source_folder() / "language" / "corpus";
  size_t modules = 0;
  size_t lowered = 0;
  std::set<std::string> unlowered;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    ++modules;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();
    const Module module = compile_and_decode(text);
    const module::SharedPreparedModule prepared = module::prepare_text_module(text);
    ASSERT_EQ(module.procedures.size(), prepared->procedures.size()) << entry.path();
    for (const Procedure& procedure : module.procedures) {
      EXPECT_EQ(prepared->procedures.count(module::fold(procedure.name)), 1u) << procedure.name;
      EXPECT_EQ(procedure.lowered, !procedure.statements.empty()) << procedure.name;
      lowered += procedure.lowered ? 1 : 0;
      if (!procedure.lowered && !procedure.forward)
        unlowered.insert(entry.path().filename().string() + ":" + procedure.name);
    }
    EXPECT_NE(module::find_procedure_entry(module, "выполнить"), nullptr) << entry.path();
  }
  EXPECT_GE(modules, 30u);
  EXPECT_GE(lowered, 30u);
  // Even an expression that does not parse is lowered: it fails with the parser's text when it
  // runs.
  EXPECT_TRUE(unlowered.empty()) << *unlowered.begin();
}

struct StatementShape {
  uint8_t kind;
  uint32_t target;
};

struct LoweringCase {
  const char* name;
  const char* body;
  size_t nodes;
  std::vector<StatementShape> statements;
};

TEST(ModuleCompiler, BodiesLowerIntoFlatStatements) {
  using namespace ir_statement;
  const LoweringCase cases[] = {
      {"assignment", "А = 1 + 2 * Б;", 5, {{assign, 0}}},
      {"call and member call",
       "Сообщить(А); Объект.Записать(1, );",
       6,
       {{discard, 0}, {discard, 0}}},
      {"element and member writes",
       "Список[И + 1] = 2; Объект.Имя = 3;",
       9,
       {{discard, 0}, {discard, 0}}},
      {"if with else",
       "Если А Тогда\nБ = 1;\nИначе\nБ = 2;\nКонецЕсли;",
       3,
       {{branch_if_false, 3}, {assign, 0}, {jump, 4}, {assign, 0}}},
      {"if chain",
       "Если А Тогда\nБ = 1;\nИначеЕсли В Тогда\nБ = 2;\nКонецЕсли;",
       4,
       {{branch_if_false, 3}, {assign, 0}, {jump, 5}, {branch_if_false, 5}, {assign, 0}}},
      {"while with break and continue",
       "Пока А < 3 Цикл\nЕсли А = 1 Тогда\nПродолжить;\nКонецЕсли;\nПрервать;\nКонецЦикла;",
       6,
       {{branch_if_false, 5}, {branch_if_false, 3}, {jump, 0}, {jump, 5}, {jump, 0}}},
      // Bounds once into hidden locals and checked; the hidden position steps, stopping at the
      // limit; «Продолжить» goes to the step.
      {"for loop",
       "Для И = 1 По 3 Цикл\nПродолжить;\nКонецЦикла;",
       15,
       {{assign, 0},
        {assign, 0},
        {discard, 0},
        {branch_if_false, 9},
        {assign, 0},
        {jump, 6},
        {branch_if_false, 9},
        {assign, 0},
        {jump, 3}}},
      {"try block",
       "Попытка\nА = 1;\nИсключение\nА = 2;\nКонецПопытки;",
       2,
       {{enter_try, 3}, {assign, 0}, {leave_try, 4}, {assign, 0}}},
      {"break out of a try",
       "Пока Истина Цикл\nПопытка\nПрервать;\nИсключение\nКонецПопытки;\nКонецЦикла;",
       1,
       {{branch_if_false, 5}, {enter_try, 4}, {unwind_try_and_jump, 5}, {leave_try, 4}, {jump, 0}}},
      {"return", "Возврат;", 0, {{return_value, 0}}},
      {"condition continued on the next line",
       "Если А\nИ Б Тогда\nВ = 1;\nКонецЕсли;",
       4,
       {{branch_if_false, 2}, {assign, 0}}},
  };
  for (const LoweringCase& c : cases) {
    const std::string text = std::string("Процедура П()\n") + c.body + "\nКонецПроцедуры\n";
    const Module module = compile_and_decode(text);
    ASSERT_EQ(module.procedures.size(), 1u) << c.name;
    const Procedure& p = module.procedures[0];
    EXPECT_TRUE(p.lowered) << c.name;
    EXPECT_EQ(p.nodes.size(), c.nodes) << c.name;
    ASSERT_EQ(p.statements.size(), c.statements.size()) << c.name;
    for (size_t i = 0; i < c.statements.size(); ++i) {
      EXPECT_EQ(p.statements[i].kind, c.statements[i].kind) << c.name << " " << i;
      EXPECT_EQ(p.statements[i].target, c.statements[i].target) << c.name << " " << i;
    }
  }
}

struct JumpShape {
  uint8_t kind;
  uint32_t target;
  uint32_t levels;
};

struct JumpCase {
  const char* name;
  const char* body;
  std::vector<JumpShape> statements;
  std::vector<std::string> locals;
};

TEST(ModuleCompiler, LabelsLoopsOverCollectionsAndOneLineBranchesLower) {
  using namespace ir_statement;
  const JumpCase cases[] = {
      {"jump back to a label", "~М:\nА = 1;\nПерейти ~М;", {{assign, 0, 0}, {jump, 0, 0}}, {}},
      // The source engine refuses such a label when the procedure is called.
      {"label before a statement on its line",
       "Перейти ~Дальше;\n~Дальше: А = 1;",
       {{discard, 0, 0}},
       {}},
      {"jump forward out of a loop",
       "Пока Истина Цикл\nПерейти ~Конец;\nКонецЦикла;\n~Конец:\nА = 1;",
       {{branch_if_false, 3, 0}, {jump, 3, 0}, {jump, 0, 0}, {assign, 0, 0}},
       {}},
      {"jump out of a try block unwinds it",
       "Попытка\nПерейти ~К;\nИсключение\nКонецПопытки;\n~К:\nА = 1;",
       {{enter_try, 3, 0}, {unwind_try_and_jump, 3, 1}, {leave_try, 3, 0}, {assign, 0, 0}},
       {}},
      {"jump out of a handler unwinds nothing",
       "Попытка\nИсключение\nПерейти ~К;\nКонецПопытки;\n~К:\nА = 1;",
       {{enter_try, 2, 0}, {leave_try, 3, 0}, {jump, 3, 0}, {assign, 0, 0}},
       {}},
      {"statement after Тогда",
       "Если А Тогда Б = 1; КонецЕсли;",
       {{branch_if_false, 2, 0}, {assign, 0, 0}},
       {}},
      {"statements after Тогда and Иначе",
       "Если А Тогда Б = 1; Иначе Б = 2; КонецЕсли;",
       {{branch_if_false, 3, 0}, {assign, 0, 0}, {jump, 4, 0}, {assign, 0, 0}},
       {}},
      {"raise again in a handler",
       "Попытка\nА = 1;\nИсключение\nВызватьИсключение;\nКонецПопытки;",
       {{enter_try, 3, 0}, {assign, 0, 0}, {leave_try, 4, 0}, {discard, 0, 0}},
       {}},
      {"local array", "Перем А[2];\nА[1] = 5;", {{discard, 0, 0}}, {"А[0]", "А[1]", "А[2]"}},
      // Refused by the source engine where the loop starts; what follows is never reached.
      {"loop over a collection",
       "Для Каждого Стр Из Набор Цикл\nПродолжить;\nКонецЦикла;",
       {{discard, 0, 0}, {jump, 0, 0}},
       {}},
  };
  for (const JumpCase& c : cases) {
    const std::string text = std::string("Процедура П()\n") + c.body + "\nКонецПроцедуры\n";
    const Module module = compile_and_decode(text);
    ASSERT_EQ(module.procedures.size(), 1u) << c.name;
    const Procedure& p = module.procedures[0];
    EXPECT_TRUE(p.lowered) << c.name;
    EXPECT_EQ(p.locals, c.locals) << c.name;
    ASSERT_EQ(p.statements.size(), c.statements.size()) << c.name;
    for (size_t i = 0; i < c.statements.size(); ++i) {
      EXPECT_EQ(p.statements[i].kind, c.statements[i].kind) << c.name << " " << i;
      EXPECT_EQ(p.statements[i].target, c.statements[i].target) << c.name << " " << i;
      EXPECT_EQ(p.statements[i].levels, c.statements[i].levels) << c.name << " " << i;
    }
  }
}

// The code with which a lowered statement ends the call, or "" when it does not.
std::string end_call_code(const Procedure& p, size_t statement) {
  const Statement& s = p.statements.at(statement);
  if (s.kind != ir_statement::discard || !s.has_expression) return "";
  const ExpressionNode& call = p.nodes.at(s.expression);
  if (call.kind != ir_node::call || call.text != kEndCallName || call.children.size() != 1)
    return "";
  return p.nodes.at(call.children[0]).text;
}

TEST(ModuleCompiler, RaiseReadsItsText) {
  const Module module =
      compile_and_decode("Процедура П()\nВызватьИсключение \"нет\";\nКонецПроцедуры\n");
  const Procedure& p = module.procedures.at(0);
  ASSERT_EQ(p.statements.size(), 1u);
  const ExpressionNode& root = p.nodes.at(p.statements[0].expression);
  EXPECT_EQ(root.kind, ir_node::call);
  EXPECT_EQ(root.text, "ВызватьИсключение");
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(p.nodes.at(root.children[0]).text, "нет");
}

// What the source engine refuses only when it reaches it compiles, and the lowered procedure
// ends its call there with the source engine's code.
TEST(ModuleCompiler, FaultsMetWhenRunningEndTheCallThere) {
  const struct {
    const char* body;
    size_t statement;  // the statement that ends the call
    const char* code;
  } cases[] = {
      {"Сообщить(1);\nПрервать;", 1, "break-outside-loop"},
      {"Продолжить;", 0, "continue-outside-loop"},
      {"КонецЕсли;", 0, "if-unexpected-end"},
      {"КонецЦикла;", 0, "loop-unexpected-end"},
      {"КонецПопытки;", 0, "try-unexpected-end"},
      {"Исключение", 0, "try-unexpected-exception"},
      {"Иначе", 0, "if-invalid-branch"},
      {"Если А Тогда\nБ = 1;", 2, "if-unterminated"},
      {"Сообщить(1);\nПока А Цикл\nБ = 1;", 1, "while-unterminated"},
      {"Для И = 1 По 2 Цикл\nБ = 1;", 0, "for-unterminated"},
      {"Попытка\nБ = 1;", 0, "try-unterminated"},
      {"Попытка\nБ = 1;\nКонецПопытки;", 0, "try-unterminated"},
      {"Для Каждого А Из Б Цикл\nКонецЦикла;", 0, "for-invalid"},
      {"~М: Сообщить(1);", 0, "label-invalid"},
      {"Сообщить;", 0, "statement-unsupported;procedure=П;source-line=2;source=Сообщить"},
  };
  for (const auto& c : cases) {
    const Module module =
        compile_and_decode(std::string("Процедура П(Парам)\n") + c.body + "\nКонецПроцедуры\n");
    ASSERT_EQ(module.procedures.size(), 1u) << c.body;
    const Procedure& p = module.procedures[0];
    EXPECT_TRUE(p.lowered) << c.body;
    ASSERT_GT(p.statements.size(), c.statement) << c.body;
    EXPECT_EQ(end_call_code(p, c.statement), c.code) << c.body;
  }
}

TEST(ModuleCompiler, DeclarationsTheDecoderAccepts) {
  const Module module = compile_and_decode(
      "Перем А, Б, а;\nПроцедура П(Х)\nЕсли Х Тогда\nПерем Л;\nИначе\nПерем Л;\nКонецЕсли;\n"
      "Перем Х;\nКонецПроцедуры\nПроцедура Без Экспорт\nА = 1;\nКонецПроцедуры\n"
      "Процедура Позже Далее\n");
  EXPECT_EQ(module.module_variables, (std::vector<std::string>{"А", "Б"}));
  ASSERT_EQ(module.procedures.size(), 3u);
  const Procedure& p = module.procedures[0];
  EXPECT_EQ(p.locals, std::vector<std::string>{"Л"});
  EXPECT_EQ(end_call_code(p, p.statements.size() - 1), "declaration-invalid:Х");
  const Procedure& bare = module.procedures[1];
  EXPECT_EQ(bare.name, "Без");
  EXPECT_TRUE(bare.parameters.empty());
  EXPECT_FALSE(bare.exported);
  EXPECT_TRUE(bare.lowered);
  EXPECT_TRUE(module.procedures[2].forward);
}

TEST(ModuleCompiler, ForLoopStatementsReadTheirOperands) {
  const Module module =
      compile_and_decode("Процедура П()\nДля И = 1 По Н Цикл\nКонецЦикла;\nКонецПроцедуры\n");
  const Procedure& p = module.procedures.at(0);
  ASSERT_EQ(p.statements.size(), 8u);
  const auto root = [&p](size_t statement) {
    return p.nodes.at(p.statements[statement].expression);
  };
  EXPECT_EQ(p.locals, (std::vector<std::string>{"$позиция0", "$предел0"}));
  EXPECT_EQ(p.statements[0].text, "$позиция0");
  EXPECT_EQ(root(0).text, "1");
  EXPECT_EQ(p.statements[1].text, "$предел0");
  EXPECT_EQ(root(1).text, "Н");
  EXPECT_EQ(root(2).kind, ir_node::call);
  EXPECT_EQ(root(2).text, kForBoundsName);
  EXPECT_EQ(root(3).kind, ir_node::less_equal);
  EXPECT_EQ(p.statements[4].text, "И");
  EXPECT_EQ(root(4).text, "$позиция0");
  EXPECT_EQ(root(5).kind, ir_node::less);
  EXPECT_EQ(p.statements[6].text, "$позиция0");
  EXPECT_EQ(root(6).kind, ir_node::add);
  EXPECT_EQ(p.statements[7].kind, ir_statement::jump);
  EXPECT_EQ(p.statements[7].target, 3u);
}

TEST(ModuleCompiler, JumpsTheLoweringLeavesToTheText) {
  const char* bodies[] = {
      "Перейти ~Нет;",
      "Перейти ~В;\nЕсли А Тогда\n~В:\nКонецЕсли;",
      "~М:\n~М:\nА = 1;",
      "Перем А[0];",
  };
  for (const char* body : bodies) {
    const Module module =
        compile_and_decode(std::string("Процедура П()\n") + body + "\nКонецПроцедуры\n");
    ASSERT_EQ(module.procedures.size(), 1u) << body;
    EXPECT_FALSE(module.procedures[0].lowered) << body;
  }
}

TEST(ModuleCompiler, StatementsOutsideProceduresBecomeTheInitializationProcedure) {
  const Module plain = compile_and_decode("Перем А;\nПроцедура П()\nКонецПроцедуры\n");
  EXPECT_EQ(plain.procedures.size(), 1u);

  const Module body = compile_and_decode(
      "Перем А;\nПроцедура П()\nКонецПроцедуры\nА = 1;\nЕсли А = 1 Тогда П(); КонецЕсли;\n");
  ASSERT_EQ(body.procedures.size(), 2u);
  const Procedure& init = body.procedures[1];
  EXPECT_EQ(init.name, "__Pelmora77ModuleInitialize");
  EXPECT_FALSE(init.exported);
  EXPECT_TRUE(init.lowered);
  EXPECT_EQ(init.statements.size(), 3u);

  const Module clash =
      compile_and_decode("Процедура __pelmora77moduleinitialize()\nКонецПроцедуры\nСообщить(1);\n");
  ASSERT_EQ(clash.procedures.size(), 2u);
  EXPECT_EQ(clash.procedures[1].name, "__Pelmora77ModuleInitialize_");
}

TEST(ModuleCompiler, SpansPlaceDeclarationsBodiesAndStatements) {
  const std::string text =
      "Перем А;\n"
      "Процедура П()\n"
      "  Б = 1;\n"
      "  Если Б Тогда В = 2; КонецЕсли;\n"
      "КонецПроцедуры\n"
      "А = 3;\n";
  const Module module = compile_and_decode(text);
  ASSERT_EQ(module.procedures.size(), 2u);
  const auto covered = [&text](const SourceSpan& span) {
    return text.substr(span.start, span.end - span.start);
  };
  const Procedure& p = module.procedures[0];
  EXPECT_EQ(covered(p.declaration_span),
            "Процедура П()\n  Б = 1;\n  Если Б Тогда В = 2; "
            "КонецЕсли;\nКонецПроцедуры");
  EXPECT_EQ(p.declaration_span.line, 2u);
  EXPECT_EQ(p.declaration_span.column, 1u);
  EXPECT_EQ(p.declaration_span.end_line, 5u);
  EXPECT_EQ(p.declaration_span.end_column, 14u);  // characters, not bytes
  ASSERT_TRUE(p.has_body_span);
  EXPECT_EQ(covered(p.body_span), "\n  Б = 1;\n  Если Б Тогда В = 2; КонецЕсли;\n");
  ASSERT_EQ(p.statements.size(), 3u);
  EXPECT_EQ(covered(p.statements[0].span), "Б = 1");
  EXPECT_EQ(p.statements[0].span.line, 3u);
  EXPECT_EQ(p.statements[0].span.column, 3u);
  EXPECT_EQ(p.statements[0].span.end_column, 7u);
  // Both statements lowered from the one-line branch carry its span.
  EXPECT_EQ(covered(p.statements[1].span), "Если Б Тогда В = 2");
  EXPECT_EQ(covered(p.statements[2].span), "Если Б Тогда В = 2");
  const Procedure& init = module.procedures[1];
  ASSERT_EQ(init.statements.size(), 1u);
  EXPECT_EQ(covered(init.statements[0].span), "А = 3");
  EXPECT_EQ(init.statements[0].span.line, 6u);
}

TEST(ModuleCompiler, DeclarationsAndVersions) {
  const std::string text =
      "Перем Итог Экспорт, Список[3];\n"
      "Функция Сумма(Знач А, Б = 2) Экспорт\n  Перем В;\n  В = А % Б;\n  Возврат В;\n"
      "КонецФункции\n"
      "Процедура Метка()\n  ~М: А = 1;\n  Перейти ~М;\nКонецПроцедуры\n";
  const Module module = compile_and_decode(text);
  EXPECT_EQ(module.version, 9u);  // the remainder needs it
  // An array declares one variable per element, bound included.
  EXPECT_EQ(module.module_variables,
            (std::vector<std::string>{"Итог", "Список[0]", "Список[1]", "Список[2]", "Список[3]"}));
  ASSERT_EQ(module.procedures.size(), 2u);
  const Procedure& sum = module.procedures[0];
  EXPECT_TRUE(sum.is_function);
  EXPECT_TRUE(sum.exported);
  ASSERT_EQ(sum.parameters.size(), 2u);
  EXPECT_TRUE(sum.parameters[0].by_value);
  EXPECT_TRUE(sum.parameters[1].has_default);
  EXPECT_EQ(sum.parameters[1].default_text, "2");
  EXPECT_EQ(sum.locals, std::vector<std::string>{"В"});
  EXPECT_TRUE(module.procedures[1].lowered);
  EXPECT_EQ(compile_and_decode("Процедура П()\nКонецПроцедуры\n").version, kWrittenVersion);
}

TEST(ModuleCompiler, RefusesTextItCannotCompile) {
  const char* texts[] = {
      "Процедура П()\nКонецПроцедуры\nПроцедура п()\nКонецПроцедуры\n",
      "Процедура П(А, а)\nКонецПроцедуры\n",
      "Процедура П()\n",
      "Перем А[0];\n",
      "Перем А[1025];\n",
      "\xff",
  };
  for (const char* text : texts) {
    std::string image;
    std::string error;
    EXPECT_FALSE(compile_module_text(text, image, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    EXPECT_TRUE(image.empty()) << text;
  }
}

}  // namespace
}  // namespace pelmora77::module_ir
