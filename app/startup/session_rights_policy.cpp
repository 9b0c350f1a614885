// Building and publishing the session's access policy.
#include "app/startup/session_rights_policy.h"

#include <array>
#include <exception>

#include "app/launcher/state/application_state.h"
#include "core/text/text.h"
#include "metadata/rights/rights_profile_file.h"
#include "metadata/rights/session_access.h"
#include "platform/file_system.h"
#include "platform/process_info.h"
#include "platform/sha256.h"

namespace pelmora77 {

namespace {

#ifdef _WIN32
constexpr char16_t kSeparator[] = u"\\";
#else
constexpr char16_t kSeparator[] = u"/";
#endif

constexpr char16_t kRightsDeclaration[] = u"глПрава";

std::u16string join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || folder.back() == u'\\' || folder.back() == u'/') return folder + name;
  return folder + kSeparator + name;
}

char16_t fold_latin(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool is_rights_declaration(const std::string& name) {
  const std::u16string wide = utf8_to_utf16(name);
  const std::u16string_view wanted = kRightsDeclaration;
  if (wide.size() != wanted.size()) return false;
  for (size_t i = 0; i < wide.size(); ++i) {
    if (fold_latin(wide[i]) != fold_latin(wanted[i])) return false;
  }
  return true;
}

// Offset of the start of the line (numbered from 1); npos past the text.
size_t line_start(const std::string& text, uint32_t line) {
  size_t offset = 0;
  for (uint32_t current = 1; current < line; ++current) {
    offset = text.find('\n', offset);
    if (offset == std::string::npos) return std::string::npos;
    ++offset;
  }
  return offset;
}

std::string digest_hex(const std::string& text) {
  std::array<uint8_t, 32> digest{};
  if (platform::sha256(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest) !=
      platform::Sha256Status::ok) {
    return {};
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xF]);
  }
  return hex;
}

void add_source(std::vector<PolicySource>& sources, const std::u16string& path,
                bool list_when_missing) {
  platform::PathInfo info;
  if (!platform::path_info(path, &info)) return;
  if (info.kind == platform::PathKind::missing) {
    if (list_when_missing) sources.push_back({path, 0, false});
    return;
  }
  sources.push_back({path, info.write_time, true});
}

std::vector<PolicySource> policy_sources(const State& state) {
  std::vector<PolicySource> sources;
  const std::u16string& base = state.current_base_path;
  add_source(sources, join(join(base, u"usrdef"), u"users.usr"), true);
  add_source(sources, join(base, u"1Zu7.MD"), false);
  if (!src_root_folder(state).empty()) {
    add_source(sources, join(src_root_folder(state), u"ГлобальныйМодуль.1s"), false);
  }
  if (!state.user_rights_name.empty() && !src_root_folder(state).empty()) {
    try {
      const std::u16string file = rights_profile_file_name(state.user_rights_name);
      add_source(sources, join(join(src_root_folder(state), u"Права"), file), false);
    } catch (const std::exception&) {
      // A name without a safe file name has no file to watch.
    }
  }
  return sources;
}

void publish(State& state, std::shared_ptr<security::SessionPolicy> policy) {
  state.session_policy = policy;
  security::publish_session_policy(state.current_base_path, std::move(policy));
}

void publish_unavailable_policy(State& state) {
  auto policy = std::make_shared<security::SessionPolicy>();
  policy->policy_id = std::to_string(state.session_identity) + ":global-policy-unavailable";
  policy->mode = "unavailable";
  policy->rights_loaded = state.configuration_rights_loaded || !state.user_logged_in;
  policy->evaluate = [](const security::Resource&) {
    return security::Verdict{2, "global-policy-unavailable"};
  };
  publish(state, std::move(policy));
}

std::u16string executable_folder() {
  const std::u16string path = platform::current_executable_path();
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

}  // namespace

std::string rights_declaration_text(const GlobalModuleResult& module) {
  for (const ModuleDeclaration& declaration : module.declarations) {
    if (!declaration.exported || declaration.skip || !is_rights_declaration(declaration.name)) {
      continue;
    }
    const std::string& text = module.source_text;
    const size_t begin = line_start(text, declaration.first_line == 0 ? 1 : declaration.first_line);
    if (begin == std::string::npos) return {};
    size_t end = line_start(text, declaration.last_line + 1);
    if (end == std::string::npos || declaration.last_line < declaration.first_line) {
      end = text.size();
    }
    return text.substr(begin, end - begin);
  }
  return {};
}

std::string session_policy_mode(const dovoruzudi_data_access::CustomLibrary& plugin,
                                int32_t profile) {
  if (plugin.absent) return "configuration-only";
  if (plugin.profile != nullptr && plugin.evaluate != nullptr && profile == 0) {
    return "configuration-only";
  }
  if (plugin.profile != nullptr && profile == 1) return "src";
  if (plugin.profile != nullptr && profile == 2) return "quorvane";
  return "unresolved";
}

void ensure_session_policy(State& state) { ensure_session_policy(state, executable_folder()); }

void ensure_session_policy(State& state, const std::u16string& plugin_folder) {
  if (state.session_policy || state.current_base_path.empty() || !state.metadata_index ||
      !state.language_session) {
    return;
  }
  std::shared_ptr<const GlobalModuleResult> module;
  {
    std::lock_guard<std::mutex> lock(state.language_session->mutex);
    if (state.language_session->startup_running || !state.language_session->started) return;
    module = state.language_session->global_module;
  }
  if (!module || !module->has_outline) return publish_unavailable_policy(state);

  auto policy = std::make_shared<security::SessionPolicy>();
  policy->rights_loaded = state.configuration_rights_loaded || !state.user_logged_in;
  publish(state, policy);

  const std::string digest = digest_hex(rights_declaration_text(*module));
  auto plugin = std::make_shared<dovoruzudi_data_access::CustomLibrary>(plugin_folder);
  const int32_t profile =
      plugin->profile != nullptr ? plugin->profile(digest.data(), digest.size()) : 0;

  auto context = std::make_shared<PolicyEvaluatorContext>();
  context->plugin = plugin;
  context->profile = profile;
  context->configuration_only =
      plugin->absent || (plugin->profile != nullptr && plugin->evaluate != nullptr && profile == 0);
  context->model = state.model;
  if (state.current_rights) {
    context->rights = std::make_shared<const application::RightsDefinition>(*state.current_rights);
  }
  context->rights_name = utf16_to_utf8(state.user_rights_name);
  context->base_folder = state.current_base_path;
  context->authenticated = state.user_logged_in && state.authorization_state == 3;
  context->authorization_disabled = !state.user_logged_in && state.authorization_state == 1;
  context->sources = policy_sources(state);

  policy->policy_id = std::to_string(state.session_identity) + ":" + digest;
  policy->mode = session_policy_mode(*plugin, profile);
  // The session evaluator binds to this context; until it does, reads of the session are
  // answered "policy_not_ready", so no data is handed out unchecked.
  state.session_policy_context = std::move(context);
}

}  // namespace pelmora77
