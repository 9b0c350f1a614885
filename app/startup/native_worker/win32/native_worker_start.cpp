#include "app/startup/native_worker/win32/native_worker_start.h"

#include "app/launcher/legacy/legacy_platform_folder.h"
#include "app/launcher/state/launcher_internal.h"
#include "core/text/text.h"

namespace pelmora77 {

native_worker::NativeWorkerOptions native_worker_options(const State& state) {
  native_worker::NativeWorkerOptions options;
  options.worker_path = join_path(state.program_folder, u"pelmora77_native_worker.exe");
  options.native_bin_folder = state.legacy_platform_folder;
  options.database_path = state.current_base_path;
  options.session_id = std::to_string(state.process_start_tick);
  options.anonymous = !state.user_logged_in;
  options.principal_id =
      state.user_logged_in ? utf16_to_utf8(state.logged_in_user.name) : std::string("anonymous");
  options.correlation_id = std::to_string(state.startup_generation);
  options.reply_timeout_ms = 5000;
  return options;
}

void start_native_worker_client(State& state) {
  const bool installed =
      state.legacy_platform_enabled && is_legacy_platform_folder(state.legacy_platform_folder);
  if (!installed) {
    state.password.clear();
    return;
  }
  native_worker::NativeWorkerOptions options = native_worker_options(state);
  {
    const RevealedText password = state.password.reveal();
    options.password = utf16_to_utf8(password.text());
  }
  state.password.clear();
  auto client = std::make_shared<native_worker::NativeWorkerClient>(std::move(options));
  if (!client->start(nullptr)) {
    client->close();
    return;
  }
  if (state.native_worker != nullptr) state.native_worker->close();
  state.native_worker = client;
  if (state.data_provider != nullptr) state.data_provider->set_backend_hooks(client);
  data::ProviderCapabilities announced;
  client->describe_capabilities(announced);
}

}  // namespace pelmora77
