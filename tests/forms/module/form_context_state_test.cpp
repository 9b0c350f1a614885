// The form context state interface: the bodies a form keeps from the base, the layer request of
// mode 2, control identifiers found whatever the letter case, and the card's own tabs and
// control properties.
#include "forms/module/form_context_state.h"

#include <gtest/gtest.h>

#include "forms/module/card_context.h"

namespace pelmora77::module {
namespace {

// A form that supplies only what the base does not.
class BaseForm : public IFormContextState {
 public:
  std::string caption() const override { return {}; }
  void set_caption(std::string_view) override {}
  void set_use_tabs(bool) override {}
  void add_tab(FormTab) override {}
  int64_t find_tab(const RuntimeValue&) const override { return 0; }
  void remove_tab(int64_t) override {}
  void remove_all_tabs() override {}
  int64_t current_tab() const override { return 0; }
  void set_current_tab(int64_t) override {}
  void assign_layer_name(std::string_view name) override { layers.emplace_back(name); }
  void refresh(bool) override {}
  bool read_only() const override { return false; }
  void set_read_only(bool) override {}
  bool repost_on_write() const override { return false; }
  void set_repost_on_write(bool) override {}
  void set_control_enabled(std::string_view, bool) override {}
  bool control_enabled(std::string_view) const override { return true; }
  void map(std::string key, std::string identifier) { name_map_[key] = identifier; }

  std::vector<std::string> layers;
};

TEST(FormContextState, BaseBodies) {
  BaseForm form;
  EXPECT_EQ(form.tab_count(), 0);
  EXPECT_FALSE(form.tab_at(1).has_value());
  EXPECT_TRUE(form.toolbar_visible());
  EXPECT_TRUE(form.control_visible("Кнопка"));
  EXPECT_TRUE(form.control_editable("Кнопка"));
  EXPECT_EQ(form.control_color("Кнопка"), -1);
  EXPECT_EQ(form.control_mask("Кнопка"), "");
  EXPECT_EQ(form.default_button(), "");
  EXPECT_EQ(form.active_control(), "");
  EXPECT_EQ(form.current_column(), "");
  EXPECT_EQ(form.choice_mode(), 0);
  EXPECT_FALSE(form.is_modal());
  EXPECT_FALSE(form.perform_choice(RuntimeValue::from_integer(1)));

  form.set_layer({"Основной", 0});
  form.set_layer({"Основной", 1});
  EXPECT_TRUE(form.layers.empty());
  form.set_layer({"Основной", 2});
  EXPECT_EQ(form.layers, std::vector<std::string>{"Основной"});
}

TEST(FormContextState, IdentifiersAreFoundWhateverTheLetterCase) {
  BaseForm form;
  form.map("кнопкаок", "id-1");
  form.map("button", "id-2");
  form.map("", "id-empty");
  EXPECT_EQ(form.control_identifier("КнопкаОК"), "id-1");
  EXPECT_EQ(form.control_identifier("кнопкаок"), "id-1");
  EXPECT_EQ(form.control_identifier("BUTTON"), "id-2");
  EXPECT_EQ(form.control_identifier("Кнопка"), "");
  EXPECT_EQ(form.control_identifier("\xff"), "id-empty") << "invalid UTF-8 is the empty key";
}

TEST(FormContextState, CardKeepsTabsAndControlProperties) {
  forms::ApplicationCardContext card;
  card.add_tab({RuntimeValue::from_text("a"), "Первая"});
  card.add_tab({RuntimeValue::from_integer(2), "Вторая"});
  EXPECT_EQ(card.tab_count(), 2);
  EXPECT_EQ(card.find_tab(RuntimeValue::from_integer(2)), 2);
  EXPECT_EQ(card.find_tab(RuntimeValue::from_integer(3)), 0);
  EXPECT_FALSE(card.tab_at(0).has_value());
  EXPECT_FALSE(card.tab_at(3).has_value());
  EXPECT_EQ(card.tab_at(1)->presentation, "Первая");
  card.remove_tab(1);
  EXPECT_EQ(card.tab_at(1)->presentation, "Вторая");

  card.set_control_enabled("Сумма", false);
  card.set_control_color("Сумма", 255);
  EXPECT_FALSE(card.control_enabled("СУММА"));
  EXPECT_TRUE(card.control_enabled("Цена"));
  EXPECT_EQ(card.control_color("сумма"), 255);
  EXPECT_TRUE(forms::card_has_enabled_state(card, u"СУММА"));
  EXPECT_FALSE(forms::card_has_enabled_state(card, u"Цена"));
  EXPECT_FALSE(forms::card_has_enabled_state(card, u""));
  card.add_control("КнопкаОК", "ok-id");
  EXPECT_EQ(card.control_identifier("кнопкаок"), "ok-id");
}

}  // namespace
}  // namespace pelmora77::module
