// The card's form context state: captions, tabs, layers and per-control properties kept on the
// card, folded by control name.
#include "forms/module/card_context.h"

#include <utility>

#include "core/text/text.h"
#include "core/value/runtime/runtime_value_compare.h"
#include "forms/module/card_module_runtime.h"
#include "language/ir/module_program.h"
#include "language/source/source_module_program.h"

namespace pelmora77::forms {

namespace {

std::string control_key(std::string_view control) { return text::utf8_copy_or_empty(control); }

template <class T>
T stored_or(const std::map<std::string, T>& map, std::string_view control, T fallback) {
  const auto found = map.find(control_key(control));
  return found == map.end() ? fallback : found->second;
}

}  // namespace

ApplicationCardContext::ApplicationCardContext() = default;

// The runtime holds a plain pointer back; it goes before the card's other members.
ApplicationCardContext::~ApplicationCardContext() { runtime.reset(); }

void ApplicationCardContext::add_tab(module::FormTab tab) { tabs_.push_back(std::move(tab)); }

int64_t ApplicationCardContext::find_tab(const module::RuntimeValue& value) const {
  for (size_t i = 0; i < tabs_.size(); ++i) {
    if (module::runtime_values_equal(tabs_[i].value, value, true))
      return static_cast<int64_t>(i) + 1;
  }
  return 0;
}

void ApplicationCardContext::remove_tab(int64_t index) {
  if (index < 1 || index > tab_count()) return;
  tabs_.erase(tabs_.begin() + (index - 1));
  if (current_tab_ > tab_count()) current_tab_ = tab_count();
}

void ApplicationCardContext::remove_all_tabs() {
  tabs_.clear();
  current_tab_ = 0;
}

void ApplicationCardContext::set_layer(const module::FormLayerRequest& request) {
  layer_name_ = module::combine_layer_names(layer_name_, request.name, request.mode);
  layer_flag_ = true;
}

void ApplicationCardContext::set_control_enabled(std::string_view control, bool enabled) {
  enabled_[control_key(control)] = enabled;
}
bool ApplicationCardContext::control_enabled(std::string_view control) const {
  return stored_or(enabled_, control, true);
}
void ApplicationCardContext::set_control_visible(std::string_view control, bool visible) {
  visible_[control_key(control)] = visible;
}
bool ApplicationCardContext::control_visible(std::string_view control) const {
  return stored_or(visible_, control, true);
}
void ApplicationCardContext::set_control_editable(std::string_view control, bool editable) {
  editable_[control_key(control)] = editable;
}
bool ApplicationCardContext::control_editable(std::string_view control) const {
  return stored_or(editable_, control, true);
}
void ApplicationCardContext::set_control_color(std::string_view control, int64_t color) {
  colors_[control_key(control)] = color;
}
int64_t ApplicationCardContext::control_color(std::string_view control) const {
  return stored_or<int64_t>(colors_, control, -1);
}
void ApplicationCardContext::set_control_mask(std::string_view control, std::string_view mask) {
  masks_[control_key(control)] = std::string(mask);
}
std::string ApplicationCardContext::control_mask(std::string_view control) const {
  return stored_or<std::string>(masks_, control, {});
}

std::string ApplicationCardContext::control_identifier(std::string_view control) const {
  return find_identifier(control).value_or(std::string());
}

std::optional<module::FormTab> ApplicationCardContext::tab_at(int64_t index) const {
  if (index < 1 || index > tab_count()) return std::nullopt;
  return tabs_[static_cast<size_t>(index - 1)];
}

void ApplicationCardContext::add_control(std::string_view name, std::string identifier) {
  const std::string key = control_key(name);
  if (!key.empty()) name_map_[key] = std::move(identifier);
}

CardField* ApplicationCardContext::find_header_field(const field::LogicalFieldRef& field) {
  for (CardField& header : header_fields) {
    if (header.field == field) return &header;
  }
  return nullptr;
}

CardLine* ApplicationCardContext::current_line() {
  if (current_row_key.empty()) return nullptr;
  for (CardLine& line : rows) {
    if (line.identity == current_row_key) return &line;
  }
  return nullptr;
}

ApplicationCardContext::FormState ApplicationCardContext::form_state() const {
  return {caption_,         use_tabs_,   tabs_,
          current_tab_,     layer_name_, layer_flag_,
          toolbar_visible_, read_only_,  repost_on_write_,
          enabled_,         visible_,    editable_,
          colors_,          masks_};
}

void ApplicationCardContext::restore_form_state(FormState state) {
  caption_ = std::move(state.caption);
  use_tabs_ = state.use_tabs;
  tabs_ = std::move(state.tabs);
  current_tab_ = state.current_tab;
  layer_name_ = std::move(state.layer_name);
  layer_flag_ = state.layer_flag;
  toolbar_visible_ = state.toolbar_visible;
  // The view-only state goes through the interface, as a window implementation needs it to.
  set_read_only(state.read_only);
  repost_on_write_ = state.repost_on_write;
  enabled_ = std::move(state.enabled);
  visible_ = std::move(state.visible);
  editable_ = std::move(state.editable);
  colors_ = std::move(state.colors);
  masks_ = std::move(state.masks);
}

bool card_has_enabled_state(const ApplicationCardContext& card, std::u16string_view name) {
  if (name.empty()) return false;
  const std::string folded = text::utf8_copy_or_empty(utf16_to_utf8(name));
  return card.has_explicit_enabled_state(folded);
}

}  // namespace pelmora77::forms
