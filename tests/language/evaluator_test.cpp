// Operators on every pair of value kinds, literals, names and calls of standalone expressions.
#include "language/source/evaluator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/value/numbers/decimal.h"
#include "language/ir/lazy_binding_metrics.h"
#include "language/source/expression_tree.h"
#include "language/source/standalone_expression.h"
#include "platform/environment.h"
#include "tests/support/test_runtime_context.h"

namespace pelmora77::module {
namespace {

struct Evaluated {
  std::string code;
  std::string shown;  // the value as Сообщить shows it
  int32_t runtime_kind = 0;
};

Evaluated evaluate(const std::string& expression, IRuntimeContext* context = nullptr,
                   const NamedValues& locals = {}) {
  const ExecutionOutcome outcome = evaluate_source_expression(expression, std::nullopt, nullptr,
                                                              nullptr, nullptr, context, locals, 0);
  return {outcome.code, test::TestRuntimeContext::display(outcome.value), outcome.value.kind()};
}

TEST(Operators, ResultsOfTheEdgeTable) {
  const struct {
    const char* expression;
    const char* shown;
  } cases[] = {
      {"2 + 3 * 4", "14"},
      {"НЕ 1 = 2", "Ложь"},
      {"1 < 2 = Истина", "Истина"},
      {"7 / 2", "3.5"},
      {"7 % 2", "1"},
      {"-7 % 2", "-1"},
      {"0.1 + 0.2 = 0.3", "Истина"},
      {"9223372036854775808.0 - 1", "9223372036854775807"},
      {"'01.01.2020' - '31.12.2019'", "1"},
      {"'01.01.2020' + 1", "2020-01-02 00:00:00"},
      {"1 + '01.01.2020'", "2020-01-02 00:00:00"},
      {"'01.01.2020' - 1", "2019-12-31 00:00:00"},
      {"'01.01.20' - '01.01.2020'", "0"},
      {"'01.01.50' - '01.01.1950'", "0"},
      {"'...' - '00.00.0000'", "0"},
      {"5 + \"12\"", "17"},
      {"\"12\" + 5", "125"},
      {"\"abc\" + 5", "abc5"},
      {"Истина = 1", "Истина"},
      {"Истина = 2", "Истина"},
      {"Ложь = 0", "Истина"},
      {"1 = \"1\"", "Ложь"},
      {"Истина = \"1\"", "Ложь"},
      {"\"а\" < \"аб\"", "Истина"},
      {"?(Истина, 1, 2)", "1"},
      {"?(0, 1, 2)", "2"},
      {"1.5 * 2", "3"},
      {"10 % 4.5", "1"},
      {"3.5 * 2", "7"},
      {"-(-3)", "3"},
      {"1 <> 1.0", "Ложь"},
  };
  for (const auto& c : cases) {
    const Evaluated result = evaluate(c.expression);
    EXPECT_EQ(result.code, "ok") << c.expression;
    EXPECT_EQ(result.shown, c.shown) << c.expression;
  }
}

TEST(Operators, FailureCodes) {
  const struct {
    const char* expression;
    const char* code;
  } cases[] = {
      {"1 % 0", "division-by-zero"},
      {"1 / 0", "division-by-zero;left=1;right=0"},
      {"1.5 % 0", "division-by-zero;left=1.5;right=0"},
      // Decimal texts are kept normalised, so 1.0 is the whole number 1.
      {"1.0 % 0", "division-by-zero"},
      {"'01.01.2020' + '01.01.2020'", "date-arithmetic-type-mismatch"},
      {"'31.12.9999' + 1", "date-arithmetic-range-overflow"},
      {"'32.01.2020'", "date-literal-invalid"},
      {"5 + \"abc\"", "numeric-addition-type-mismatch"},
      {"\"a\" - 1", "numeric-addition-type-mismatch"},
      {"\"a\" * 2", "numeric-type-error"},
      {"Истина = 1.5",
       "equality-type-mismatch:left-runtime=2;left-value=7;right-runtime=3;right-value=6"},
      {"-\"а\"", "type-error"},
      {"-(-9223372036854775807 - 1)", "integer-overflow"},
      // Failures without a code of their own report the parser's text at the failing token.
      {"9223372036854775807 + 1", "expression-parser-failed:token=;kind=4;position=1"},
      {"9223372036854775808",
       "expression-parser-failed:token=9223372036854775808;kind=0;position=0"},
      {"НЕ \"а\"", "expression-parser-failed:token=а;kind=1;position=1"},
      {"1 + )", "expression-parser-failed:token=;kind=17;position=2"},
      {"1 2", "expression-parser-trailing-token:token=2;position=1"},
      {"Ф(", "expression-parser-failed:token=;kind=19;position=2"},
      {"А.", "expression-parser-failed:token=;kind=19;position=2"},
  };
  for (const auto& c : cases) EXPECT_EQ(evaluate(c.expression).code, c.code) << c.expression;
}

TEST(Operators, ConcatenationLimit) {
  const std::string half(524288, 'x');
  NamedValues locals = {{"А", RuntimeValue::from_text(half)},
                        {"Б", RuntimeValue::from_text(half + "y")}};
  EXPECT_EQ(evaluate("А + А", nullptr, locals).code, "ok");
  EXPECT_EQ(evaluate("А + Б", nullptr, locals).code, "string-concatenation-value-unavailable");
}

// Numbers of up to 18 digits are added, subtracted, multiplied, divided and compared on their
// magnitudes; the results must be the decimal arithmetic's, value kind and text alike, on both
// sides of the 18-digit edge.
TEST(Operators, SmallNumbersGiveTheDecimalArithmeticsResults) {
  const char* const operands[] = {"0",
                                  "1",
                                  "-1",
                                  "0.01",
                                  "-0.01",
                                  "0.5",
                                  "0.09",
                                  "12.345",
                                  "-7.25",
                                  "100",
                                  "999999999999999999",
                                  "-999999999999999999",
                                  "99999999999999999.9",
                                  "0.000000000000000001",
                                  "123456789.123456789",
                                  "9223372036854775807",
                                  "3",
                                  "-6"};
  auto number = [](const char* text) {
    value::Decimal d;
    EXPECT_TRUE(value::parse_decimal(text, std::strlen(text), d)) << text;
    return d;
  };
  for (const char* left : operands) {
    for (const char* right : operands) {
      const value::Decimal a = number(left);
      const value::Decimal b = number(right);
      const NamedValues locals = {{"А", make_number_runtime_value(a)},
                                  {"Б", make_number_runtime_value(b)}};
      value::Decimal sum;
      value::Decimal difference;
      value::Decimal product;
      value::Decimal quotient;
      ASSERT_TRUE(value::decimal_add(a, b, sum));
      ASSERT_TRUE(value::decimal_subtract(a, b, difference));
      ASSERT_TRUE(value::decimal_multiply(a, b, product));
      const bool divides = value::decimal_divide(a, b, quotient) == value::DecimalStatus::ok;
      const int order = value::decimal_compare(a, b);
      const struct {
        const char* expression;
        std::optional<value::Decimal> expected;
        const char* shown;
      } checks[] = {
          {"А + Б", sum, nullptr},
          {"А - Б", difference, nullptr},
          {"А * Б", product, nullptr},
          {"А / Б", divides ? std::optional<value::Decimal>(quotient) : std::nullopt, nullptr},
          {"А < Б", std::nullopt, order < 0 ? "Истина" : "Ложь"},
          {"А = Б", std::nullopt, order == 0 ? "Истина" : "Ложь"},
          {"А >= Б", std::nullopt, order >= 0 ? "Истина" : "Ложь"},
      };
      for (const auto& check : checks) {
        if (!check.expected && !check.shown) continue;
        const Evaluated result = evaluate(check.expression, nullptr, locals);
        const std::string where = std::string(check.expression) + " with " + left + ", " + right;
        // Two whole numbers whose result leaves 64 bits fail, as they always have.
        const bool whole_operands = locals[0].second.kind() == runtime_kind::integer &&
                                    locals[1].second.kind() == runtime_kind::integer;
        if (whole_operands && check.expected && std::string(check.expression) != "А / Б" &&
            make_number_runtime_value(*check.expected).kind() != runtime_kind::integer) {
          EXPECT_NE(result.code, "ok") << where;
          continue;
        }
        ASSERT_EQ(result.code, "ok") << where;
        if (check.shown) {
          EXPECT_EQ(result.shown, check.shown) << where;
          continue;
        }
        const RuntimeValue expected = make_number_runtime_value(*check.expected);
        EXPECT_EQ(result.shown, test::TestRuntimeContext::display(expected)) << where;
        EXPECT_EQ(result.runtime_kind, expected.kind()) << where;
      }
    }
  }
}

// Conditions and arithmetic of whole locals take a path of their own; its answers, short
// circuits and failures are the general path's.
TEST(Operators, WholeNumberConditions) {
  const NamedValues locals = {{"А", RuntimeValue::from_integer(15)},
                              {"Б", RuntimeValue::from_integer(-4)},
                              {"Т", RuntimeValue::from_text("т")}};
  const struct {
    const char* expression;
    const char* code;
    const char* shown;
  } cases[] = {
      {"А % 3 = 0 ИЛИ А % 5 = 0", "ok", "Истина"},
      {"А % 4 = 0 ИЛИ А % 7 = 0", "ok", "Ложь"},
      {"А < 100 И (Б >= 0 ИЛИ А = -1)", "ok", "Ложь"},
      {"НЕ (А <= Б) И А <> Б", "ok", "Истина"},
      {"-Б > 3", "ok", "Истина"},
      {"А / 5 = 3", "ok", "Истина"},
      {"А / 2 = 7.5", "ok", "Истина"},
      {"А / 2", "ok", "7.5"},
      {"А % -1", "ok", "0"},
      {"Б % 3", "ok", "-1"},
      {"А И Б", "ok", "Истина"},
      {"0 ИЛИ А - 15", "ok", "Ложь"},
      {"А > 0 ИЛИ 1 / 0", "ok", "Истина"},
      {"А < 0 И Т", "ok", "Ложь"},
      {"А > 0 И Т = \"т\"", "ok", "Истина"},
      {"А % 0 = 0", "division-by-zero", ""},
      {"А > 0 И 1 / (А - 15) = 0", "division-by-zero;left=1;right=0", ""},
  };
  for (const auto& c : cases) {
    const Evaluated result = evaluate(c.expression, nullptr, locals);
    EXPECT_EQ(result.code.substr(0, std::string(c.code).size()), c.code) << c.expression;
    if (std::string(c.code) == "ok") EXPECT_EQ(result.shown, c.shown) << c.expression;
  }
}

TEST(Names, ShortCircuitNeverEvaluatesTheSkippedOperand) {
  test::TestRuntimeContext context;
  for (const char* expression :
       {"Истина ИЛИ Х", "Ложь И Х", "?(Истина, 1, Х)", "Истина or Ф()", "Ложь and Ф()"}) {
    context.requests.clear();
    EXPECT_EQ(evaluate(expression, &context).code, "ok") << expression;
    EXPECT_TRUE(context.requests.empty()) << expression;
  }
}

TEST(Names, LocalsResolverAndContext) {
  test::TestRuntimeContext context;
  context.variables["глобальная"] = RuntimeValue::from_integer(7);
  EXPECT_EQ(evaluate("Глобальная + 1", &context).shown, "8");
  EXPECT_EQ(evaluate("Нет", &context).code, "runtime-context-unhandled");
  EXPECT_EQ(evaluate("Нет").code, "expression-parser-failed:token=Нет;kind=3;position=0");
  // ИСТИНА in capitals is a name, not the literal.
  EXPECT_EQ(evaluate("ИСТИНА", &context).code, "runtime-context-unhandled");
  EXPECT_EQ(evaluate("ИСТИНА", nullptr, {{"истина", RuntimeValue::from_integer(3)}}).shown, "3");
  // A receiver name that nothing resolves addresses the context by name.
  context.requests.clear();
  EXPECT_EQ(
      evaluate("Справочник.Товары", &context).code,
      "runtime-context-unhandled;context=Справочник;member=Товары;object-context=;object-handle=");
  EXPECT_EQ(context.requests.back(), "1:Справочник.Товары");
  EXPECT_EQ(evaluate("Справочник", &context).code, "runtime-context-unhandled");
  EXPECT_EQ(evaluate("Х.Поле", nullptr, {{"Х", RuntimeValue::from_integer(1)}}).code,
            "runtime-member-receiver-not-object");
  EXPECT_EQ(evaluate("Пусто.Вид", &context).shown, "");
}

TEST(Names, ArrayElementsOfLocalsAndContext) {
  test::TestRuntimeContext context;
  context.variables["м[2]"] = RuntimeValue::from_text("из контекста");
  EXPECT_EQ(evaluate("М[2]", &context).shown, "из контекста");
  EXPECT_EQ(evaluate("М[1 + 1]", &context).shown, "из контекста");
  EXPECT_EQ(evaluate("М[И]", &context, {{"И", RuntimeValue::from_integer(2)}}).shown,
            "из контекста");
  EXPECT_EQ(evaluate("М[\"а\"]", &context).code, "array-index-not-integer");
}

TEST(Calls, StandaloneCallsGoToTheContextWithByReferenceResults) {
  EXPECT_EQ(evaluate("Ф(1)").code, "runtime-context-unavailable");
  test::TestRuntimeContext context;
  const NamedValues locals = {{"Х", RuntimeValue::from_integer(4)}};
  EXPECT_EQ(evaluate("УдвоитьПараметр(Х + 1)", &context, locals).code,
            "by-reference-argument-required");
  EXPECT_EQ(evaluate("Строка(12) + СтрДлина(\"абв\")", &context).shown, "123");
}

TEST(Calls, ModuleTextProceduresAndHostCallers) {
  const std::string module =
      "Функция Двойное(А)\nВозврат А * 2;\nКонецФункции\n"
      "Процедура Поменять(А)\nА = 5;\nКонецПроцедуры\n";
  const ExecutionOutcome doubled =
      evaluate_source_expression("Двойное(21)", module, nullptr, nullptr, nullptr, nullptr, {}, 0);
  EXPECT_EQ(test::TestRuntimeContext::display(doubled.value), "42");
  const ExecutionOutcome changed = evaluate_source_expression("Поменять(1 + 1)", module, nullptr,
                                                              nullptr, nullptr, nullptr, {}, 0);
  EXPECT_EQ(changed.code, "by-reference-argument-required");
  const ConstProcedureCaller host = [](std::string_view name, const std::vector<RuntimeValue>&) {
    ExecutionOutcome outcome;
    if (name != "Хост") outcome.code = "procedure-not-found";
    outcome.value = RuntimeValue::from_text("хост");
    return outcome;
  };
  EXPECT_EQ(
      test::TestRuntimeContext::display(evaluate_source_expression("Хост()", std::nullopt, &host,
                                                                   nullptr, nullptr, nullptr, {}, 0)
                                            .value),
      "хост");
  // A caller that does not know the name leaves it to the context, not to the module text.
  EXPECT_EQ(
      evaluate_source_expression("Двойное(1)", module, &host, nullptr, nullptr, nullptr, {}, 0)
          .code,
      "runtime-context-unavailable");
}

TEST(StandalonePlans, AnExpressionTooLongForAPlanIsStillEvaluated) {
  std::string sum = "1";
  for (int i = 1; i < 6000; ++i) sum += " + 1";
  const auto prepared = prepare_standalone_expression(sum);
  EXPECT_FALSE(prepared->has_plan());
  const ExecutionOutcome outcome =
      evaluate_source_expression(sum, std::nullopt, nullptr, nullptr, nullptr, nullptr, {}, 0);
  EXPECT_EQ(outcome.code, "ok");
  EXPECT_EQ(test::TestRuntimeContext::display(outcome.value), "6000");
  // A broken expression of that size still reports its parse error.
  const ExecutionOutcome broken = evaluate_source_expression(sum + " +", std::nullopt, nullptr,
                                                             nullptr, nullptr, nullptr, {}, 0);
  EXPECT_NE(broken.code, "ok");
}

TEST(Calls, EntriesWithFewerParts) {
  const NamedValues named = {{"В", RuntimeValue::from_integer(1)},
                             {"Х", RuntimeValue::from_integer(4)}};
  const ValueResolver resolver = [](std::string_view name) -> std::optional<RuntimeValue> {
    if (name == "р") return RuntimeValue::from_integer(10);
    return std::nullopt;
  };
  const std::string module = "Функция Плюс(А)\nВозврат А + В;\nКонецФункции\n";
  EXPECT_EQ(test::TestRuntimeContext::display(
                evaluate_expression_with_locals("Плюс(Х) + Р", module, resolver, nullptr, named, 1)
                    .value),
            "15");
  EXPECT_NE(
      evaluate_expression_with_locals("Р", std::nullopt, ValueResolver(), nullptr, {}, 0).code,
      "ok");
  const LocalProcedureCaller changing = [](std::string_view, std::vector<RuntimeValue>& arguments) {
    arguments.at(0) = RuntimeValue::from_integer(9);
    return ExecutionOutcome();
  };
  EXPECT_EQ(evaluate_expression_in_context("Хост(Х)", &changing, nullptr, nullptr, named).code,
            "ok");
  const ConstProcedureCaller reading = [](std::string_view, const std::vector<RuntimeValue>& a) {
    ExecutionOutcome outcome;
    outcome.value = RuntimeValue::from_integer(a.at(0).integer() * 3);
    return outcome;
  };
  EXPECT_EQ(test::TestRuntimeContext::display(evaluate_expression_in_context_const_args(
                                                  "Хост(Х)", &reading, &resolver, nullptr, named)
                                                  .value),
            "12");
}

TEST(StandalonePlans, MetricsCountPlansAndEvaluationsWhenSwitchedOn) {
  using namespace module_ir;
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_LAZY_BINDING_METRICS", u"1"));
  reset_lazy_binding_metrics();
  const std::string text = "17 * 3 + " + std::to_string(std::rand());
  for (int i = 0; i < 2; ++i)
    evaluate_source_expression(text, std::nullopt, nullptr, nullptr, nullptr, nullptr, {}, 0);
  EXPECT_EQ(lazy_binding_metric(lazy_metric::standalone_plan_built), 1u);
  EXPECT_EQ(lazy_binding_metric(lazy_metric::standalone_plan_found), 1u);
  EXPECT_EQ(lazy_binding_metric(lazy_metric::standalone_plan_kept), 1u);
  EXPECT_EQ(lazy_binding_metric(lazy_metric::tree_evaluation), 2u);
  std::string sum = "1";
  for (int i = 1; i < 6000; ++i) sum += " + 2";
  evaluate_source_expression(sum, std::nullopt, nullptr, nullptr, nullptr, nullptr, {}, 0);
  EXPECT_EQ(lazy_binding_metric(lazy_metric::evaluation_without_plan), 1u);
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_LAZY_BINDING_METRICS", std::nullopt));
  reset_lazy_binding_metrics();
  evaluate_source_expression(text, std::nullopt, nullptr, nullptr, nullptr, nullptr, {}, 0);
  EXPECT_EQ(lazy_binding_metric(lazy_metric::standalone_plan_found), 0u);
  EXPECT_FALSE(lazy_binding_metrics_enabled());
}

TEST(StandalonePlans, CachedOncePerTextAndFreeNames) {
  const auto first = prepare_standalone_expression("А + 1");
  EXPECT_EQ(prepare_standalone_expression("А + 1"), first);
  EXPECT_NE(prepare_standalone_expression("А+1"), first);
  EXPECT_TRUE(first->has_plan());
  EXPECT_EQ(free_expression_names("А.Б + Ф(В) И НЕ Г"), (std::vector<std::string>{"а", "в", "г"}));
  for (int i = 0; i < 520; ++i) prepare_standalone_expression("Х + " + std::to_string(i));
  EXPECT_LE(standalone_plan_cache_size(), kStandalonePlanEntries);
}

TEST(ExpressionTrees, ArgumentsMembersAndBudget) {
  const auto tree_of = [](const char* text) {
    return ExpressionTreeBuilder::build(tokenize_expression(text));
  };
  const struct {
    const char* text;
    int32_t arguments;
    int32_t omitted;
  } calls[] = {{"f(a, , b)", 3, 1}, {"f(a,)", 2, 1}, {"f()", 0, 0}, {"f(,)", 2, 2}};
  for (const auto& c : calls) {
    const auto tree = tree_of(c.text);
    ASSERT_TRUE(tree) << c.text;
    EXPECT_EQ(static_cast<int32_t>(tree->arguments.size()), c.arguments) << c.text;
    EXPECT_EQ(std::count_if(tree->arguments.begin(), tree->arguments.end(),
                            [](const ArgumentEntry& a) { return a.node < 0; }),
              c.omitted)
        << c.text;
  }
  const auto chain = tree_of("Массив.Метод(x).Поле");
  ASSERT_TRUE(chain);
  const ExpressionNode& field = chain->nodes[static_cast<size_t>(chain->root)];
  const ExpressionNode& method = chain->nodes[static_cast<size_t>(field.first)];
  EXPECT_EQ(field.kind, node_kind::member);
  EXPECT_EQ(method.kind, node_kind::member);
  EXPECT_EQ(chain->nodes[static_cast<size_t>(method.first)].kind, node_kind::name);
  EXPECT_EQ(method.receiver_token, 0);
  EXPECT_EQ(field.receiver_token, -1);
  EXPECT_EQ(tree_of("1 + + 2")->nodes.size(), tree_of("1 + 2")->nodes.size());
  EXPECT_FALSE(tree_of("А.1"));
  const std::vector<SourceToken> tokens = tokenize_expression("1 + 2");
  const auto exact = static_cast<uint32_t>(52 * tokens.size() + 28);
  EXPECT_TRUE(ExpressionTreeBuilder::build(tokens, exact));
  EXPECT_FALSE(ExpressionTreeBuilder::build(tokens, exact - 1));
}

}  // namespace
}  // namespace pelmora77::module
