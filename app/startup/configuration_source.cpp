#include "app/startup/configuration_source.h"

#include <chrono>
#include <system_error>

#include "app/launcher/state/application_state.h"
#include "app/launcher/state/launcher_internal.h"
#include "app/launcher/state/startup_timing.h"
#include "app/startup/md_configuration_model.h"
#include "core/text/text.h"
#include "metadata/src_loader/src_model_loader.h"
#include "platform/path_status.h"

namespace pelmora77 {
namespace {

void preload_source_tree(const std::u16string& base_folder, StartupPreloadResult& result) {
  result.from_source_tree = true;
  result.workspace_adopted = true;
  const std::u16string folder = join_path(base_folder, u"Src");
  const platform::PathStatus status = platform::path_status(folder);
  if (status.kind == platform::PathKind::unknown)
    throw std::system_error(static_cast<int>(status.error), std::system_category(), "exists");
  if (status.kind != platform::PathKind::directory) {
    result.error = u"Путь " + folder + u" существует, но не является каталогом.";
    return;
  }
  auto root = std::make_shared<source::SrcWorkspace>();
  const uint64_t check_start = startup_tick_milliseconds();
  if (!source::check_src_root(*root, folder)) {
    result.error = root->last_error.empty() ? u"Не удалось открыть каталог Src." : root->last_error;
    return;
  }
  result.root_check_ms = startup_tick_milliseconds() - check_start;
  result.source_root = root;
  auto model = std::make_shared<application::ApplicationModel>();
  application::SrcLoadOptions options;
  options.worker_count = 4;
  application::load_src_application_model(*model, *root, nullptr, options, &result.loader_timings,
                                          nullptr);
  if (!model->indexable && result.error.empty()) {
    result.error = model->status_text.empty() ? u"Не удалось загрузить модель конфигурации Src."
                                              : model->status_text;
  }
  result.model = std::move(model);
}

void preload_configuration_file(const std::u16string& base_folder, StartupPreloadResult& result) {
  const uint64_t start = startup_tick_milliseconds();
  MdConfigurationModel opened = open_md_configuration_model(base_folder);
  result.md_read_ms = startup_tick_milliseconds() - start;
  if (!opened.code.empty()) {
    result.error = u"md-resource-projection-failed:" + opened.code + u":" + opened.detail;
    return;
  }
  if (opened.model == nullptr || !opened.model->indexable) {
    result.error = u"md-application-model-unavailable";
    return;
  }
  result.model = std::move(opened.model);
}

}  // namespace

ConfigurationSourceKind choose_configuration_source(const std::u16string& base_folder,
                                                    bool force_md) {
  if (force_md) return kConfigurationSourceMd;
  const platform::PathStatus status = platform::path_status(join_path(base_folder, u"Src"));
  if (status.kind == platform::PathKind::unknown)
    throw std::system_error(static_cast<int>(status.error), std::system_category(), "exists");
  return status.kind == platform::PathKind::missing ? kConfigurationSourceMd
                                                    : kConfigurationSourceSrc;
}

StartupPreloadResult preload_configuration_source(const std::u16string& base_folder, int32_t kind) {
  StartupPreloadResult result;
  result.started = startup_tick_milliseconds();
  if (kind == kConfigurationSourceSrc) {
    preload_source_tree(base_folder, result);
  } else if (kind == kConfigurationSourceMd) {
    preload_configuration_file(base_folder, result);
  } else {
    result.error = u"Не выбран источник конфигурации.";
  }
  result.finished = startup_tick_milliseconds();
  return result;
}

std::u16string configuration_source_name(int32_t kind, bool force_md) {
  if (kind == kConfigurationSourceSrc) return u"Src";
  return force_md ? u"1Zu7.MD (принудительный режим)" : u"1Zu7.MD (резервный режим)";
}

bool report_configuration_authority(bool is_source_tree, std::u16string* text) {
  try {
    *text = is_source_tree ? u"Конфигурация открыта из канонического каталога Src; 1Zu7.MD не "
                             u"читается."
                           : u"Конфигурация открыта из выбранного 1Zu7.MD; модель считается "
                             u"доверенной.";
    return true;
  } catch (const std::exception&) {
    *text = u"Не удалось прочитать контейнер конфигурации 1Zu7.MD.";
    return false;
  }
}

std::string runtime_binding_key(const State* state) {
  if (state == nullptr) return "dovoruzudi:unbound";
  return module::utf16_to_utf8(state->model_identity) + ":" +
         std::to_string(state->startup_generation);
}

}  // namespace pelmora77
