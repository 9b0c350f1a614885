// Preparing the interface's main-menu entries at session start.
#include "app/shell/interface_entries.h"

#include "app/launcher/state/application_state.h"
#include "app/shell/interface_commands.h"
#include "app/startup/interface_layout_loading.h"
#include "core/text/text.h"
#include "metadata/interfaces/src_interface_tree.h"

namespace pelmora77 {

namespace {

bool layout_loaded(const State& state) {
  return state.user_layout.valid || !state.user_layout.error.empty();
}

void register_entry(State& state, const interface_layout::InterfaceCommand& command,
                    const std::u16string& source_label, int32_t number) {
  const std::u16string& text = command.name;
  const size_t first = text.find(u'.');
  const size_t last = text.rfind(u'.');
  InterfaceObjectRef entry;
  entry.kind = canonical_kind_of_command(text.substr(0, first));
  entry.name = text.substr(first + 1, last - first - 1);
  entry.action = action_word_of_command(text);
  entry.caption = command.hint.empty() ? entry.name : command.hint;
  entry.object_text = text;
  entry.source_label = source_label;
  entry.number = number;
  entry.identity =
      u"interface:" + state.user_layout.name + u":" + utf8_to_utf16(std::to_string(number));
  for (const InterfaceObjectRef& existing : state.main_menu_entries) {
    if (existing.kind == entry.kind && existing.name == entry.name &&
        existing.caption == entry.caption) {
      return;
    }
  }
  state.main_menu_entries.push_back(std::move(entry));
}

}  // namespace

bool prepare_interface_entries(State& state, std::u16string* error) {
  state.main_menu_entries.clear();
  state.layout_status.clear();
  state.layout_source_id.clear();
  const bool from_src = state.source_root_accepted;
  if (!layout_loaded(state)) {
    if (from_src) {
      const interface_layout::InterfaceLayout chosen = interface_layout::enumerate_src_interfaces(
          src_root_folder(state), state.user_interface_name);
      if (!chosen.error.empty()) {
        if (error != nullptr) *error = chosen.error;
        return false;
      }
      state.user_interface_name = chosen.name;
    } else {
      state.user_interface_name.clear();
    }
    if (!load_user_interface_layout(state, error)) return false;
  }
  if (!state.user_layout.valid) {
    state.layout_status =
        from_src ? u"Разметка выбранного пользовательского интерфейса не прочитана из Src."
                 : u"Разметка выбранного пользовательского интерфейса не прочитана из "
                   u"1Zu7.MD.";
    if (error != nullptr) *error = state.layout_status;
    return true;
  }
  state.layout_source_id = from_src ? kSrcUserLayout : kMdUserdefLayout;
  const std::u16string label = (from_src ? u"Src/" : u"1Zu7.MD/") + state.user_layout.path;
  int32_t number = 0;
  for (const interface_layout::InterfaceCommand& command : state.user_layout.layout.commands) {
    const size_t first = command.name.find(u'.');
    if (first == std::u16string::npos || first == command.name.rfind(u'.')) continue;
    register_entry(state, command, label, ++number);
  }
  if (state.navigator_entries.empty()) {
    state.navigator_entries = build_metadata_navigator_entries(state);
  }
  return true;
}

}  // namespace pelmora77
