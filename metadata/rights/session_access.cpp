// The process-wide registry of session policies and the evaluation of one resource. The registry
// mutex is held only for the look-up: the evaluator runs on a shared reference, so a session that
// closes or is replaced meanwhile does not pull the policy from under a running evaluation.
#include "metadata/rights/session_access.h"

#include <map>
#include <mutex>

#include "core/text/path_key.h"

namespace pelmora77::security {
namespace {

thread_local DenialScope* innermost_scope = nullptr;

struct Registry {
  std::mutex mutex;
  std::map<std::u16string, std::shared_ptr<SessionPolicy>> policies;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// A folder that cannot be made absolute keys by its own text: it can then match only itself.
std::u16string registry_key(const std::u16string& base_folder) {
  try {
    return normalized_absolute_path(std::filesystem::path(base_folder));
  } catch (const std::exception&) {
    return base_folder;
  }
}

std::shared_ptr<SessionPolicy> find_policy(const std::u16string& key) {
  Registry& policies = registry();
  std::lock_guard lock(policies.mutex);
  const auto found = policies.policies.find(key);
  return found == policies.policies.end() ? nullptr : found->second;
}

}  // namespace

DenialScope::DenialScope() : previous_(innermost_scope) { innermost_scope = this; }

DenialScope::~DenialScope() { innermost_scope = previous_; }

Verdict record_access_verdict(int32_t code, const char* reason, bool record) {
  if (!record || code == 0) return {code, reason};
  // An explicit denial wins over what was noted; an unresolved answer keeps the first reason.
  for (DenialScope* scope = innermost_scope; scope != nullptr; scope = scope->previous_) {
    if (scope->set_ && code != 1) continue;
    scope->code_ = code;
    scope->reason_ = reason;
    scope->set_ = true;
  }
  return {code, reason};
}

void publish_session_policy(const std::u16string& base_folder,
                            std::shared_ptr<SessionPolicy> policy) {
  const std::u16string key = registry_key(base_folder);
  Registry& policies = registry();
  std::lock_guard lock(policies.mutex);
  std::shared_ptr<SessionPolicy>& slot = policies.policies[key];
  if (slot != nullptr) slot->revoked.exchange(true);
  slot = std::move(policy);
}

void revoke_session_policy(const std::u16string& base_folder) {
  const std::u16string key = registry_key(base_folder);
  Registry& policies = registry();
  std::lock_guard lock(policies.mutex);
  const auto found = policies.policies.find(key);
  if (found != policies.policies.end() && found->second != nullptr) {
    found->second->revoked.exchange(true);
  }
}

bool has_session_policy(const std::u16string& base_folder) {
  return find_policy(registry_key(base_folder)) != nullptr;
}

Verdict evaluate_session_access(const std::u16string& base_folder, const Resource& resource,
                                bool authenticated, bool record) {
  const std::shared_ptr<SessionPolicy> policy = find_policy(registry_key(base_folder));
  if (policy == nullptr) {
    return authenticated ? record_access_verdict(2, "authenticated_policy_missing", record)
                         : record_access_verdict(0, "allowed", record);
  }
  if (policy->revoked.load()) return record_access_verdict(2, "session_revoked", record);
  if (authenticated && !policy->rights_loaded) {
    return record_access_verdict(2, "custom_rights_profile_unavailable", record);
  }
  if (!policy->evaluate) return record_access_verdict(2, "policy_not_ready", record);
  try {
    const Verdict verdict = policy->evaluate(resource);
    return record_access_verdict(verdict.code, verdict.reason, record);
  } catch (...) {
    return record_access_verdict(2, "policy_evaluation_failed", record);
  }
}

std::u16string access_denied_text(int32_t verdict) {
  if (verdict == 1) {
    return u"Вашему пользователю запрещен доступ к этим данным. Остатки, обороты и аналитика не "
           u"предоставлены.";
  }
  return u"Права доступа для этой операции не установлены. Данные не предоставлены.";
}

}  // namespace pelmora77::security
