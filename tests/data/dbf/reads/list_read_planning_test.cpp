#include "data/dbf/reads/list_read_planning.h"

#include <gtest/gtest.h>

#include "data/dbf/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"

namespace pelmora77::data {
namespace {

const std::vector<database::Field> kPlanJournalLayout = {
    {"IDDOC", 'C', 9, 0},  {"IDDOCDEF", 'C', 4, 0}, {"DATE", 'D', 8, 0},   {"TIME", 'C', 6, 0},
    {"DOCNO", 'C', 10, 0}, {"CLOSED", 'N', 1, 0},   {"ISMARK", 'L', 1, 0},
};

const std::vector<database::Field> kPlanCatalogLayout = {
    {"ID", 'C', 9, 0}, {"CODE", 'C', 5, 0}, {"DESCR", 'C', 25, 0}};

application::ApplicationModel plan_model_with_invoice() {
  application::ApplicationModel model;
  application::MetadataObject catalog;
  catalog.id = u"33";
  catalog.kind = u"catalog";
  catalog.name = u"Счет";
  model.objects.push_back(catalog);
  application::MetadataObject invoice;
  invoice.id = u"3045";
  invoice.kind = u"document";
  invoice.name = u"Счет";
  model.objects.push_back(invoice);
  return model;
}

// Refuses to store every typed value, as for a value of a type no column can hold.
std::optional<std::u16string> refuse_every_value(const value::V7Value&) { return std::nullopt; }

ReadFilter plan_filter(field::LogicalFieldRef field, bool use, std::u16string text) {
  ReadFilter filter;
  filter.field = std::move(field);
  filter.use = use;
  filter.value_text = std::move(text);
  return filter;
}

TEST(ListReadPlanning, OnlyKindsZeroToFiveAreOrdered) {
  for (int32_t kind = -1; kind <= 11; ++kind) {
    const bool ordered = kind >= 0 && kind <= 5;
    EXPECT_EQ(ordered_comparison(kind).has_value(), ordered) << kind;
    if (ordered) EXPECT_EQ(*ordered_comparison(kind), kind);
  }
}

TEST(ListReadPlanning, UnstorableValueFailsCatalogFilterEvenWhenUnused) {
  ReadPlanningContext catalog;
  catalog.layout = &kPlanCatalogLayout;
  catalog.object_kind_code = object_kind::catalog;
  catalog.encode_value = refuse_every_value;
  ReadFilter filter = plan_filter(field::LogicalFieldRef::standard_field(1), false, u"7");
  filter.typed_value = value::V7Value{};
  EXPECT_FALSE(check_list_filter(catalog, filter));
  EXPECT_EQ(catalog.result.code, u"filter-value-invalid");
  EXPECT_EQ(catalog.result.message, u"типизированное значение фильтра не кодируется для provider");

  // The journal page looks at a filter's value only when the filter takes part.
  ReadPlanningContext journal;
  journal.layout = &kPlanJournalLayout;
  journal.encode_value = refuse_every_value;
  EXPECT_TRUE(add_journal_filter(journal, filter));
  EXPECT_TRUE(journal.result.code.empty());
  EXPECT_TRUE(journal.conditions.empty());
}

TEST(ListReadPlanning, CatalogFilterNeedsAStoredColumn) {
  ReadPlanningContext context;
  context.layout = &kPlanCatalogLayout;
  EXPECT_TRUE(check_list_filter(
      context, plan_filter(field::LogicalFieldRef::standard_field(1), true, u"001")));
  // Field 8 (document date) has no column in a catalog table.
  EXPECT_FALSE(check_list_filter(
      context, plan_filter(field::LogicalFieldRef::standard_field(8), true, u"01.01.2024")));
  EXPECT_EQ(context.result.code, u"logical-field-unresolved");
  EXPECT_EQ(context.result.message, u"логическое поле фильтра не разрешено в подтверждённой схеме");
  ReadPlanningContext unused;
  unused.layout = &kPlanCatalogLayout;
  EXPECT_TRUE(check_list_filter(
      unused, plan_filter(field::LogicalFieldRef::standard_field(8), false, u"01.01.2024")));
}

TEST(ListReadPlanning, DocumentKindTextFromIdOrName) {
  const application::ApplicationModel model = plan_model_with_invoice();
  struct Case {
    const char16_t* value;
    const char16_t* kind;
  } cases[] = {
      {u"46", u"1A"},
      {u"0", u"0"},
      {u"Счет", u"2CL"},  // 3045 in base 36; the catalog of the same name is not a document kind
      {u"СЧЕТ", u"2CL"},
      {u"Накладная", u""},
      {u"18446744073709551616", u""},  // beyond 64 bits and no such name
      {u"", u""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(document_kind_filter_text(cases[i].value, &model), cases[i].kind) << "case " << i;
  }
  EXPECT_EQ(document_kind_filter_text(u"Счет", nullptr), u"");
}

TEST(ListReadPlanning, JournalKindFilterSeeksBase36Kind) {
  const application::ApplicationModel model = plan_model_with_invoice();
  struct Case {
    const char16_t* value;
    const char* condition;  // empty: the filter fails
  } cases[] = {{u"Счет", "2CL"}, {u"46", "1A"}, {u"Приход", ""}};
  for (const Case& c : cases) {
    ReadPlanningContext context;
    context.layout = &kPlanJournalLayout;
    context.model = &model;
    const bool added = add_journal_filter(
        context, plan_filter(field::LogicalFieldRef::standard_field(10), true, c.value));
    if (std::string(c.condition).empty()) {
      EXPECT_FALSE(added);
      EXPECT_EQ(context.result.code, u"provider-unavailable");
      EXPECT_TRUE(context.result.message.starts_with(
          u"metadata id вида документа не является подтвержденным десятичным id;field="));
      EXPECT_TRUE(context.result.message.ends_with(u";selector=Приход"));
      continue;
    }
    ASSERT_TRUE(added);
    ASSERT_EQ(context.conditions.size(), 1u);
    EXPECT_EQ(context.conditions[0].column, "IDDOCDEF");
    EXPECT_EQ(context.conditions[0].comparison, comparison::equal);
    EXPECT_EQ(context.conditions[0].value_text, c.condition);
  }
}

TEST(ListReadPlanning, JournalFilterOnUnstoredFieldIsUnresolved) {
  ReadPlanningContext context;
  context.layout = &kPlanJournalLayout;
  EXPECT_FALSE(add_journal_filter(
      context, plan_filter(field::LogicalFieldRef::named_field(u"Контрагент"), true, u"x")));
  EXPECT_EQ(context.result.code, u"logical-field-unresolved");
  EXPECT_EQ(context.result.message, u"логическое поле фильтра журнала не разрешено");
}

TEST(ListReadPlanning, DocumentKindFilterHoldsOneKind) {
  const application::ApplicationModel model = plan_model_with_invoice();
  ReadPlanningContext context;
  context.model = &model;
  const auto kind = field::LogicalFieldRef::standard_field(10);
  EXPECT_TRUE(add_document_kind_filter(context, plan_filter(kind, true, u"Счет")));
  EXPECT_TRUE(add_document_kind_filter(context, plan_filter(kind, true, u"3045")));
  EXPECT_EQ(context.document_kind_text, u"2CL");
  EXPECT_FALSE(add_document_kind_filter(context, plan_filter(kind, true, u"46")));
  EXPECT_EQ(context.document_kind_text, u"2CL");
  EXPECT_TRUE(add_document_kind_filter(context, plan_filter(kind, false, u"46")));
  EXPECT_FALSE(add_document_kind_filter(
      context, plan_filter(field::LogicalFieldRef::standard_field(8), true, u"46")));
  ReadPlanningContext fresh;
  EXPECT_FALSE(add_document_kind_filter(fresh, plan_filter(kind, true, u"Нет такого")));
  EXPECT_TRUE(fresh.document_kind_text.empty());
}

TEST(ListReadPlanning, ColumnsMustExistInTheLayout) {
  ReadPlanningContext context;
  context.layout = &kPlanJournalLayout;
  EXPECT_TRUE(add_sort_column(context, u"date", true));
  EXPECT_FALSE(add_sort_column(context, u"LINENO", false));
  ASSERT_EQ(context.sort.size(), 1u);
  EXPECT_EQ(context.sort[0].column, "DATE");
  EXPECT_TRUE(context.sort[0].descending);

  add_projected_column(context, u"iddoc");
  add_projected_column(context, std::string("IDDOC"));
  add_projected_column(context, u"");
  add_projected_column(context, u"NOPE");
  EXPECT_EQ(context.projection, std::vector<std::string>{"IDDOC"});

  EXPECT_FALSE(add_column_condition(context, u"NOPE", comparison::equal, u"1"));
  EXPECT_TRUE(add_column_condition(context, u"docno", comparison::begins_with, u"А-"));
  ASSERT_EQ(context.conditions.size(), 1u);
  EXPECT_EQ(context.conditions[0].column, "DOCNO");
  EXPECT_EQ(context.conditions[0].value_text, "А-");
}

TEST(ListReadPlanning, ComparableTextWritesDatesDayFirst) {
  struct Case {
    int32_t kind;
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {value::kind::date, u"2024-02-01", u"01.02.2024"},
      {value::kind::date, u"1.2.24", u"01.02.2024"},
      {value::kind::date, u"1.2.49", u"01.02.2049"},
      {value::kind::date, u"1.2.50", u"01.02.1950"},
      {value::kind::date, u"2024-02-01 10:11:12", u"01.02.2024"},
      {value::kind::date, u"вчера", u"вчера"},
      {value::kind::string, u"2024-02-01", u"2024-02-01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(comparable_field_text({c.kind, c.text}), c.expected);
  }
}

// Five documents of one header table: key, description, date and sum.
class ConditionRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::DbfSpec spec;
    spec.fields = {{"IDDOC", 'C', 9}, {"DESCR", 'C', 20}, {"DOCDATE", 'D', 8}, {"SUM", 'N', 10, 2}};
    const auto row = [](std::string id, std::string descr, std::string date, std::string sum) {
      return test::DbfRowSpec{false, {id, descr, date, sum}};
    };
    spec.rows = {row("     1   ", "Paper supply", "20240201", "10.00"),
                 row("     2   ", "paper return", "20240202", "250.00"),
                 row("     3   ", "Ink", "20240201", "99.50"),
                 row("     4   ", "", "20240305", "0.00"),
                 row("     5   ", "Toner and paper", "20240201", "1000.00")};
    const auto path = dir_ / "DH100.DBF";
    test::write_dbf(path, spec);
    table_ = database::read_dbf_table(path, true);
    evaluation_.table = &table_;
    evaluation_.key_column = u"IDDOC";
  }

  std::vector<std::u16string> matching(int32_t kind, std::u16string column, std::u16string value) {
    evaluation_.conditions = {ReadCondition{{}, kind, std::move(value), std::nullopt, 0}};
    evaluation_.condition_columns = {std::move(column)};
    std::unordered_set<std::u16string> keys;
    match_condition_rows(evaluation_, 0, keys);
    std::vector<std::u16string> sorted(keys.begin(), keys.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

  test::TempDir dir_;
  database::Table table_;
  ConditionEvaluation evaluation_;
};

TEST_F(ConditionRowsTest, EveryKindSelectsItsRows) {
  using Keys = std::vector<std::u16string>;
  struct Case {
    int32_t kind;
    const char16_t* column;
    const char16_t* value;
    Keys keys;
  } cases[] = {
      {comparison::contains, u"DESCR", u"PAPER", {u"1", u"2", u"5"}},
      {comparison::not_contains, u"DESCR", u"paper", {u"3", u"4"}},
      {comparison::begins_with, u"DESCR", u"pa", {u"1", u"2"}},
      {comparison::is_empty, u"DESCR", u"", {u"4"}},
      {comparison::is_filled, u"DESCR", u"", {u"1", u"2", u"3", u"5"}},
      {comparison::equal, u"DOCDATE", u"01.02.2024", {u"1", u"3", u"5"}},
      {comparison::not_equal, u"DOCDATE", u"01.02.2024", {u"2", u"4"}},
      {comparison::less, u"SUM", u"99.5", {u"1", u"4"}},
      {comparison::less_or_equal, u"SUM", u"99.5", {u"1", u"3", u"4"}},
      {comparison::greater, u"SUM", u"99.5", {u"2", u"5"}},
      {comparison::greater_or_equal, u"SUM", u"250", {u"2", u"5"}},
      {comparison::contains, u"MISSING", u"a", {}},
      {comparison::equal, u"MISSING", u"a", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matching(c.kind, c.column, c.value), c.keys) << c.kind;
  }
}

TEST_F(ConditionRowsTest, OrderedKindsNeverPassTheRowTest) {
  evaluation_.conditions = {ReadCondition{{}, comparison::equal, u"Ink", std::nullopt, 0}};
  evaluation_.condition_columns = {u"DESCR"};
  for (uint32_t row = 0; row < 5; ++row) EXPECT_TRUE(row_fails_condition(evaluation_, 0, row));
}

TEST_F(ConditionRowsTest, TypedValueIsComparedInItsColumnText) {
  // Text-match kinds compare with the text as typed; the others with the typed value's text.
  evaluation_.encode_value = [](const value::V7Value&) {
    return std::optional<std::u16string>(u"250.00");
  };
  ReadCondition typed{{}, comparison::equal, u"not a number", value::V7Value{}, 0};
  evaluation_.conditions = {typed};
  evaluation_.condition_columns = {u"SUM"};
  std::unordered_set<std::u16string> keys;
  match_condition_rows(evaluation_, 0, keys);
  EXPECT_EQ(keys, (std::unordered_set<std::u16string>{u"2"}));

  evaluation_.encode_value = refuse_every_value;
  keys.clear();
  match_condition_rows(evaluation_, 0, keys);
  EXPECT_TRUE(keys.empty());
}

TEST_F(ConditionRowsTest, GroupsAreJoinedByOr) {
  // (DESCR contains "paper" AND SUM > 100) OR DOCDATE = 05.03.2024
  evaluation_.conditions = {
      ReadCondition{{}, comparison::contains, u"paper", std::nullopt, 0},
      ReadCondition{{}, comparison::greater, u"100", std::nullopt, 0},
      ReadCondition{{}, comparison::equal, u"05.03.2024", std::nullopt, kConnectorNewGroup},
  };
  evaluation_.condition_columns = {u"DESCR", u"SUM", u"DOCDATE"};
  match_all_condition_rows(evaluation_);
  const bool fails[] = {true, false, true, false, false};
  for (uint32_t row = 0; row < 5; ++row) {
    EXPECT_EQ(row_fails_conditions(evaluation_, row), fails[row]) << row;
  }
  // A journal row carries the same key with its padding.
  EXPECT_FALSE(row_fails_conditions(evaluation_, std::u16string(u"     5   ")));
  EXPECT_TRUE(row_fails_conditions(evaluation_, std::u16string(u"     9   ")));
}

}  // namespace
}  // namespace pelmora77::data
