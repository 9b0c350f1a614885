#include "data/dbf/reads/list_filter_conditions.h"

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

const std::vector<database::Field> kCatalogColumns = {{"ID", 'C', 9, 0},
                                                      {"CODE", 'C', 5, 0},
                                                      {"DESCR", 'C', 20, 0},
                                                      {"PARENTID", 'C', 9, 0},
                                                      {"PARENTEXT", 'C', 9, 0}};

FilterValue plain_filter(const char16_t* text) {
  FilterValue value;
  value.plain = text;
  return value;
}

struct FilterFixture {
  application::ApplicationModel model;
  BindingRegistry bindings;

  FilterFixture() {
    BindingEntry lost;
    lost.object_kind_code = object_kind::catalog;
    lost.identity = u"33";
    lost.field = field::LogicalFieldRef::attribute_field(u"99");
    lost.storage_kind = storage_kind::attribute_column;
    lost.column = u"SP99";
    lost.confirmed = true;
    bindings.add(lost);
  }

  ListFilterContext context() const {
    ListFilterContext c;
    c.layout = &kCatalogColumns;
    c.object_kind_code = object_kind::catalog;
    c.object_identity = u"33";
    c.model = &model;
    c.bindings = &bindings;
    return c;
  }
};

TEST(ListFilterConditions, EachFilterAddsItsConditionOrItsError) {
  const FilterFixture fixture;
  value::V7Value table_value;
  table_value.kind = value::kind::value_table;
  FilterValue typed_table;
  typed_table.has_typed = true;
  typed_table.typed = table_value;
  value::V7Value group;
  group.kind = value::kind::catalog_reference;
  group.has_reference = true;
  group.reference.object_kind = u"catalog";
  group.reference.metadata = u"33";
  group.reference.storage = u"dbf-id:202020202031202020";
  FilterValue typed_group;
  typed_group.has_typed = true;
  typed_group.typed = group;
  struct Case {
    const char* name;
    ListFilter filter;
    bool result;
    std::string outcome;  // the condition added or the error code
  };
  const auto standard = field::LogicalFieldRef::standard_field;
  const Case cases[] = {
      {"code", {standard(1), plain_filter(u"А-1"), true}, true, "CODE=А-1"},
      {"not in use", {standard(1), plain_filter(u"x"), false}, true, ""},
      {"empty parent", {standard(3), plain_filter(u""), true}, true, "PARENTID#         "},
      {"parent by identity",
       {standard(3), plain_filter(u"dbf-id:202020202031202020"), true},
       true,
       "PARENTID#     1   "},
      {"parent by reference", {standard(3), typed_group, true}, true, "PARENTID#     1   "},
      {"parent by name",
       {standard(3), plain_filter(u"Группа"), true},
       false,
       "parent-identity-invalid"},
      {"owner by name",
       {standard(4), plain_filter(u"Склад"), true},
       false,
       "owner-identity-invalid"},
      {"typed value without a field text",
       {standard(2), typed_table, true},
       false,
       "filter-value-invalid"},
      {"presentation only",
       {field::LogicalFieldRef::named_field(u"Картинка"), plain_filter(u"x"), true},
       false,
       "logical-field-unresolved"},
      {"standard column the table lacks",
       {standard(7), plain_filter(u"1"), true},
       false,
       "logical-field-unresolved"},
  };
  for (const Case& c : cases) {
    ListFilterContext context = fixture.context();
    EXPECT_EQ(encode_list_filter_condition(context, c.filter), c.result) << c.name;
    std::string outcome = utf16_to_utf8(context.error_code);
    for (const auto& [column, text] : context.conditions) outcome += column.name + "=" + text;
    for (const auto& [column, bytes] : context.exact_identities) {
      outcome += utf16_to_utf8(column) + "#" + bytes;
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(context.used_columns.size(), c.outcome.empty() || !c.result ? 0u : 1u) << c.name;
  }
  // A journal column is routed without a look at the layout: a layout without it is a fault of
  // the caller, not of the filter.
  application::ApplicationModel journal_model;
  application::MetadataParameter author;
  author.id = u"99";
  journal_model.common_attributes = {author};
  ListFilterContext context = fixture.context();
  context.object_kind_code = object_kind::journal;
  context.model = &journal_model;
  context.bindings = nullptr;
  EXPECT_EQ(test::error_of([&] {
              encode_list_filter_condition(context, {field::LogicalFieldRef::attribute_field(u"99"),
                                                     plain_filter(u"x"), true});
            }),
            "filter DBF field is absent");
}

TEST(StandardFieldValues, PutIntoAnObjectRead) {
  test::TempDir dir;
  test::DbfSpec journal;
  journal.fields = {{"IDDOC", 'C', 9, 0}, {"DOCNO", 'C', 10, 0}, {"TIME", 'C', 6, 0}};
  journal.rows = {{false, {"     7   ", "0001", "7579C0"}}};
  test::write_dbf(dir / "1SJOURN.DBF", journal);
  const database::Table table = database::read_table(dir / "1SJOURN.DBF", true);
  std::vector<ObjectReadField> fields = {
      {field::LogicalFieldRef::standard_field(7), u"Номер", u"old"}};
  const StandardFieldReadContext context{&table.fields, &table.rows[0], &fields};
  put_standard_field_value(context, 7, u"DOCNO");
  put_standard_field_value(context, 9, u"TIME");
  put_standard_field_value(context, 8, u"DATE");  // the table has no such column
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0].value, u"0001");
  EXPECT_EQ(fields[1].field, field::LogicalFieldRef::standard_field(9));
  EXPECT_EQ(fields[1].caption, u"Время");
  EXPECT_EQ(fields[1].value, u"12:00:00");
}

}  // namespace
}  // namespace pelmora77::data
