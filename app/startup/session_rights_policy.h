// The session's access policy, built once per session after the global module has started: the
// configuration's own rights declaration ("глПрава" in the global module) is identified by its
// SHA-256 digest, the rights plug-in says which known rights scheme that digest belongs to, and
// the policy is published for the base folder so that every data read of the session asks it.
// Without a usable global module the session gets a policy that leaves every question
// unresolved.
//
// Promises:
//  - ensure_session_policy reports nothing and never throws; it does nothing before the language
//    session has started its global module, so a later call builds the policy.
//  - Only the first call that finds the session ready builds a policy; later calls keep it.
//  - The language session's lock is held only while its start-up flags and global module result
//    are read.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/startup/rights_plugin.h"
#include "metadata/model/application_model.h"

namespace pelmora77 {

class State;

// One declaration of the global module's outline; lines are numbered from 1.
struct ModuleDeclaration {
  std::string name;  // UTF-8
  bool exported = false;
  bool skip = false;
  uint32_t first_line = 0;
  uint32_t last_line = 0;
};

// What the language session's global module start-up left.
struct GlobalModuleResult {
  std::string source_text;  // UTF-8
  bool has_outline = false;
  std::vector<ModuleDeclaration> declarations;
};

// The part of the language session that the policy reads, under its lock.
struct LanguageSessionStatus {
  std::mutex mutex;
  bool started = false;
  bool startup_running = false;
  std::shared_ptr<const GlobalModuleResult> global_module;
};

// One file that the policy's decision depends on.
struct PolicySource {
  std::u16string path;
  int64_t write_time = 0;  // 100-nanosecond units since 1601-01-01
  bool exists = false;
};

// What the session evaluator is given.
struct PolicyEvaluatorContext {
  std::shared_ptr<dovoruzudi_data_access::CustomLibrary> plugin;
  int32_t profile = 0;
  bool configuration_only = false;
  std::shared_ptr<const application::ApplicationModel> model;
  std::shared_ptr<const application::RightsDefinition> rights;
  std::string rights_name;  // UTF-8
  std::u16string base_folder;
  bool authenticated = false;
  bool authorization_disabled = false;
  std::vector<PolicySource> sources;
};

// The text of the eligible "глПрава" declaration (Latin letters compared without case, every
// other character exactly), from the start of its first line through the line break that ends
// its last line; empty when there is none.
std::string rights_declaration_text(const GlobalModuleResult& module);

// The mode for a plug-in binding and its profile answer.
std::string session_policy_mode(const dovoruzudi_data_access::CustomLibrary& plugin,
                                int32_t profile);

void ensure_session_policy(State& state);

// As above with the plug-in folder given (the executable's folder in the program).
void ensure_session_policy(State& state, const std::u16string& plugin_folder);

}  // namespace pelmora77
