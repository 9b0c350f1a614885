// The card opener of list windows, and the seams to the card windows until object forms exist.
#include "app/shell/win32/card_opener.h"

#include "app/presentation/win32/window_factory.h"
#include "app/shell/win32/runtime_window_registry.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kCardClass[] = L"Pelmora77ApplicationCard";
thread_local bool card_opening = false;

class CardOpeningFlagScope {
 public:
  explicit CardOpeningFlagScope(bool value) : saved_(card_opening) { card_opening = value; }
  ~CardOpeningFlagScope() { card_opening = saved_; }
  CardOpeningFlagScope(const CardOpeningFlagScope&) = delete;
  CardOpeningFlagScope& operator=(const CardOpeningFlagScope&) = delete;

 private:
  bool saved_;
};

FormOpenResult failed_result() { return FormOpenResult{}; }

// The first registered, live card window that shows the object.
HWND find_open_card(State& state, const data::ObjectKey& key) {
  for (const RuntimeWindowEntry& entry : state.runtime_windows) {
    HWND window = static_cast<HWND>(entry.window);
    if (!is_runtime_window_instance(window, entry.instance.number)) continue;
    if (presentation::window_class_name(window) != kCardClass) continue;
    const std::optional<data::ObjectKey> shown = card_window_object(window);
    if (shown && shown->kind == key.kind && shown->metadata_identity == key.metadata_identity &&
        shown->object_identity == key.object_identity) {
      return window;
    }
  }
  return nullptr;
}

}  // namespace

bool card_opening_flag() { return card_opening; }

std::optional<data::ObjectKey> card_window_object(HWND) { return std::nullopt; }

bool open_card_target(State&, HWND, IListCardSource&, int32_t) { return false; }

FormOpenResult open_selected_row_card(State& state, HWND list, IListCardSource& source,
                                      int32_t open_mode) {
  source.last_result() = failed_result();
  if (state.closing) return failed_result();
  CardOpeningFlagScope flag(source.always_new_card() || card_opening);
  const std::optional<ListCardRow> row = source.selected_row();
  if (!row) return failed_result();
  data::ObjectKey key = row->key;
  if (key.kind.empty()) key = {source.kind(), source.type_name(), row->identity, u""};

  if (!card_opening && !key.object_identity.empty()) {
    if (HWND open = find_open_card(state, key)) {
      FormOpenResult result;
      result.status = 1;
      result.window = open;
      result.code = "form-open-existing-activated";
      FormOpenResult kept;
      kept.status = 1;
      kept.window = open;
      kept.code = result.code;
      source.last_result() = std::move(kept);
      activate_window(state, open);
      return result;
    }
  }

  FormOpenResult result;
  {
    list_open_runtime_windows(state);
    PendingFormOpen pending(key);
    const bool opened = open_card_target(state, list, source, open_mode);
    if (opened && pending.shown_card()) {
      result.status = 1;
      result.window = pending.shown_card()->window;
      result.code = "form-open-ok";
    } else if (opened) {
      result.status = 1;
      result.code = "form-open-ok";
    }
  }
  if (IsWindow(list) && source.owns(list)) {
    FormOpenResult kept;
    kept.status = result.status;
    kept.window = result.window;
    kept.code = result.code;
    kept.show_message = result.show_message;
    kept.message = result.message;
    source.last_result() = std::move(kept);
    if (result.show_message && source.has_status_line()) {
      source.set_status_text(result.message.empty() ? u"Объект уже открыт для редактирования"
                                                    : result.message);
    }
    if (result.status == 1 && source.has_status_line()) source.set_status_text(u"");
    if (result.status == 3 && source.has_status_line())
      source.set_status_text(u"Открыта форма, заданная конфигурацией");
  }
  return result;
}

}  // namespace pelmora77
