// The form's subject, form layers and periodic attribute reads at a date.
#include <gtest/gtest.h>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/module/module_context.h"

namespace pelmora77::module {
namespace {

TEST(FormLayers, Combine) {
  struct Case {
    const char* current;
    const char* requested;
    int64_t mode;
    const char* result;
  };
  const Case cases[] = {
      {"Основной, Итоги", "итоги", 1, "Основной, Итоги, итоги"},
      {"Основной", " Итоги ,, Итоги", 2, "Итоги"},
      {"Основной,Итоги", "Нет", 0, "Основной, Итоги"},
      {"Основной, Итоги", "Итоги", 0, "Основной"},
      {"Основной", "Итоги", 7, "Основной"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(combine_layer_names(c.current, c.requested, c.mode), c.result) << c.requested;
}

TEST(FormSubject, FormContextIsNoSubjectOfMemberCalls) {
  ModuleContextSetup setup;
  setup.scope_key = "форма";
  ModuleContext context(std::move(setup));
  RuntimeRequest request;
  request.kind = request_kind::object_member;
  request.name = "form.context";
  request.owner = "форма";
  EXPECT_FALSE(context.targets_subject(request));
  std::string error;
  EXPECT_FALSE(context.rebind_subject(RuntimeValue::from_integer(1), &error));
  EXPECT_FALSE(error.empty());
}

TEST(PeriodicAttributes, ReadAtDate) {
  PeriodicCatalogContextState::Binding binding;
  binding.attribute = "Цена";
  RuntimeRequest request;
  request.kind = request_kind::object_member;
  request.name = "periodic_attribute";
  request.member = "Получить";
  EXPECT_EQ(periodic_attribute_at_date(nullptr, binding, request).code,
            "periodic-attribute-source-unavailable");
  PeriodicCatalogContextState state;
  state.reader = [](const PeriodicCatalogContextState::Binding&, const std::string& attribute,
                    const RuntimeRequest&) {
    return make_value_response(RuntimeValue::from_text(attribute));
  };
  EXPECT_EQ(periodic_attribute_at_date(&state, binding, request).code,
            "periodic-attribute-date-required");
  request.arguments.push_back(RuntimeValue::from_text("не дата"));
  EXPECT_EQ(periodic_attribute_at_date(&state, binding, request).code,
            "periodic-attribute-date-required");
  state.date_converter = [](const RuntimeValue&) { return make_error_response("date-refused"); };
  EXPECT_EQ(periodic_attribute_at_date(&state, binding, request).code, "date-refused");
  state.date_converter = [](const RuntimeValue&) { return RuntimeResponse(); };
  EXPECT_EQ(periodic_attribute_at_date(&state, binding, request).code,
            "periodic-attribute-date-required");
}

TEST(PeriodicAttributes, DefaultDateKeepsOwnDates) {
  ModuleContext context(ModuleContextSetup{});
  auto& state = *context.periodic_catalog_state();
  state.bindings["a"].date = "2024-01-01";
  state.bindings["b"];
  context.set_module_periodic_date(std::string("2024-03-15"));
  EXPECT_EQ(*state.bindings["a"].date, "2024-01-01");
  EXPECT_EQ(*state.bindings["b"].date, "2024-03-15");
  EXPECT_EQ(*state.default_date, "2024-03-15");
  context.set_module_periodic_date(std::nullopt);
  EXPECT_FALSE(state.default_date);
  EXPECT_EQ(*state.bindings["b"].date, "2024-03-15");
}

}  // namespace
}  // namespace pelmora77::module
