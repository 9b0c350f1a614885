#include "app/startup/session_lifecycle.h"

#include <chrono>
#include <exception>

#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/startup_timing.h"
#include "app/startup/data_session_opening.h"
#include "app/startup/interface_layout_loading.h"
#include "app/startup/modules/compiled_modules.h"
#include "app/startup/modules/publication_validators.h"
#include "app/startup/rights_profile_loading.h"
#include "app/startup/runtime_library_binding.h"
#include "core/text/fnv_hash.h"
#include "core/text/text.h"
#include "metadata/model/metadata_universe.h"
#include "metadata/rights/session_access.h"
#include "metadata/source/bundle_publisher.h"
#include "metadata/src_loader/src_model_loader.h"

namespace pelmora77 {
namespace {

// The rights definition of the model's index named as the session's rights, or none.
void choose_current_rights(State& state) {
  state.current_rights.reset();
  if (state.metadata_index == nullptr || state.user_rights_name.empty()) return;
  const std::u16string& name = state.user_rights_name;
  const application::RightsDefinition* found =
      state.metadata_index->find_rights(name.data(), name.size());
  if (found != nullptr) state.current_rights = *found;
}

}  // namespace

void invalidate_startup_generation(State& state) {
  state.preload_future = std::future<StartupPreloadResult>();
  state.global_module_future = std::future<StartupGlobalModuleResult>();
  state.global_module_future_taken = false;
  abandon_background_data_session(state);
  ++state.startup_generation;
  state.entry_start_tick = 0;
  state.preload_start_tick = 0;
  state.model_handed_over_tick = 0;
  state.business_session_start_tick = 0;
  state.business_session_end_tick = 0;
  state.on_demand_startup = false;
  state.on_demand_stage = 0;
  state.detailed_model_pending = false;
  state.detailed_model_stage = 0;
}

namespace {

// The Src registration of a source-tree session: its key, a publisher over the tree with the
// session's validators, and an empty bundle of compiled modules; all cleared otherwise.
void install_src_registration(State& state) {
  state.source_publisher.reset();
  state.compiled_module_bundle.reset();
  state.src_registration_binding_key.clear();
  if (!state.src_registration_active) return;
  state.src_registration_binding_key = utf8_to_utf16(runtime_binding_key(&state));
  state.compiled_module_bundle = std::make_shared<const CompiledModuleBundle>();
  state.source_publisher =
      std::make_shared<configuration::BundlePublisher>(state.source_root.get());
  install_publication_validators(*state.source_publisher, state.src_registration_binding_key);
}

}  // namespace

void release_session_runtime(State& state) {
  state.startup_runtime.reset();
  state.form_gateway.reset();
  state.object_runtime.reset();
  state.language_session.reset();
  state.shell_window_port.reset();
  state.source_publisher.reset();
  state.compiled_module_bundle.reset();
  release_runtime_library(state.runtime_binding);
  state.data_provider.reset();
  if (state.native_worker != nullptr) state.native_worker->close();
  state.native_worker.reset();
  state.data_session.reset();
  close_user_settings_watch(state);
  state.session_runtime = std::make_shared<SessionRuntimeRecord>();
  state.authorization_state = 0;
  if (state.session_policy) security::revoke_session_policy(state.current_base_path);
  reset_user_interface_and_rights(state);
}

bool install_preloaded_model(State& state, StartupPreloadResult result, std::u16string* message) {
  if (!result.error.empty() || result.model == nullptr) {
    *message = result.error.empty() ? u"Не выбран источник конфигурации." : result.error;
    state.model.reset();
    state.metadata_index.reset();
    state.md_snapshot_ready = false;
    state.startup_state = 3;
    return false;
  }
  std::shared_ptr<const application::ApplicationModel> model = std::move(result.model);
  state.model = model;
  state.metadata_index = std::make_shared<metadata::MetadataUniverse>(model.get());
  state.model_index_ready = state.metadata_index->indexed();
  state.model_index_error =
      state.model_index_ready ? std::u16string() : u"Индекс метаданных конфигурации не построен.";
  state.source_root = result.source_root;
  state.source_root_accepted = result.from_source_tree && result.source_root != nullptr;
  state.src_registration_active = state.source_root_accepted;
  state.configuration_rights_loaded = model->rights_loaded;
  state.md_snapshot_ready = state.configuration_authority == kConfigurationSourceMd;
  state.model_identity = state.source_root != nullptr
                             ? state.source_root->root
                             : join_path(state.current_base_path, u"1Zu7.MD");
  install_src_registration(state);
  choose_current_rights(state);
  return true;
}

void start_startup_futures(State& state, const std::u16string& base_folder) {
  const int32_t kind = state.configuration_authority;
  state.preload_start_tick = startup_tick_milliseconds();
  state.preload_future = start_preload_task<StartupPreloadResult>(
      [base_folder, kind] { return preload_configuration_source(base_folder, kind); });
  if (kind == kConfigurationSourceSrc) {
    const std::u16string root = join_path(base_folder, u"Src");
    state.global_module_future = start_global_module_task<StartupGlobalModuleResult>(
        [root] { return prepare_src_global_module(root); });
    state.global_module_future_taken = false;
  }
}

bool prepare_runtime_model(State& state, const std::u16string& base_folder,
                           std::u16string* message) {
  if (!state.preload_future.valid()) {
    state.preload_start_tick = startup_tick_milliseconds();
    const int32_t kind = state.configuration_authority;
    state.preload_future = start_preload_task<StartupPreloadResult>(
        [base_folder, kind] { return preload_configuration_source(base_folder, kind); });
  }
  StartupPreloadResult result;
  try {
    result = state.preload_future.get();
  } catch (const std::exception& failure) {
    result.error = utf8_to_utf16(failure.what());
    if (result.error.empty()) result.error = u"Не удалось подготовить модель конфигурации.";
  }
  state.model_handed_over_tick = startup_tick_milliseconds();
  return install_preloaded_model(state, std::move(result), message);
}

namespace {

bool fail_detailed(std::u16string* error, std::u16string text) {
  if (error != nullptr) *error = std::move(text);
  return false;
}

}  // namespace

bool load_detailed_model_on_demand(State& state, std::u16string* error) {
  if (state.configuration_authority == kConfigurationSourceMd) {
    if (state.md_snapshot_ready && state.model != nullptr) return true;
    return fail_detailed(error, u"md-snapshot-model-unavailable");
  }
  if (state.configuration_authority != kConfigurationSourceSrc || !state.source_root_accepted ||
      state.source_root == nullptr)
    return fail_detailed(error, u"configuration-model-source-not-selected");
  StartupTimingScope timing(&state, "demand-p3");
  auto model = std::make_shared<application::ApplicationModel>();
  application::SrcLoadOptions options;
  options.worker_count = 4;
  try {
    application::load_src_application_model(*model, *state.source_root, nullptr, options, nullptr,
                                            nullptr);
  } catch (const std::exception& failure) {
    return fail_detailed(error, utf8_to_utf16(failure.what()));
  }
  if (!model->indexable) {
    return fail_detailed(error, model->status_text.empty()
                                    ? u"Не удалось загрузить модель конфигурации Src."
                                    : model->status_text);
  }
  std::shared_ptr<const application::ApplicationModel> installed = std::move(model);
  state.model = installed;
  if (state.metadata_index == nullptr)
    state.metadata_index = std::make_shared<metadata::MetadataUniverse>(installed.get());
  else
    state.metadata_index->rebind_model(installed.get());
  state.model_index_ready = state.metadata_index->indexed();
  // Source adoptions asked of the starting model are not carried over to the detailed one.
  state.pending_source_adoptions = 0;
  state.model_identity =
      hash_text_to_hex_id(state.source_root->root + u":" + state.source_root->project_root);
  state.configuration_rights_loaded = installed->rights_loaded;
  choose_current_rights(state);
  if (const LoadedRightsProfile* loaded = find_loaded_rights_profile(state))
    activate_rights_profile(state, *loaded);
  state.detailed_model_pending = false;
  return true;
}

bool demand_detailed_model(State& state, std::u16string* error) {
  if (!state.detailed_model_pending) return true;
  state.detailed_model_stage = 1;
  const bool loaded = load_detailed_model_on_demand(state, error);
  state.detailed_model_stage = loaded ? 2 : 3;
  return loaded;
}

}  // namespace pelmora77
