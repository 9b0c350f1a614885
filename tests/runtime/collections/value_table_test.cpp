// Value tables: the state's consistency rules, argument and column-reference reading, cell
// conversion, and the members through a runtime of their own.
#include "runtime/collections/value_table_runtime.h"

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"

namespace pelmora77::module {
namespace {

RuntimeValue number_text(std::string_view text) {
  return make_runtime_value_from_text(value::kind::number, text);
}
RuntimeValue text(std::string_view value) { return RuntimeValue::from_text(value); }
RuntimeValue integer(int64_t value) { return RuntimeValue::from_integer(value); }

// A runtime with one table; calls go through `call`.
struct TableFixture : ::testing::Test {
  TableFixture() : runtime("t", nullptr) {
    handle = runtime.create_table().value;
    id = std::string(handle.text());
  }
  RuntimeResponse call(RuntimeResponse (ValueTableRuntime::*member)(const RuntimeRequest&),
                       std::vector<RuntimeValue> arguments = {}) {
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = "value_table";
    request.owner = id;
    request.arguments = std::move(arguments);
    return (runtime.*member)(request);
  }
  ValueTableSnapshot& table() { return *runtime.find_table(id); }
  ValueTableRuntime runtime;
  RuntimeValue handle;
  std::string id;
};

TEST_F(TableFixture, DebugConversion) {
  EXPECT_TRUE(call(&ValueTableRuntime::new_column, {text("Сумма"), text("Число")}).ok);
  EXPECT_EQ(table().default_values[0].value_kind(), 6);
  EXPECT_EQ(table().default_values[0].kind(), 1);
  call(&ValueTableRuntime::new_row);
  RuntimeResponse set =
      call(&ValueTableRuntime::set_value, {integer(1), text("Сумма"), text("12.50")});
  EXPECT_TRUE(set.ok) << set.code;
  EXPECT_EQ(table().rows[0][0].text(), "12.5");
}

}  // namespace
}  // namespace pelmora77::module
