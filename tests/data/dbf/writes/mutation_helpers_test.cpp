// Diagnostic texts of field changes, the document descriptor of a mutation and the refusal of
// the constant writers.
#include "data/dbf/writes/mutation_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/value/applied/v7_value.h"
#include "tests/core/value/value_fixtures.h"

namespace pelmora77::data {
namespace {

using test::scalar_of;

TEST(MutationHelpers, FieldChangesAreDescribedByRouteAndValueText) {
  value::V7Value table;
  table.kind = value::kind::value_table;
  field::LogicalFieldRef inconsistent = field::LogicalFieldRef::standard_field(6);
  inconsistent.name = u"stray";
  struct Case {
    const char* name;
    FieldChange change;
    const char16_t* appended;
  } cases[] = {
      {"untyped text", FieldChange(field::LogicalFieldRef::standard_field(6), u"true"),
       u"|h:system:6=true"},
      {"typed number",
       FieldChange(field::LogicalFieldRef::attribute_field(u"12"),
                   scalar_of(value::kind::number, u"12.5")),
       u"|h:metadata:12=12.5"},
      {"typed without a field text", FieldChange(field::LogicalFieldRef::standard_field(2), table),
       u"|h:system:2=<typed-invalid>"},
      {"no field", FieldChange(inconsistent, u"x"), u"|h:<none>=x"},
  };
  for (const Case& c : cases) {
    std::u16string text = u"start";
    describe_field_change(text, c.change, u"h:");
    EXPECT_EQ(text, std::u16string(u"start") + c.appended) << c.name;
  }
}

TEST(MutationHelpers, ADocumentDescriptorNeedsTheCallersTextANumberAndAFullDate) {
  const auto number = [](std::u16string text) {
    return FieldChange(field::LogicalFieldRef::standard_field(7), std::move(text));
  };
  const auto date = [](int32_t kind, std::u16string text) {
    return FieldChange(field::LogicalFieldRef::standard_field(8), scalar_of(kind, text));
  };
  struct Case {
    const char* name;
    std::vector<FieldChange> changes;
    const char16_t* caller;
    bool present;
    const char16_t* number = u"";
    const char16_t* date = u"";
  } cases[] = {
      {"date value",
       {number(u"A-1"), date(value::kind::date, u"2024-03-15 10:20:30")},
       u"Приход",
       true,
       u"A-1",
       u"2024-03-15"},
      {"eight digits",
       {date(value::kind::scalar, u"20240315"), number(u"A-2")},
       u"Приход",
       true,
       u"A-2",
       u"2024-03-15"},
      {"the last change wins",
       {number(u"A-1"), number(u"A-3"), date(value::kind::scalar, u"2024-03-16")},
       u"Приход",
       true,
       u"A-3",
       u"2024-03-16"},
      {"short date", {number(u"A-1"), date(value::kind::scalar, u"2024-3-1")}, u"Приход", false},
      {"no number", {date(value::kind::scalar, u"20240315")}, u"Приход", false},
      {"no caller text", {number(u"A-1"), date(value::kind::scalar, u"20240315")}, u"", false},
  };
  for (const Case& c : cases) {
    DocumentMutationRequest request;
    request.header_changes = c.changes;
    const auto descriptor = document_number_and_date(request, c.caller);
    ASSERT_EQ(descriptor.has_value(), c.present) << c.name;
    if (!descriptor) continue;
    EXPECT_EQ(descriptor->kind_code, 2) << c.name;
    EXPECT_EQ(descriptor->caller_text, c.caller) << c.name;
    EXPECT_EQ(descriptor->second_text, u"") << c.name;
    EXPECT_EQ(descriptor->number, c.number) << c.name;
    EXPECT_EQ(descriptor->date, c.date) << c.name;
  }
}

TEST(MutationHelpers, AWriteFailureIsNotOk) {
  const ConstantWriteResult failure =
      make_write_failure(u"constant-definition-required", u"message");
  EXPECT_FALSE(failure.ok);
  EXPECT_EQ(failure.code, u"constant-definition-required");
  EXPECT_EQ(failure.message, u"message");
}

}  // namespace
}  // namespace pelmora77::data
