// The demo base's receipt form module on a headless card: a new receipt based on a counterparty
// gets its date, the counterparty and one filled line; the form's button procedure adds another.
#include <gtest/gtest.h>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "forms/module/card_module_events.h"
#include "forms/module/form_event_runner.h"
#include "tests/forms/module/card_test_fixture.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::forms {
namespace {

std::string demo_receipt_module() {
  const std::vector<uint8_t> bytes =
      test::file_bytes(test::source_folder().parent_path() / "tools" / "demo_base" / "Src" /
                       std::filesystem::path(u"Документы/Приход/МодульФормы.1s"));
  return utf16_to_utf8(text::decode_cp1251(test::text(bytes)));
}

TEST(DemoReceiptForm, NewReceiptIsFilledByItsModule) {
  testing::DemoModel demo;
  const std::string text = demo_receipt_module();
  ASSERT_FALSE(text.empty());
  auto card = demo.card("document", u"Приход", text);
  card->source_value = module::RuntimeValue::from_text("ТоргСнаб");
  run_card_logical_open(*card);
  ASSERT_TRUE(card->open_succeeded) << card->last_event_code << " " << card->module_error_text;
  EXPECT_TRUE(card->modified);
  const CardField* counterparty =
      card->find_header_field(field::LogicalFieldRef::attribute_field(u"П.Контрагент"));
  ASSERT_NE(counterparty, nullptr);
  EXPECT_EQ(counterparty->value.text(), "ТоргСнаб");
  EXPECT_NE(card->find_header_field(field::LogicalFieldRef::standard_field(8)), nullptr)
      << "the document date";
  ASSERT_EQ(card->rows.size(), 1u) << "the open event adds no second line";
  EXPECT_EQ(card->named_values.at("числозаполнений").integer(), 1);

  EXPECT_TRUE(run_form_module_event(*card, 4, "ЗаполнитьСтроки", {}));
  EXPECT_EQ(card->rows.size(), 2u);
  EXPECT_EQ(card->named_values.at("числозаполнений").integer(), 2);
}

}  // namespace
}  // namespace pelmora77::forms
