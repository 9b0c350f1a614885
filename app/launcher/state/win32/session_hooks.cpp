// The least each neighbouring operation of the launcher does until its own work is built.
#include "app/launcher/state/win32/session_hooks.h"

#include "app/launcher/associations/win32/file_associations.h"
#include "app/launcher/state/user_registry.h"
#include "metadata/materializer/candidate/database_src_state.h"

namespace pelmora77 {
namespace {

void set_check(HWND button, bool checked) {
  if (button != nullptr)
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace

bool add_tray_icon(State&) { return false; }

void end_tray_authorization(State& state) {
  state.tray_icon_shown = false;
  state.collapse_to_tray = false;
}

void refresh_tray_controls(State& state) {
  set_check(static_cast<HWND>(state.controls.collapse_tray_check), state.collapse_to_tray);
  set_check(static_cast<HWND>(state.controls.keep_authorization_check), state.keep_authorization);
}

bool store_keep_authorization(State& state, bool keep) {
  if (user_registry().write_dword(kSettingsKey, u"KeepExternalAuthorization", keep ? 1 : 0) != 0) {
    return false;
  }
  state.keep_authorization = keep;
  return true;
}

void open_pending_external_reports(State&) {}

void start_api_pipe_endpoint(State&) {}
void poll_api_pipe(State&) {}
void close_api_pipe(State&) {}

void run_association_check_prompt(State&, HWND owner) { check_file_associations_prompt(owner); }

SrcCreationResult create_src_from_md(const std::u16string& base_path,
                                     const std::atomic<bool>& cancel, bool extract_mxl_as_is) {
  const configuration_materializer::SrcCreationResult result =
      configuration_materializer::run_src_creation(base_path, &cancel, extract_mxl_as_is);
  return {result.ok, result.message, result.database};
}

}  // namespace pelmora77
