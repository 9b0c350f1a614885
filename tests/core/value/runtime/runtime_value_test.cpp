// Operations on run-time values: construction from text, unary minus, equality, ordering and
// debug descriptions.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_call.h"
#include "core/value/runtime/runtime_value.h"
#include "core/value/runtime/runtime_value_compare.h"
#include "core/value/runtime/runtime_value_debug.h"
#include "core/value/runtime/runtime_value_negate.h"
#include "tests/core/value/value_fixtures.h"

namespace pelmora77::value {
namespace {

using module::RuntimeValue;
using test::account;
using test::catalog_item;
using test::enumeration_value;
using test::object_of;
using test::scalar_of;

RuntimeValue retained(const V7Value& value) {
  RuntimeValue r;
  EXPECT_TRUE(retain_v7_value(value, &r)) << module::describe_runtime_value(r);
  return r;
}

TEST(RuntimeValue, Constructors) {
  const RuntimeValue fresh;
  EXPECT_EQ(fresh.kind(), 0);
  EXPECT_EQ(fresh.value_kind(), 1);
  const RuntimeValue handle = RuntimeValue::from_text_with_context("ctx", "id");
  EXPECT_EQ(handle.kind(), 4);
  EXPECT_EQ(handle.value_kind(), 22);
  EXPECT_EQ(handle.context(), "ctx");
  EXPECT_EQ(handle.text(), "id");
  EXPECT_EQ(RuntimeValue::from_text("t").value_kind(), 3);
  EXPECT_EQ(RuntimeValue::from_boolean(true).value_kind(), 7);

  struct Case {
    int32_t value_kind;
    std::string text;
    int32_t kind;
    int64_t integer;
    bool boolean;
  };
  const std::vector<Case> cases = {
      {7, "1", 2, 0, true},
      {7, "true", 2, 0, true},
      {7, "T", 2, 0, true},
      {7, "0", 2, 0, false},
      {7, "false", 2, 0, false},
      {7, "F", 2, 0, false},
      {7, "TRUE", 3, 0, false},
      {6, "-5", 1, -5, false},
      {6, "+5", 3, 0, false},
      {6, " 5", 3, 0, false},
      {6, "5.0", 3, 0, false},
      {6, "-", 3, 0, false},
      {6, "9223372036854775807", 1, std::numeric_limits<int64_t>::max(), false},
      {6, "9223372036854775808", 3, 0, false},
      {4, "12", 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const RuntimeValue r = module::make_runtime_value_from_text(c.value_kind, std::string(c.text));
    EXPECT_EQ(r.kind(), c.kind);
    EXPECT_EQ(r.value_kind(), c.value_kind);
    EXPECT_EQ(r.integer(), c.integer);
    EXPECT_EQ(r.boolean(), c.boolean);
    EXPECT_EQ(r.text(), c.kind == 3 ? c.text : "");
  }
}

// Each accessor answers for its own kind only; texts of any length, inside the value (up to
// eight bytes) or in a shared block, read back whole.
TEST(RuntimeValue, AccessorsAnswerForTheirKind) {
  struct Case {
    const char* name;
    RuntimeValue value;
    int32_t kind;
    int32_t value_kind;
    int64_t integer;
    bool boolean;
    std::string text;
    std::string context;
  };
  const std::string nul_inside("a\0b", 3);
  const std::vector<Case> cases = {
      {"undefined", RuntimeValue(), 0, 1, 0, false, "", ""},
      {"integer", RuntimeValue::from_integer(-7), 1, 6, -7, false, "", ""},
      {"largest integer", RuntimeValue::from_integer(std::numeric_limits<int64_t>::max()), 1, 6,
       std::numeric_limits<int64_t>::max(), false, "", ""},
      {"true", RuntimeValue::from_boolean(true), 2, 7, 0, true, "", ""},
      {"false", RuntimeValue::from_boolean(false), 2, 7, 0, false, "", ""},
      {"empty text", RuntimeValue::from_text(""), 3, 3, 0, false, "", ""},
      {"eight bytes", RuntimeValue::from_text("12345.67"), 3, 3, 0, false, "12345.67", ""},
      {"nine bytes", RuntimeValue::from_text("123456.78"), 3, 3, 0, false, "123456.78", ""},
      {"text with a NUL", RuntimeValue::from_text(nul_inside), 3, 3, 0, false, nul_inside, ""},
      {"long text", RuntimeValue::from_text(std::string(300, 'x')), 3, 3, 0, false,
       std::string(300, 'x'), ""},
      {"handle", RuntimeValue::from_text_with_context("value_list", "l/1"), 4, 22, 0, false, "l/1",
       "value_list"},
      {"handle without context", RuntimeValue::from_text_with_context("", "l/1"), 4, 22, 0, false,
       "l/1", ""},
      {"empty handle", RuntimeValue::from_text_with_context("", ""), 4, 22, 0, false, "", ""},
      {"number text", module::make_runtime_value_from_text(6, "2.5"), 3, 6, 0, false, "2.5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const RuntimeValue& r : {c.value, RuntimeValue(c.value)}) {
      EXPECT_EQ(r.kind(), c.kind);
      EXPECT_EQ(r.value_kind(), c.value_kind);
      EXPECT_EQ(r.integer(), c.integer);
      EXPECT_EQ(r.boolean(), c.boolean);
      EXPECT_EQ(r.text(), c.text);
      EXPECT_EQ(r.context(), c.context);
      EXPECT_EQ(r.language_type(), "");
      EXPECT_FALSE(r.typed());
      EXPECT_FALSE(r.copy_typed_deep());
    }
  }
}

// Copies share a long text's bytes; a moved-from value keeps its kind, value kind and scalar
// with empty texts and no payload; assignments release what they replace (checked by the
// sanitizers).
TEST(RuntimeValue, CopiesShareAndMovesEmptyTheSource) {
  RuntimeValue handle = retained(object_of(kind::value_list, u"list/with/a/long/identity"));
  handle.set_language_type("ValueList");
  const RuntimeValue copy = handle;
  EXPECT_EQ(copy.text().data(), handle.text().data());
  EXPECT_EQ(copy.context().data(), handle.context().data());
  EXPECT_EQ(copy.language_type().data(), handle.language_type().data());
  EXPECT_EQ(copy.typed(), handle.typed());

  RuntimeValue moved = std::move(handle);
  EXPECT_EQ(moved.text(), "list/with/a/long/identity");
  EXPECT_EQ(moved.context(), "value_list");
  EXPECT_EQ(moved.language_type(), "ValueList");
  EXPECT_EQ(handle.kind(), 4);  // a moved-from value is in a promised state
  EXPECT_EQ(handle.value_kind(), kind::value_list);
  EXPECT_EQ(handle.text(), "");
  EXPECT_EQ(handle.context(), "");
  EXPECT_EQ(handle.language_type(), "");
  EXPECT_FALSE(handle.typed());

  RuntimeValue number = RuntimeValue::from_integer(5);
  RuntimeValue moved_number = std::move(number);
  EXPECT_EQ(number.integer(), 5);
  EXPECT_EQ(moved_number.integer(), 5);

  RuntimeValue short_text = RuntimeValue::from_text("short");
  RuntimeValue moved_short = std::move(short_text);
  EXPECT_EQ(moved_short.text(), "short");
  EXPECT_EQ(short_text.text(), "");

  RuntimeValue target = RuntimeValue::from_text(std::string(40, 'y'));
  target.set_language_type("first");
  target.set_language_type("second");
  EXPECT_EQ(target.language_type(), "second");
  target.set_language_type("");
  EXPECT_EQ(target.language_type(), "");
  target = copy;
  EXPECT_EQ(target.text(), copy.text());
  EXPECT_EQ(target.language_type(), "ValueList");
  target = RuntimeValue::from_boolean(true);
  EXPECT_TRUE(target.boolean());
  EXPECT_EQ(target.text(), "");
  RuntimeValue& same = target;
  target = static_cast<const RuntimeValue&>(same);
  target = std::move(same);
  EXPECT_TRUE(target.boolean());
  target.set_value_kind(kind::boolean);
  EXPECT_EQ(target.value_kind(), kind::boolean);
}

// The shared texts count their holders atomically, as the payload's shared pointer does.
TEST(RuntimeValue, CopiesOnManyThreads) {
  const RuntimeValue handle =
      RuntimeValue::from_text_with_context("value_table", std::string(64, 'h'));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&handle] {
      std::vector<RuntimeValue> copies;
      for (int i = 0; i < 2000; ++i) {
        copies.push_back(handle);
        if (copies.size() == 16) copies.clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(handle.text(), std::string(64, 'h'));
  EXPECT_EQ(handle.context(), "value_table");
}

TEST(RuntimeValue, Negation) {
  struct Case {
    const char* name;
    RuntimeValue operand;
    std::string code;  // empty for success
    int32_t kind = 0;
    int64_t integer = 0;
    std::string text = {};
  };
  RuntimeValue integer_of_string = RuntimeValue::from_integer(3);
  integer_of_string.set_value_kind(4);
  RuntimeValue inconsistent = RuntimeValue::from_integer(4);
  inconsistent.set_typed(retained(scalar_of(kind::number, u"3")).typed());
  const std::vector<Case> cases = {
      {"integer", RuntimeValue::from_integer(5), "", 1, -5},
      {"retained integer", retained(scalar_of(kind::number, u"7")), "", 1, -7},
      {"smallest integer", RuntimeValue::from_integer(std::numeric_limits<int64_t>::min()),
       "integer-overflow"},
      {"largest integer", RuntimeValue::from_integer(std::numeric_limits<int64_t>::max()), "", 1,
       -std::numeric_limits<int64_t>::max()},
      {"integer of another kind", integer_of_string, "type-error"},
      {"integer with an inconsistent payload", inconsistent, "type-error"},
      {"undefined", RuntimeValue(), "", 1, 0},
      {"decimal", retained(scalar_of(kind::number, u"12.50")), "", 3, 0, "-12.5"},
      {"negative decimal", retained(scalar_of(kind::number, u"-0.5")), "", 3, 0, "0.5"},
      {"huge number", retained(scalar_of(kind::number, u"99999999999999999999")), "", 3, 0,
       "-99999999999999999999"},
      {"number as text", module::make_runtime_value_from_text(6, "2.5"), "", 3, 0, "-2.5"},
      {"string", RuntimeValue::from_text("abc"), "type-error"},
      {"boolean", RuntimeValue::from_boolean(true), "type-error"},
      {"reference", retained(catalog_item(u"Goods", u"1")), "type-error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuntimeValue out = RuntimeValue::from_text("untouched");
    std::string error = "stale";
    const bool ok = negate_runtime_value(c.operand, &out, &error);
    EXPECT_EQ(ok, c.code.empty());
    EXPECT_EQ(error, c.code);
    if (!ok) {
      EXPECT_EQ(out.text(), "untouched");
      continue;
    }
    EXPECT_EQ(out.kind(), c.kind);
    EXPECT_EQ(out.value_kind(), kind::number);
    EXPECT_EQ(out.integer(), c.integer);
    EXPECT_EQ(out.text(), c.text);
    V7Value restored;
    EXPECT_TRUE(restore_v7_value(out, &restored, &error)) << error;
  }
  std::string error;
  EXPECT_FALSE(negate_runtime_value(RuntimeValue::from_integer(1), nullptr, &error));
  EXPECT_EQ(error, "runtime-value-target-null");
}

TEST(RuntimeValue, Equality) {
  struct Case {
    const char* name;
    RuntimeValue a;
    RuntimeValue b;
    bool equal;
    bool equal_without_object_text;
  };
  V7Value detailed = catalog_item(u"Goods", u"1");
  detailed.reference.type_detail = u"detail";
  RuntimeValue handle_a = RuntimeValue::from_text_with_context("value_list", "l/1");
  const std::vector<Case> cases = {
      {"same handle text", handle_a, handle_a, true, false},
      {"same element, other type detail", retained(catalog_item(u"Goods", u"1")),
       retained(detailed), true, true},
      {"accounts normalised", retained(account(u"41 0 1")), retained(account(u"41 1")), true, true},
      {"different elements", retained(catalog_item(u"Goods", u"1")),
       retained(catalog_item(u"Goods", u"2")), false, false},
      {"reference and its bare handle", retained(catalog_item(u"Goods", u"1")),
       [] {
         RuntimeValue r = retained(catalog_item(u"Goods", u"1"));
         r.set_typed(nullptr);
         return r;
       }(),
       true, false},
      {"integers", RuntimeValue::from_integer(3), RuntimeValue::from_integer(3), true, true},
      {"integer and text", RuntimeValue::from_integer(3), RuntimeValue::from_text("3"), false,
       false},
      {"texts", RuntimeValue::from_text("a"), RuntimeValue::from_text("a"), true, true},
      {"booleans", RuntimeValue::from_boolean(true), RuntimeValue::from_boolean(false), false,
       false},
      {"undefined and empty", RuntimeValue(), retained(set_empty_v7_value()), true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(module::runtime_values_equal(c.a, c.b, true), c.equal) << c.name;
    EXPECT_EQ(module::runtime_values_equal(c.a, c.b, false), c.equal_without_object_text) << c.name;
  }
}

// A runtime context that answers "Строка" with a fixed text per handle.
class PresentingContext : public module::IRuntimeContext {
 public:
  void call(module::RuntimeResponse& response, const module::RuntimeRequest& request) override {
    ++calls;
    last_request = request;
    response.handled = true;
    response.ok = true;
    response.code = "ok";
    response.value =
        RuntimeValue::from_text("shown " + std::string(request.arguments.at(0).text()));
  }
  int calls = 0;
  module::RuntimeRequest last_request;
};

class RefusingContext : public module::IRuntimeContext {
 public:
  void call(module::RuntimeResponse& response, const module::RuntimeRequest&) override {
    response.handled = true;
    response.ok = false;
    response.code = "refused";
  }
};

TEST(RuntimeValue, Ordering) {
  int32_t order = 5;
  EXPECT_TRUE(compare_runtime_values(RuntimeValue::from_integer(2),
                                     retained(scalar_of(kind::number, u"10.5")), nullptr, order));
  EXPECT_EQ(order, -1);
  EXPECT_TRUE(compare_runtime_values(retained(scalar_of(kind::number, u"1.50")),
                                     RuntimeValue::from_text("1.5"), nullptr, order));
  EXPECT_EQ(order, 0);
  // A value that does not restore does not compare.
  EXPECT_FALSE(compare_runtime_values(module::make_runtime_value_from_text(5, "junk"),
                                      RuntimeValue::from_text("a"), nullptr, order));

  const RuntimeValue list = retained(object_of(kind::value_list, u"l/1"));
  EXPECT_FALSE(compare_runtime_values(list, RuntimeValue::from_text("a"), nullptr, order));
  PresentingContext context;
  ASSERT_TRUE(compare_runtime_values(list, RuntimeValue::from_text("shown l/2"), &context, order));
  EXPECT_EQ(order, -1);
  EXPECT_EQ(context.calls, 1);
  EXPECT_EQ(context.last_request.kind, 1);
  EXPECT_EQ(context.last_request.name, "Строка");
  EXPECT_EQ(context.last_request.member, "Строка");
  ASSERT_EQ(context.last_request.arguments.size(), 1u);
  EXPECT_EQ(context.last_request.arguments[0].text(), "l/1");
  RefusingContext refusing;
  EXPECT_FALSE(compare_runtime_values(list, RuntimeValue::from_text("a"), &refusing, order));
}

TEST(RuntimeValue, DebugDescriptions) {
  EXPECT_EQ(module::describe_runtime_value(RuntimeValue()),
            "kind=0,value-kind=1,integer=0,boolean=0,context=,text=,language-type=,typed=0");
  EXPECT_EQ(module::describe_runtime_value(RuntimeValue::from_text("a;b\tc\r\nd")),
            "kind=3,value-kind=3,integer=0,boolean=0,context=,text=a,b c  d,language-type=,"
            "typed=0");
  V7Value item = catalog_item(u"Goods;x", u"1");
  EXPECT_EQ(module::describe_runtime_value(retained(item)),
            "kind=4,value-kind=8,integer=0,boolean=0,context=pelmora77.reference.catalog.Goods,x,"
            "text=1,language-type=,typed=1,typed-kind=8,typed-reference=1,typed-scalar=,"
            "typed-decimal=,typed-meta=Goods,x,typed-storage=1,typed-empty=0");
  const RuntimeValue arguments[] = {RuntimeValue::from_integer(-1),
                                    RuntimeValue::from_boolean(true)};
  EXPECT_EQ(module::describe_runtime_arguments(arguments, 2),
            "argc=2;arg0={kind=1,value-kind=6,integer=-1,boolean=0,context=,text=,language-type=,"
            "typed=0};arg1={kind=2,value-kind=7,integer=0,boolean=1,context=,text=,"
            "language-type=,typed=0}");
  EXPECT_EQ(module::describe_runtime_arguments(nullptr, 0), "argc=0");
}

}  // namespace
}  // namespace pelmora77::value
