#include "data/dbf/reads/list_read_planning.h"

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/data_dictionary_map.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

const std::vector<database::Field> kJournalColumns = {
    {"IDDOC", 'C', 9, 0}, {"IDDOCDEF", 'C', 4, 0}, {"DATE", 'D', 8, 0},
    {"TIME", 'C', 6, 0},  {"DOCNO", 'C', 10, 0},   {"SP12", 'C', 20, 0}};

ListFilter journal_filter(field::LogicalFieldRef field, const char16_t* text, bool use = true) {
  ListFilter filter;
  filter.field = std::move(field);
  filter.value.plain = text;
  filter.use = use;
  return filter;
}

struct PlanningFixture {
  application::ApplicationModel model;

  PlanningFixture() {
    application::MetadataObject invoice;
    invoice.id = u"46";
    invoice.kind = u"document";
    invoice.name = u"Счет";
    application::MetadataObject goods;
    goods.id = u"33";
    goods.kind = u"catalog";
    goods.name = u"Товары";
    model.objects = {goods, invoice};
    application::MetadataParameter author;
    author.id = u"12";
    model.common_attributes = {author};
  }

  ListPlanningContext journal() const {
    ListPlanningContext context;
    context.layout = &kJournalColumns;
    context.object_kind_code = object_kind::journal;
    context.model = &model;
    return context;
  }
};

TEST(ListReadPlanning, JournalFiltersBecomeColumnConditions) {
  const PlanningFixture fixture;
  value::V7Value table_value;
  table_value.kind = value::kind::value_table;
  ListFilter unstorable = journal_filter(field::LogicalFieldRef::standard_field(7), u"");
  unstorable.value.has_typed = true;
  unstorable.value.typed = table_value;
  const auto kind_field = field::LogicalFieldRef::standard_field(10);
  struct Case {
    const char* name;
    ListFilter filter;
    bool accepted;
    std::string outcome;  // the condition or "code|message"
  };
  const Case cases[] = {
      {"number", journal_filter(field::LogicalFieldRef::standard_field(7), u"0001"), true,
       "DOCNO=0001"},
      {"kind by name", journal_filter(kind_field, u"счет"), true, "IDDOCDEF=1A"},
      {"kind by identity", journal_filter(kind_field, u"46"), true, "IDDOCDEF=1A"},
      {"unknown kind", journal_filter(kind_field, u"Накладная"), false,
       "provider-unavailable|metadata id вида документа не является подтвержденным десятичным "
       "id;field=system:10;selector=Накладная"},
      {"common attribute", journal_filter(field::LogicalFieldRef::attribute_field(u"12"), u"Иван"),
       true, "SP12=Иван"},
      {"field the journal lacks",
       journal_filter(field::LogicalFieldRef::attribute_field(u"13"), u"x"), false,
       "logical-field-unresolved|логическое поле фильтра журнала не разрешено"},
      {"not in use, value ignored",
       [&] {
         ListFilter f = unstorable;
         f.use = false;
         return f;
       }(),
       true, ""},
      {"value without a field text", unstorable, false,
       "filter-value-invalid|типизированное значение фильтра не кодируется для provider"},
  };
  for (const Case& c : cases) {
    ListPlanningContext context = fixture.journal();
    EXPECT_EQ(add_journal_filter(context, c.filter), c.accepted) << c.name;
    std::string outcome;
    if (!context.result.code.empty()) {
      outcome = utf16_to_utf8(context.result.code) + "|" + utf16_to_utf8(context.result.message);
    }
    for (const ColumnCondition& condition : context.conditions) {
      EXPECT_EQ(condition.comparison, comparison::equal);
      outcome += condition.column + "=" + condition.value;
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

TEST(ListReadPlanning, CatalogFilterChecksTheValueBeforeTheUseFlag) {
  PlanningFixture fixture;
  ListPlanningContext context = fixture.journal();
  ListFilter filter = journal_filter(field::LogicalFieldRef::standard_field(1), u"", false);
  filter.value.has_typed = true;
  filter.value.typed.kind = value::kind::value_table;
  EXPECT_FALSE(check_list_filter(context, filter));
  EXPECT_EQ(context.result.code, u"filter-value-invalid");

  const std::vector<database::Field> catalog = {{"ID", 'C', 9, 0}, {"CODE", 'C', 5, 0}};
  ListPlanningContext list;
  list.layout = &catalog;
  list.model = &fixture.model;
  list.object_identity = u"33";
  EXPECT_TRUE(
      check_list_filter(list, journal_filter(field::LogicalFieldRef::standard_field(1), u"A")));
  EXPECT_FALSE(
      check_list_filter(list, journal_filter(field::LogicalFieldRef::standard_field(2), u"A")));
  EXPECT_EQ(list.result.message, u"логическое поле фильтра не разрешено в подтверждённой схеме");
}

TEST(ListReadPlanning, DocumentKindFilterHoldsOneKind) {
  const PlanningFixture fixture;
  ListPlanningContext context = fixture.journal();
  const auto kind_field = field::LogicalFieldRef::standard_field(10);
  EXPECT_TRUE(add_document_kind_filter(context, journal_filter(kind_field, u"Счет")));
  EXPECT_TRUE(add_document_kind_filter(context, journal_filter(kind_field, u"46")));
  EXPECT_EQ(context.document_kind, u"1A");
  EXPECT_FALSE(add_document_kind_filter(context, journal_filter(kind_field, u"47")));
  EXPECT_EQ(context.document_kind, u"1A");
  EXPECT_FALSE(add_document_kind_filter(
      context, journal_filter(field::LogicalFieldRef::standard_field(7), u"46")));
  EXPECT_TRUE(add_document_kind_filter(context, journal_filter(kind_field, u"99", false)));
  EXPECT_EQ(document_kind_filter_text(u"18446744073709551616", &fixture.model), u"");
  EXPECT_EQ(document_kind_filter_text(u"Товары", &fixture.model), u"");  // a catalog
}

TEST(ListReadPlanning, ProjectionsAndSortColumns) {
  const PlanningFixture fixture;
  ListPlanningContext context = fixture.journal();
  add_projected_column(context, std::string("IDDOC"));
  add_projected_column(context, std::u16string(u"IDDOC"));
  add_projected_column(context, std::u16string(u""));
  add_projected_column(context, std::string("NOPE"));
  EXPECT_EQ(context.projection, (std::vector<std::string>{"IDDOC"}));
  EXPECT_TRUE(add_sort_column(context, u"date", true));
  EXPECT_FALSE(add_sort_column(context, u"NOPE", false));
  ASSERT_EQ(context.sort.size(), 1u);
  EXPECT_EQ(context.sort[0], (std::pair<std::string, bool>{"DATE", true}));
  EXPECT_FALSE(add_column_condition(context, u"NOPE", comparison::equal, "x"));

  EXPECT_EQ(ordered_comparison(5), 5);
  EXPECT_EQ(ordered_comparison(6), std::nullopt);
  EXPECT_EQ(join_with_commas({u"a", u"b"}), u"a,b,");
  std::map<std::u16string, std::vector<std::string>> values;
  add_distinct_values(values, u"k", {"a", "b", "a"});
  add_distinct_values(values, u"k", {"b", "c"});
  EXPECT_EQ(values[u"k"], (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ListReadPlanning, TextConditionsAgainstRows) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"IDDOC", 'C', 9, 0}, {"NOTE", 'C', 12, 0}, {"DAY", 'D', 8, 0}};
  spec.rows = {{false,
                {"     1   ",
                 "\xC7\xE0\xEA\xE0\xE7 \xB9"
                 "5",
                 "20240315"}},
               {false, {"     2   ", "", "        "}}};
  test::write_dbf(dir / "DH.DBF", spec);
  const database::Table table = database::read_table(dir / "DH.DBF", true);
  struct Case {
    const char* column;
    int32_t kind;
    const char16_t* value;
    bool fails_row_0;
    bool fails_row_1;
  };
  const Case cases[] = {
      {"NOTE", comparison::contains, u"КАЗ", false, true},
      {"NOTE", comparison::not_contains, u"каз", true, false},
      {"NOTE", comparison::begins_with, u"заказ №", false, true},
      {"NOTE", comparison::empty, u"", true, false},
      {"NOTE", comparison::filled, u"", false, true},
      {"DAY", comparison::contains, u"15.03.2024", false, true},
      {"NOTE", comparison::equal, u"Заказ №5", true, true},  // served by index seeks
      {"NOPE", comparison::filled, u"", true, true},
  };
  for (const Case& c : cases) {
    FilterCondition condition;
    condition.comparison = c.kind;
    condition.value.plain = c.value;
    ConditionEvaluation evaluation;
    evaluation.table = &table;
    evaluation.column = c.column;
    evaluation.condition = &condition;
    EXPECT_EQ(row_fails_condition(evaluation, 0), c.fails_row_0) << c.column << c.kind;
    EXPECT_EQ(row_fails_condition(evaluation, 1), c.fails_row_1) << c.column << c.kind;
  }
}

TEST(ListReadPlanning, ConditionGroupsOverKeySets) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"IDDOC", 'C', 9, 0}};
  for (const char* id : {"     1   ", "     2   ", "     3   ", "     4   "}) {
    spec.rows.push_back({false, {id}});
  }
  test::write_dbf(dir / "1SJOURN.DBF", spec);
  const database::Table journal = database::read_table(dir / "1SJOURN.DBF", true);
  FilterCondition a, b, c;
  c.connector = 1;
  ConditionEvaluation evaluation;
  evaluation.table = &journal;
  evaluation.key_column = "IDDOC";
  evaluation.conditions = {&a, &b, &c};
  evaluation.key_sets = {{"1", "2"}, {"2", "3"}, {"4"}};
  std::vector<uint32_t> passing;
  for (uint32_t row = 0; row < 4; ++row) {
    if (!row_fails_conditions(evaluation, row)) passing.push_back(row);
  }
  EXPECT_EQ(passing, (std::vector<uint32_t>{1, 3}));  // A and B hold for 2, C for 4
}

TEST(ListReadPlanning, KeySetsOfConditionsOverADocumentTable) {
  test::TempDir dir;
  test::DbfSpec spec;
  spec.fields = {{"IDDOC", 'C', 9, 0}, {"SUM", 'N', 8, 2}, {"NOTE", 'C', 8, 0}, {"DAY", 'D', 8, 0}};
  spec.rows = {{false, {"     1   ", "   10.00", "first", "20240115"}},
               {false, {"     2   ", "   25.50", "second", "20240201"}},
               {true, {"     3   ", "   99.00", "deleted", "20240301"}},
               {false, {"     4   ", "    5.00", "", "20240310"}}};
  test::write_dbf(dir / "DH.DBF", spec);
  const database::Table table = database::read_table(dir / "DH.DBF", true);
  struct Case {
    const char* column;
    int32_t kind;
    const char16_t* value;
    std::set<std::string> keys;
  };
  const Case cases[] = {
      {"SUM", comparison::greater, u"9", {"1", "2"}},
      {"SUM", comparison::equal, u"25.5", {"2"}},
      {"SUM", comparison::less_or_equal, u"10", {"1", "4"}},
      {"NOTE", comparison::contains, u"ECO", {"2"}},
      {"NOTE", comparison::empty, u"", {"4"}},
      {"NOPE", comparison::equal, u"1", {}},
      // A date column is compared with the condition value in its stored form, whichever way
      // the date was typed.
      {"DAY", comparison::greater_or_equal, u"01.02.2024", {"2", "4"}},
      {"DAY", comparison::less, u"1.2.24", {"1"}},
      {"DAY", comparison::equal, u"2024-03-10", {"4"}},
      {"DAY", comparison::greater, u"20240201", {"4"}},
  };
  for (const Case& c : cases) {
    FilterCondition condition;
    condition.comparison = c.kind;
    condition.value.plain = c.value;
    std::set<std::string> keys;
    match_condition_rows(table, "IDDOC", c.column, condition, keys);
    EXPECT_EQ(keys, c.keys) << c.column << " " << c.kind;
  }
}

// Journal 70 of documents 50 and 51; document 52 is in no journal. The selection field 90 names
// the header attribute 91 (of 50 and 52) and the line attribute 92 of 51.
struct SelectionFixture {
  test::TempDir dir;
  application::ApplicationModel model;
  DataDictionaryMap tables;

  SelectionFixture() {
    const auto attribute = [](const char16_t* id, bool line) {
      application::MetadataParameter a;
      a.id = id;
      a.table_part = line;
      return a;
    };
    const auto document = [](const char16_t* id, std::vector<application::MetadataParameter> a) {
      application::MetadataObject object;
      object.id = id;
      object.kind = u"document";
      object.name = std::u16string(u"Документ") + id;
      object.attributes = std::move(a);
      return object;
    };
    model.objects = {document(u"50", {attribute(u"91", false)}),
                     document(u"51", {attribute(u"92", true)}),
                     document(u"52", {attribute(u"91", false)})};
    application::JournalDefinition journal;
    journal.id = u"70";
    journal.member_document_ids = {u"50", u"51"};
    model.journals = {journal};
    application::SelectionCriterionDefinition criterion;
    criterion.id = u"90";
    criterion.references = {{u"", u"91", {}}, {u"", u"92", {}}};
    model.selection_criteria = {criterion};
    test::DbfSpec header;
    header.fields = {{"IDDOC", 'C', 9, 0}, {"SP91", 'C', 9, 0}};
    test::write_dbf(dir / "DH50.DBF", header);
    test::write_dbf(dir / "DH52.DBF", header);
    test::DbfSpec lines;
    lines.fields = {{"IDDOC", 'C', 9, 0}, {"LINENO", 'N', 4, 0}, {"SP92", 'C', 9, 0}};
    test::write_dbf(dir / "DT51.DBF", lines);
    tables.document_tables[u"50"] = test::wide(dir / "DH50.DBF");
    tables.document_tables[u"52"] = test::wide(dir / "DH52.DBF");
    tables.document_line_tables[u"51"] = test::wide(dir / "DT51.DBF");
  }

  ListPlanningContext journal() const {
    ListPlanningContext context;
    context.layout = &kJournalColumns;
    context.object_kind_code = object_kind::journal;
    context.object_identity = u"70";
    context.model = &model;
    context.tables = &tables;
    return context;
  }
};

TEST(ListReadPlanning, JournalSelectionFieldsServedByDocumentAttributes) {
  const SelectionFixture fixture;
  ListPlanningContext context = fixture.journal();
  ASSERT_TRUE(add_journal_filter(
      context, journal_filter(field::LogicalFieldRef::attribute_field(u"90"), u"Склад")))
      << utf16_to_utf8(context.result.code) << utf16_to_utf8(context.result.message);
  EXPECT_TRUE(context.conditions.empty());
  ASSERT_EQ(context.selection_filters.size(), 1u);
  const JournalSelectionFilter& filter = context.selection_filters[0];
  EXPECT_EQ(filter.value.plain, u"Склад");
  EXPECT_EQ(filter.columns.header, (std::map<std::u16string, std::u16string>{{u"50", u"SP91"}}));
  EXPECT_EQ(filter.columns.lines,
            (std::map<std::u16string, std::vector<std::u16string>>{{u"51", {u"SP92"}}}));

  // A prepared field is taken from the second map when the first has none.
  ListPlanningContext prepared = fixture.journal();
  prepared.prepared_selection_fields_2[u"95"] = {
      {u"52", field::LogicalFieldRef::attribute_field(u"91")}};
  EXPECT_TRUE(add_journal_selection_filter(
      prepared, journal_filter(field::LogicalFieldRef::attribute_field(u"95"), u"x")));
  EXPECT_EQ(prepared.selection_filters.at(0).columns.header.at(u"52"), u"SP91");

  ListPlanningContext unknown = fixture.journal();
  EXPECT_FALSE(add_journal_filter(
      unknown, journal_filter(field::LogicalFieldRef::attribute_field(u"96"), u"x")));
  EXPECT_EQ(unknown.result.code, u"logical-field-unresolved");
  EXPECT_FALSE(add_journal_selection_filter(
      unknown, journal_filter(field::LogicalFieldRef::attribute_field(u"90"), u"x", false)));
}

TEST(ListReadPlanning, ComparableTextsOfDates) {
  value::V7Value date;
  date.kind = value::kind::date;
  date.date = u"2024-03-15 00:00:00";
  EXPECT_EQ(comparable_field_text(date), u"15.03.2024");
  date.date = u"1.2.49";
  EXPECT_EQ(comparable_field_text(date), u"01.02.2049");
  date.date = u"soon";
  EXPECT_EQ(comparable_field_text(date), u"soon");
  value::V7Value number;
  number.kind = value::kind::number;
  number.number = u"1.50";
  EXPECT_EQ(comparable_field_text(number), u"1.50");
}

}  // namespace
}  // namespace pelmora77::data
