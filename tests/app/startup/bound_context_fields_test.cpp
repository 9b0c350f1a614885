// Reads of a card's bound names by index: module values, object and form fields matched by their
// whole binding (names without letter case), and the errors of bad records.
#include "app/startup/bound_context_fields.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(BoundContextFields, ReadsEachKindOfRecord) {
  const module::RuntimeValue module_value = module::RuntimeValue::from_integer(5);
  const BoundFieldBinding warehouse{u"D1", u"Приход", u"A2", u"Склад"};
  const std::vector<BoundFieldValue> object_fields = {
      {{u"D1", u"Приход", u"A1", u"Контрагент"}, module::RuntimeValue::from_text("К")},
      {warehouse, module::RuntimeValue::from_text("Основной")}};
  BoundContext context;
  context.object_fields = &object_fields;
  context.records = {
      {bound_kind::module_value, &module_value, {}},
      {bound_kind::module_value, nullptr, {}},
      {bound_kind::object_field, nullptr, {u"D1", u"ПРИХОД", u"A2", u"склад"}},
      {bound_kind::object_field, nullptr, {u"D1", u"Приход", u"a2", u"Склад"}},
      {bound_kind::form_field, nullptr, warehouse},
  };
  struct Case {
    size_t index;
    int32_t result;
    const char* text;
    const char* error;
  };
  const Case cases[] = {{0, 1, "", ""},
                        {1, 2, "", "bound-context-module-value-invalid"},
                        {2, 1, "Основной", ""},
                        {3, 0, "", ""},  // identifiers compare exactly
                        {4, 0, "", ""},  // the form has no field list
                        {5, 2, "", "bound-context-field-invalid"}};
  for (const Case& c : cases) {
    module::RuntimeValue value;
    std::string error;
    EXPECT_EQ(read_bound_context_field(&context, c.index, value, error), c.result) << c.index;
    EXPECT_EQ(error, c.error) << c.index;
    if (c.result == 1 && c.index != 0) {
      EXPECT_EQ(value.text(), c.text);
    }
  }
  module::RuntimeValue value;
  std::string error;
  EXPECT_EQ(read_bound_context_field(nullptr, 0, value, error), 2);
  EXPECT_EQ(error, "bound-context-field-invalid");
  const std::vector<BoundFieldValue> form_fields = object_fields;
  context.form_fields = &form_fields;
  EXPECT_EQ(read_bound_context_field(&context, 4, value, error), 1);
  EXPECT_EQ(value.text(), "Основной");
}

}  // namespace
}  // namespace pelmora77
