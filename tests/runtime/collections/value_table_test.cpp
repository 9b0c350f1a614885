// Value tables: the state's consistency rules, argument and column-reference reading, cell
// conversion, and the members through a runtime of their own, its registration and its
// choice dialog.
#include "runtime/collections/value_table_runtime.h"

#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/registry/global_context.h"
#include "runtime/registry/linked_runtime_call.h"

namespace pelmora77::module {
namespace {

RuntimeValue number_text(std::string_view text) {
  return make_runtime_value_from_text(value::kind::number, text);
}
RuntimeValue text(std::string_view value) { return RuntimeValue::from_text(value); }
RuntimeValue string_value(std::string_view value) {
  return make_runtime_value_from_text(value::kind::string, value);
}
RuntimeValue integer(int64_t value) { return RuntimeValue::from_integer(value); }

std::string shown(const RuntimeValue& value) {
  if (value.kind() == runtime_kind::integer) return std::to_string(value.integer());
  if (value.kind() == runtime_kind::boolean) return value.boolean() ? "true" : "false";
  if (value.kind() == runtime_kind::none) return "undefined";
  return std::string(value.text());
}

using Member = RuntimeResponse (ValueTableRuntime::*)(const RuntimeRequest&);

// A runtime with one table of the scope "t".
struct ValueTableFixture : ::testing::Test {
  ValueTableFixture() : runtime("t", nullptr) {
    handle = runtime.create_table().value;
    id = std::string(handle.text());
  }
  RuntimeResponse call(Member member, std::vector<RuntimeValue> arguments = {},
                       bool result_expected = true) {
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = "value_table";
    request.owner = id;
    request.arguments = std::move(arguments);
    request.result_expected = result_expected;
    return (runtime.*member)(request);
  }
  std::string code(Member member, std::vector<RuntimeValue> arguments = {}) {
    const RuntimeResponse response = call(member, std::move(arguments));
    return response.ok ? "ok:" + shown(response.value) : response.code;
  }
  // Columns Вид (untyped) and Сумма (number) with the given rows.
  void fill(const std::vector<std::pair<RuntimeValue, RuntimeValue>>& rows) {
    call(&ValueTableRuntime::new_column, {text("Вид")});
    call(&ValueTableRuntime::new_column, {text("Сумма"), text("Число")});
    for (const auto& [kind, sum] : rows) {
      call(&ValueTableRuntime::new_row);
      table().rows.back() = {kind, sum};
    }
  }
  std::string column(size_t index) {
    std::string out;
    for (const auto& row : table().rows) out += (out.empty() ? "" : " ") + shown(row[index]);
    return out;
  }
  ValueTableSnapshot& table() { return *runtime.find_table(id); }
  ValueTableRuntime runtime;
  RuntimeValue handle;
  std::string id;
};

TEST(ValueTableArguments, IntegerConversion) {
  const struct {
    RuntimeValue value;
    std::optional<int64_t> expected;
  } cases[] = {
      {integer(7), 7},
      {number_text("0.75"), 0},
      {number_text("-0.5"), 0},
      {number_text("12.9"), 12},
      {number_text("-3.5"), -3},
      {number_text("9223372036854775808"), std::nullopt},
      {number_text("-9223372036854775808"), INT64_MIN},
      {text("12abc"), std::nullopt},
      {text("  -15\t"), -15},
      {text("+5"), std::nullopt},
      {text("4.5"), std::nullopt},
      {text(" "), std::nullopt},
      {RuntimeValue::from_boolean(true), std::nullopt},
  };
  for (const auto& c : cases) {
    int64_t out = 0;
    const bool ok = integer_from_value(c.value, out);
    EXPECT_EQ(ok, c.expected.has_value()) << c.value.text();
    if (ok && c.expected) {
      EXPECT_EQ(out, *c.expected) << c.value.text();
    }
  }
  EXPECT_EQ(exact_integer_from_value(number_text("5.0")), 5);
  EXPECT_EQ(exact_integer_from_value(number_text("5.5")), std::nullopt);
  EXPECT_EQ(exact_integer_from_value(text("5")), std::nullopt);
}

TEST(ValueTableArguments, ColumnReferencesAndLists) {
  ValueTableSnapshot table;
  table.identifiers = {"A", "B", "C"};
  const struct {
    RuntimeValue reference;
    std::optional<uint32_t> expected;
  } cases[] = {
      {integer(1), 0},  {text("3"), 2},  {text("003"), 2}, {integer(0), {}},
      {integer(4), {}}, {text("0"), {}}, {text("4"), {}},  {text("-1"), {}},
      {text(" 1"), {}}, {text("B"), 1},  {text("b"), {}},  {RuntimeValue(), {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolve_value_table_column(c.reference, table), c.expected) << shown(c.reference);

  // A digit identifier is a column number while the number is in range.
  ValueTableSnapshot wide;
  for (int i = 1; i <= 20; ++i) wide.identifiers.push_back(i == 3 ? "12" : "c" + std::to_string(i));
  EXPECT_EQ(resolve_value_table_column(text("12"), wide), 11u);
  wide.identifiers.resize(5);
  EXPECT_EQ(resolve_value_table_column(text("12"), wide), 2u);

  EXPECT_EQ(parse_value_table_column_list(text(" A ,, B,A ")),
            (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(parse_value_table_column_list(integer(-2)), std::vector<std::string>{"-2"});
  EXPECT_EQ(parse_value_table_column_list(RuntimeValue::from_boolean(true)), std::nullopt);
}

TEST(ValueTableArguments, CellConversionFollowsTheColumnDefault) {
  const RuntimeValue number_default = value_table_column_default(text("Число"), nullptr);
  const RuntimeValue string_default = value_table_column_default(text("Строка"), nullptr);
  EXPECT_EQ(shown(number_default), "0");
  EXPECT_EQ(string_default.value_kind(), value::kind::string);
  // "String" is no built-in type name: it goes to the resolver, here absent.
  EXPECT_EQ(value_table_column_default(text("String"), nullptr).kind(), runtime_kind::none);
  EXPECT_EQ(shown(value_table_column_default(
                text("Справочник.Товары"),
                [](const RuntimeValue&) -> std::optional<RuntimeValue> { return text("ref"); })),
            "ref");
  const struct {
    RuntimeValue value;
    RuntimeValue column_default;
    std::optional<std::string> expected;
  } cases[] = {
      {text("abc"), number_default, std::nullopt},
      {text(""), number_default, "0"},
      {text("7.50"), number_default, "7.5"},
      {text("007"), number_default, "7"},
      {text(" 7"), number_default, std::nullopt},
      {RuntimeValue(), number_default, "0"},
      {RuntimeValue::from_boolean(true), string_default, std::nullopt},
      {integer(12), string_default, "12"},
      {RuntimeValue::from_boolean(true), RuntimeValue(), "true"},
  };
  for (const auto& c : cases) {
    const std::optional<RuntimeValue> converted =
        convert_to_value_table_column(c.value, c.column_default);
    EXPECT_EQ(converted.has_value(), c.expected.has_value()) << shown(c.value);
    if (converted && c.expected) {
      EXPECT_EQ(shown(*converted), *c.expected) << shown(c.value);
    }
  }
  EXPECT_EQ(convert_to_value_table_column(integer(12), string_default)->value_kind(),
            value::kind::string);
}

TEST(ValueTableState, SchemaCheckAndShapeLease) {
  ValueTableSnapshot table;
  EXPECT_TRUE(value_table_schema_is_valid(table));
  EXPECT_EQ(table.shape_generation, 1u);
  ValueTableRuntime runtime("s", nullptr);
  const std::string id(runtime.create_table().value.text());
  RuntimeRequest request;
  request.owner = id;
  request.arguments = {text("A")};
  runtime.new_column(request);
  request.arguments = {text("B")};
  runtime.new_column(request);
  ValueTableSnapshot& live = *runtime.find_table(id);
  const struct {
    std::vector<uint32_t> order;
    bool valid;
  } orders[] = {{{1, 0}, true}, {{0, 0}, false}, {{0, 2}, false}, {{}, true}};
  for (const auto& c : orders) {
    ValueTableSnapshot copy = live;
    copy.display_order = c.order;
    EXPECT_EQ(value_table_schema_is_valid(copy), c.valid);
  }
  ValueTableSnapshot short_row = live;
  short_row.rows.push_back({RuntimeValue()});
  EXPECT_FALSE(value_table_schema_is_valid(short_row));

  const ValueTableSnapshot before = live;
  ValueTableRuntime::BoundColumnRead bound;
  std::string error;
  ASSERT_TRUE(bind_value_table_column(runtime, runtime.create_table().value, "A", &bound, &error) ==
              false);
  EXPECT_EQ(error, "value-table-column-not-found");
  ASSERT_TRUE(bind_value_table_column(runtime, ValueTableSessionStorage::make_handle(id), "B",
                                      &bound, &error));
  EXPECT_EQ(bound.column, 1u);
  request.arguments = {text("A")};
  EXPECT_TRUE(runtime.delete_column(request).ok);
  EXPECT_FALSE(before.shape_lease->valid);  // a copy taken before the change sees it
  EXPECT_FALSE(bound.shape_lease->valid);
  EXPECT_TRUE(live.shape_lease->valid);
  EXPECT_EQ(live.shape_generation, 4u);  // two columns added, one deleted
}

TEST_F(ValueTableFixture, ColumnsAreAddedWithTheirDefaultsAndChecked) {
  call(&ValueTableRuntime::new_row);
  EXPECT_EQ(code(&ValueTableRuntime::new_column), "ok:1");
  EXPECT_EQ(table().identifiers[0], "anonymous-column-1");
  EXPECT_EQ(table().current_column, 0u);
  EXPECT_EQ(table().rows[0].size(), 1u);
  EXPECT_EQ(code(&ValueTableRuntime::new_column, {text("Сумма"), text("Число")}), "ok:2");
  EXPECT_EQ(shown(table().rows[0][1]), "0");
  EXPECT_EQ(table().captions[1], "Сумма");
  // A repeated identifier makes a second column; lookups find the first.
  EXPECT_EQ(code(&ValueTableRuntime::new_column, {text("Сумма")}), "ok:3");
  EXPECT_EQ(resolve_value_table_column(text("Сумма"), table()), 1u);
  const RuntimeValue none;
  EXPECT_EQ(code(&ValueTableRuntime::new_column, {text("Ш"), none, none, none, none, integer(-1)}),
            "value-table-column-width-invalid");
  EXPECT_EQ(code(&ValueTableRuntime::new_column, {text("Д"), none, integer(-1)}), "ok:4");
  EXPECT_EQ(table().lengths[3], -1);
  EXPECT_EQ(code(&ValueTableRuntime::set_column_parameters, {text("Д"), none, integer(-1)}),
            "value-table-column-length-invalid");
  for (const auto& [alignment, expected] : std::vector<std::pair<int64_t, std::string>>{
           {4, "value-table-column-alignment-invalid"}, {3, "ok:5"}}) {
    EXPECT_EQ(code(&ValueTableRuntime::new_column,
                   {text("В"), none, none, none, none, none, none, integer(alignment)}),
              expected);
  }
  // Inserting at a position, and the column count grown and cut.
  EXPECT_EQ(code(&ValueTableRuntime::insert_column, {text("Б"), integer(1)}), "ok:1");
  EXPECT_EQ(table().identifiers[0], "Б");
  EXPECT_EQ(code(&ValueTableRuntime::insert_column, {text("Я"), integer(0)}),
            "value-table-column-position-invalid");
  EXPECT_EQ(code(&ValueTableRuntime::column_count, {integer(2)}), "ok:6");
  EXPECT_EQ(table().identifiers, (std::vector<std::string>{"Б", "anonymous-column-1"}));
  EXPECT_TRUE(value_table_schema_is_valid(table()));
  EXPECT_EQ(code(&ValueTableRuntime::column_count, {integer(0)}), "ok:2");
  EXPECT_EQ(table().current_column, std::nullopt);
  EXPECT_EQ(table().rows[0].size(), 0u);
}

TEST_F(ValueTableFixture, RowCountAddsRowsWithNewIdentitiesAndCuts) {
  fill({{text("a"), integer(1)}});
  EXPECT_EQ(code(&ValueTableRuntime::row_count, {integer(3)}), "ok:1");
  EXPECT_EQ(table().row_ids, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(table().current_row, 2u);
  EXPECT_EQ(column(1), "1 0 0");
  EXPECT_EQ(code(&ValueTableRuntime::row_count, {integer(0)}), "ok:3");
  EXPECT_EQ(table().current_row, std::nullopt);
  EXPECT_EQ(code(&ValueTableRuntime::row_count, {integer(-1)}), "value-table-row-count-invalid");
  // Another table of the same storage continues the identities.
  const std::string other(runtime.create_table().value.text());
  RuntimeRequest request;
  request.owner = other;
  runtime.new_row(request);
  EXPECT_EQ(runtime.find_table(other)->row_ids, std::vector<uint64_t>{4});
  EXPECT_EQ(runtime.find_table(other)->instance_identity, 2);
}

TEST_F(ValueTableFixture, RowEditingKeepsIdentitiesCurrentRowAndSelection) {
  fill({{text("A"), integer(1)}, {text("B"), integer(2)}, {text("C"), integer(3)}});
  const std::vector<uint64_t> ids = table().row_ids;
  EXPECT_EQ(code(&ValueTableRuntime::new_row, {integer(0)}), "value-table-row-position-invalid");
  call(&ValueTableRuntime::current_row, {integer(2)});
  EXPECT_EQ(code(&ValueTableRuntime::shift_row, {integer(1)}), "ok:3");
  EXPECT_EQ(column(0), "A C B");
  EXPECT_EQ(table().row_ids, (std::vector<uint64_t>{ids[0], ids[2], ids[1]}));
  EXPECT_EQ(code(&ValueTableRuntime::shift_row, {integer(-5), integer(2)}), "ok:1");
  EXPECT_EQ(column(0), "C A B");
  EXPECT_EQ(code(&ValueTableRuntime::shift_row, {text("x")}), "value-table-row-shift-invalid");
  EXPECT_EQ(code(&ValueTableRuntime::shift_row, {integer(1), integer(9)}),
            "value-table-row-out-of-range");

  // Deleting the row a loop stands on keeps the loop on the next row.
  call(&ValueTableRuntime::select_rows);
  std::string seen;
  while (call(&ValueTableRuntime::next_row).value.integer() == 1) {
    const std::string kind = shown(table().rows[*table().current_row][0]);
    seen += kind;
    if (kind == "A") call(&ValueTableRuntime::delete_row);
  }
  EXPECT_EQ(seen, "CAB");
  EXPECT_EQ(column(0), "C B");
  // Deleting the current last row makes the new last row current.
  EXPECT_EQ(table().current_row, 1u);
  call(&ValueTableRuntime::delete_row);
  EXPECT_EQ(table().current_row, 0u);
  call(&ValueTableRuntime::delete_rows);
  EXPECT_EQ(code(&ValueTableRuntime::delete_row), "ok:undefined");
  call(&ValueTableRuntime::new_row);
  call(&ValueTableRuntime::current_row, {integer(0)});
  EXPECT_EQ(code(&ValueTableRuntime::delete_row), "value-table-current-row-unavailable");
  EXPECT_EQ(code(&ValueTableRuntime::next_row), "value-table-selection-not-open");
}

TEST_F(ValueTableFixture, CurrentRowAndFindValue) {
  EXPECT_EQ(code(&ValueTableRuntime::current_row, {integer(5)}), "ok:0");  // empty: no failure
  fill({{text("1"), integer(1)}, {integer(5), integer(2)}, {text("x"), integer(5)}});
  call(&ValueTableRuntime::current_row, {integer(0)});
  EXPECT_EQ(code(&ValueTableRuntime::current_row, {integer(2)}), "ok:0");
  EXPECT_EQ(code(&ValueTableRuntime::current_row), "ok:2");
  EXPECT_EQ(code(&ValueTableRuntime::current_row, {integer(5)}), "value-table-row-out-of-range");
  EXPECT_EQ(code(&ValueTableRuntime::current_row, {number_text("1.5")}),
            "value-table-row-out-of-range");

  RuntimeResponse found = call(&ValueTableRuntime::find_value, {integer(5), integer(0)});
  EXPECT_EQ(found.value.integer(), 1);
  EXPECT_EQ(found.out_arguments[1]->integer(), 2);
  found = call(&ValueTableRuntime::find_value, {integer(5), integer(3), text("Сумма")});
  EXPECT_EQ(found.out_arguments[1]->integer(), 3);
  EXPECT_EQ(found.out_arguments[2]->integer(), 2);
  // An integer never matches a text of the same digits.
  found = call(&ValueTableRuntime::find_value, {integer(1), integer(0), integer(1)});
  EXPECT_EQ(found.value.integer(), 0);
  EXPECT_EQ(found.out_arguments[1]->integer(), 0);
}

TEST_F(ValueTableFixture, ColumnMembersReadAndWriteTheCurrentRow) {
  fill({});
  RuntimeRequest read;
  read.kind = request_kind::object_member;
  read.name = "value_table";
  read.owner = id;
  read.member = "Сумма";
  EXPECT_EQ(shown(runtime.dynamic_member(read).value), "0");
  RuntimeRequest write = read;
  write.arguments = {integer(5)};
  EXPECT_TRUE(runtime.dynamic_member(write).ok);
  EXPECT_TRUE(table().rows.empty());
  call(&ValueTableRuntime::new_row);
  write.arguments = {text("12.50")};
  EXPECT_EQ(shown(runtime.dynamic_member(write).value), "12.5");
  write.arguments = {text("abc")};
  EXPECT_EQ(runtime.dynamic_member(write).code, "value-table-column-type-conversion-invalid");
  call(&ValueTableRuntime::current_row, {integer(0)});
  write.arguments = {integer(1)};
  EXPECT_EQ(runtime.dynamic_member(write).code, "value-table-current-row-unavailable");
  read.member = "сумма";  // identifiers compare by bytes
  EXPECT_FALSE(runtime.dynamic_member(read).handled);
}

TEST_F(ValueTableFixture, GroupingSumsExactDecimalsInFirstSeenOrder) {
  fill({{text("A"), number_text("0.1")},
        {text("B"), integer(2)},
        {text("A"), number_text("0.2")},
        {text("B"), integer(3)},
        {text("C"), string_value("")},
        {text("C"), integer(4)}});
  call(&ValueTableRuntime::select_rows);
  const uint64_t generation = table().shape_generation;
  EXPECT_EQ(code(&ValueTableRuntime::group_by, {text("Вид, Нет"), text("Сумма")}), "ok:undefined");
  EXPECT_EQ(column(0), "A B C");
  EXPECT_EQ(column(1), "0.3 5 ");  // the empty string of C's first row stays
  EXPECT_EQ(table().rows[1][1].kind(), runtime_kind::integer);
  EXPECT_EQ(table().current_row, 0u);
  EXPECT_EQ(table().shape_generation, generation + 1);
  EXPECT_EQ(code(&ValueTableRuntime::next_row), "value-table-selection-not-open");
  EXPECT_EQ(code(&ValueTableRuntime::group_by, {text("Нет,Тоже")}),
            "value-table-collapse-group-required;arg-kind=3;arg-text=Нет,Тоже;columns=Вид,Сумма");
  EXPECT_EQ(code(&ValueTableRuntime::group_by, {text("Вид"), text("Сумма,Сумма")}),
            "value-table-collapse-sum-column-invalid");
  // Grouping by the sum column multiplies equal values by their count.
  EXPECT_EQ(code(&ValueTableRuntime::group_by, {integer(1), text("1")}), "ok:undefined");
}

TEST_F(ValueTableFixture, GroupingKeepsRowsHoldingTableHandlesApart) {
  fill({{handle, integer(1)},
        {handle, integer(2)},
        {text("x"), integer(3)},
        {text("x"), integer(4)}});
  EXPECT_TRUE(call(&ValueTableRuntime::group_by, {integer(1), integer(2)}).ok);
  EXPECT_EQ(column(1), "1 2 7");
}

TEST_F(ValueTableFixture, SortOrdersNumbersBeforeTextsAndFailsWithoutMovingRows) {
  fill({{text("10"), number_text("10")},
        {text("9"), number_text("9")},
        {integer(1), integer(9)},
        {text("a"), integer(9)}});
  EXPECT_TRUE(call(&ValueTableRuntime::sort, {text("Сумма")}).ok);
  EXPECT_EQ(column(0), "9 1 a 10");  // equal sums keep their order
  EXPECT_TRUE(call(&ValueTableRuntime::sort, {text("Вид")}).ok);
  EXPECT_EQ(column(0), "1 10 9 a");  // a number first, then texts by bytes
  EXPECT_TRUE(call(&ValueTableRuntime::sort, {text("-Вид")}).ok);
  EXPECT_EQ(column(0), "a 9 10 1");
  EXPECT_TRUE(call(&ValueTableRuntime::sort, {text("Сумма-,Вид")}).ok);
  EXPECT_EQ(column(0), "10 1 9 a");
  for (const char* bad : {"+Вид-", "**Вид", "Ви-д", "", "Вид,", "7"})
    EXPECT_EQ(code(&ValueTableRuntime::sort, {text(bad)}), "value-table-column-not-found") << bad;
  EXPECT_EQ(code(&ValueTableRuntime::sort, {text("Вид"), integer(2)}),
            "value-table-sort-documents-by-date-invalid");
  table().rows[3][1] = number_text("1e5");
  call(&ValueTableRuntime::current_row, {integer(2)});
  EXPECT_EQ(code(&ValueTableRuntime::sort, {text("Сумма")}), "value-table-sort-number-invalid");
  EXPECT_EQ(column(0), "10 1 9 a");
  EXPECT_EQ(table().current_row, 1u);
}

TEST_F(ValueTableFixture, TotalIsExactAndCachedUntilTheContentChanges) {
  fill({{text("a"), number_text("0.1")},
        {text("b"), number_text("0.2")},
        {text("c"), RuntimeValue()}});
  EXPECT_EQ(code(&ValueTableRuntime::total, {text("Сумма")}), "ok:0.3");
  table().rows[0][1] = integer(100);  // not through a member: the cache still answers
  EXPECT_EQ(code(&ValueTableRuntime::total, {integer(2)}), "ok:0.3");
  call(&ValueTableRuntime::set_value, {integer(1), integer(2), integer(2)});
  EXPECT_EQ(code(&ValueTableRuntime::total, {integer(2)}), "ok:2.2");
  table().rows[2][1] = string_value("x");
  ++table().content_revision;
  EXPECT_EQ(code(&ValueTableRuntime::total, {integer(2)}), "value-table-total-value-not-number");
  EXPECT_EQ(code(&ValueTableRuntime::total, {integer(1)}), "value-table-total-value-not-number");
  EXPECT_EQ(code(&ValueTableRuntime::total, {text("Нет")}), "value-table-column-not-found");
}

TEST_F(ValueTableFixture, UnloadIntoAListGoesThroughTheUnloader) {
  fill({{text("a"), integer(1)}, {text("b"), integer(2)}});
  EXPECT_EQ(
      code(&ValueTableRuntime::unload, {RuntimeValue::from_text_with_context("value_list", "l/1"),
                                        RuntimeValue(), RuntimeValue(), text("Сумма")}),
      "value-table-unload-list-unavailable");
  std::vector<RuntimeValue> received;
  runtime.set_list_unloader(
      [&received](const RuntimeValue&, std::vector<RuntimeValue>& values, std::string*) {
        received = values;
        return true;
      });
  EXPECT_TRUE(
      call(&ValueTableRuntime::unload, {RuntimeValue::from_text_with_context("value_list", "l/1"),
                                        integer(2), RuntimeValue(), text("Сумма")})
          .ok);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].integer(), 2);
  EXPECT_EQ(code(&ValueTableRuntime::unload, {integer(1)}), "value-table-unload-target-required");
  EXPECT_EQ(code(&ValueTableRuntime::unload,
                 {RuntimeValue(), RuntimeValue(), RuntimeValue(), text("Вид,Вид")}),
            "value-table-unload-column-not-found");
  // Unloading a table into itself keeps its identity.
  const int64_t identity = table().instance_identity;
  EXPECT_TRUE(call(&ValueTableRuntime::unload, {handle, integer(2)}).ok);
  EXPECT_EQ(column(0), "b");
  EXPECT_EQ(table().instance_identity, identity);
}

TEST(ValueTableStorage, RestoreCompletesStatesAndKeepsIdentities) {
  ValueTableSessionStorage storage;
  ValueTableSnapshot state;
  state.identifiers = {"A", "B"};
  state.captions = {"A", "B"};
  state.widths = {0, 0};
  state.visible = {true, true};
  state.default_values = {RuntimeValue(), RuntimeValue()};
  state.rows = {{integer(1), integer(2)}, {integer(3), integer(4)}};
  state.row_ids = {7, 3};
  state.current_column = 5;
  RuntimeValue handle;
  std::string error;
  ASSERT_TRUE(storage.restore_saved_table(state, &handle, nullptr, "s", &error)) << error;
  const ValueTableSnapshot& restored = *storage.find_by_value(handle);
  EXPECT_EQ(restored.current_column, 0u);
  EXPECT_EQ(restored.display_order, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(storage.next_row_id(), 8u);
  state.captions.pop_back();
  EXPECT_FALSE(storage.restore_saved_table(state, &handle, &handle, "s", &error));
  EXPECT_EQ(error, "saved-value-table-shape-invalid");
  EXPECT_FALSE(storage.load_rows_from_value(handle, {"A", "B", "A"}, {}, &error));
  EXPECT_EQ(error, "value-table-column-invalid");
  EXPECT_TRUE(storage.load_rows_from_value(handle, {}, {}, &error));
  EXPECT_EQ(storage.find_by_value(handle)->instance_identity, 1);
}

TEST_F(ValueTableFixture, ChoiceGoesThroughTheSelectionDialog) {
  fill({{text("a"), integer(1)}, {text("b"), integer(2)}, {text("c"), integer(3)}});
  EXPECT_EQ(code(&ValueTableRuntime::choose_row), "selection-dialog-unavailable");
  SelectionDialogRequest seen;
  SelectionDialogResult answer{true, "ok", 1, 3, {}};
  runtime.set_selection_dialog([&](const SelectionDialogRequest& request) {
    seen = request;
    return answer;
  });
  call(&ValueTableRuntime::column_visibility, {text("Вид"), integer(0)});
  EXPECT_EQ(code(&ValueTableRuntime::choose_row, {RuntimeValue(), RuntimeValue(), text("5")}),
            "value-table-choose-timeout-invalid");
  RuntimeResponse chosen =
      call(&ValueTableRuntime::choose_row, {integer(3), text("Выбор"), integer(5)});
  EXPECT_EQ(chosen.value.integer(), 1);
  EXPECT_EQ(chosen.out_arguments[0]->integer(), 3);
  EXPECT_EQ(table().current_row, 2u);
  ASSERT_EQ(seen.headers.size(), 1u);  // the hidden column is not shown
  EXPECT_EQ(seen.headers[0].text, "Сумма");
  EXPECT_EQ(seen.timeout_milliseconds, 5000);
  EXPECT_EQ(seen.initial_position, 3u);
  EXPECT_EQ(code(&ValueTableRuntime::choose_row, {integer(4)}),
            "value-table-choose-position-invalid");
  answer = {true, "ok", 0, 0, {}};
  EXPECT_EQ(code(&ValueTableRuntime::choose_row), "ok:0");
  answer = {false, "selection-dialog-create-failed", 0, 0, {}};
  EXPECT_EQ(code(&ValueTableRuntime::choose_row), "selection-dialog-create-failed");
}

TEST_F(ValueTableFixture, PostingRowsAndBoundReads) {
  const char* const columns[] = {"счет_дебета",
                                 "субконто_дебета",
                                 "счет_кредита",
                                 "субконто_кредита",
                                 "сумма",
                                 "количество",
                                 "валюта",
                                 "сумма_вал",
                                 "содержание",
                                 "журнал",
                                 "разделитель_учета",
                                 "флагзаписатьпроводки",
                                 "период"};
  for (const char* name : columns)
    call(&ValueTableRuntime::new_column,
         {text(name), std::string_view(name) == "сумма" ? text("Число") : RuntimeValue()});
  RuntimeRequest append;
  append.kind = request_kind::object_member;
  append.name = "value_table";
  append.owner = id;
  append.member = "__append_row_tzprovodka";
  append.arguments.assign(12, RuntimeValue());
  EXPECT_EQ(runtime.dynamic_member(append).code, "value-table-append-row-arity-mismatch");
  ValueTableRuntime::BoundColumnRead sum;
  std::string error;
  ASSERT_TRUE(bind_value_table_column(runtime, handle, "сумма", &sum, &error));
  EXPECT_EQ(shown(runtime.read_bound_current(sum).value), "0");  // no rows: the default
  append.arguments.assign(13, RuntimeValue());
  append.arguments[4] = text("2.5");
  EXPECT_EQ(shown(runtime.dynamic_member(append).value), "1");
  EXPECT_EQ(table().current_row, 0u);
  append.arguments[4] = integer(1);
  runtime.dynamic_member(append);
  append.arguments[4] = RuntimeValue();
  runtime.dynamic_member(append);
  EXPECT_EQ(shown(runtime.read_bound_current(sum).value), "0");
  EXPECT_EQ(shown(runtime.read_bound_row(sum, integer(1)).value), "2.5");
  EXPECT_EQ(runtime.read_bound_row(sum, integer(0)).code, "value-table-row-out-of-range");
  EXPECT_EQ(shown(runtime.bound_column_total(sum).value), "3.5");
  // The total is shared with "Итог" through the table's cache.
  table().rows[0][4] = integer(100);
  EXPECT_EQ(code(&ValueTableRuntime::total, {text("сумма")}), "ok:3.5");
  call(&ValueTableRuntime::new_row);  // rows do not make a read stale
  EXPECT_TRUE(runtime.read_bound_current(sum).ok);
  call(&ValueTableRuntime::new_column, {text("лишняя")});
  EXPECT_EQ(runtime.read_bound_current(sum).code, "posting-bound-shape-mismatch");
  // Fourteen columns are no posting shape: the hidden member is not handled.
  EXPECT_FALSE(runtime.dynamic_member(append).handled);
  ValueTableRuntime::BoundColumnRead stale = sum;
  stale.shape_lease = table().shape_lease;
  stale.instance_identity = 99;
  stale.table = nullptr;
  EXPECT_EQ(runtime.bound_column_total(stale).code, "posting-bound-instance-mismatch");
}

TEST(ValueTableRegistration, RevisionAdvancesOnlyAfterSuccessfulChangingMembers) {
  ValueTableRuntime runtime("r", nullptr);
  GlobalContext global;
  ASSERT_TRUE(register_value_table_object(runtime, global));
  EXPECT_FALSE(register_value_table_object(runtime, global));
  RuntimeMethodRegistry& registry = global.registry();
  EXPECT_NE(registry.find_member(2, "value_table", "Очистить"), nullptr);
  EXPECT_NE(registry.find_member(2, "value_table", "Clear"), nullptr);
  EXPECT_NE(registry.find_member(2, "value_table", "Showlmages"), nullptr);
  const std::string id(runtime.create_table().value.text());
  ValueTableSessionStorage& storage = runtime.store();
  auto invoke = [&](const char* member, std::vector<RuntimeValue> arguments) {
    RuntimeRequest request;
    request.kind = request_kind::object_member;
    request.name = "value_table";
    request.owner = id;
    request.member = member;
    request.arguments = std::move(arguments);
    return registry.find_member(2, "value_table", member)->handler(request);
  };
  uint64_t revision = storage.session_revision();
  EXPECT_TRUE(invoke("КоличествоСтрок", {}).ok);
  EXPECT_EQ(storage.session_revision(), ++revision);
  invoke("КоличествоСтрок", {integer(3)});
  EXPECT_EQ(storage.session_revision(), ++revision);
  EXPECT_TRUE(invoke("ТекущаяСтрока", {integer(2)}).ok);
  EXPECT_EQ(storage.session_revision(), revision);
  EXPECT_FALSE(invoke("Сортировать", {text("Нет")}).ok);
  EXPECT_EQ(storage.session_revision(), revision);
  const RuntimeMethodRegistry::MethodEntry* set_value =
      registry.find_member(2, "value_table", "УстановитьЗначение");
  ASSERT_TRUE(set_value->direct_handler);
  DirectCallView view;
  EXPECT_EQ(set_value->direct_handler(view, LinkedDirectContext{}).code,
            "runtime-object-scope-mismatch");
  EXPECT_EQ(storage.session_revision(), revision);
}

}  // namespace
}  // namespace pelmora77::module
