// The asking side of a session's access policy. Every data read of a session asks, before it
// hands data out, whether the policy published for its information base allows the resource; the
// answer is a Verdict, and the first refusal of an operation is noted in the thread's open
// DenialScopes so that the code answering the user can say why less data came back.
//
// Promises:
//  - evaluate_session_access never throws: a failing evaluator is the verdict
//    {2, "policy_evaluation_failed"}.
//  - Policies are kept per information base under the normalised absolute folder, for the life of
//    the process; closing a session revokes its policy, which then answers "session_revoked"
//    until a new session publishes one for the same folder.
//  - A logged-in session whose configuration rights could not be read is refused every resource
//    ({2, "custom_rights_profile_unavailable"}): rights fail closed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pelmora77::security {

// code: 0 allowed, 1 denied by the profile, 2 unresolved (no usable policy). reason: a static
// text, never freed.
struct Verdict {
  int32_t code = 0;
  const char* reason = "allowed";
};

// The target of one read, built by the caller and read only by the policy's evaluator.
struct Resource {
  std::u16string kind;  // "catalog", "account", "postings", ...
  std::u16string name;
  std::u16string identity;
  std::u16string code;
  std::u16string root_code;
  int64_t number = 0;
  bool flag = false;
  int32_t first_value = 0;
  int32_t second_value = 0;
};

struct SessionPolicy {
  std::function<Verdict(const Resource&)> evaluate;  // empty until the policy is ready
  // The session number and the digest of the rights declaration, "<number>:<digest>".
  std::string policy_id;
  // "unavailable", "configuration-only", "src", "quorvane" or "unresolved".
  std::string mode;
  std::atomic<bool> revoked{false};
  // False when the configuration's rights profiles could not be read at load.
  bool rights_loaded = true;
};

// Stores the policy of a base folder; the policy it replaces is revoked.
void publish_session_policy(const std::u16string& base_folder,
                            std::shared_ptr<SessionPolicy> policy);
// Revokes the published policy of the folder (the session closed); it stays in the registry.
void revoke_session_policy(const std::u16string& base_folder);
bool has_session_policy(const std::u16string& base_folder);

// One running operation's note of the first refusal, opened on the stack; scopes chain per thread.
class DenialScope {
 public:
  DenialScope();
  ~DenialScope();
  DenialScope(const DenialScope&) = delete;
  DenialScope& operator=(const DenialScope&) = delete;

  bool set() const { return set_; }
  int32_t code() const { return code_; }
  const char* reason() const { return reason_; }

 private:
  friend Verdict record_access_verdict(int32_t code, const char* reason, bool record);

  DenialScope* previous_ = nullptr;
  int32_t code_ = 0;
  const char* reason_ = nullptr;
  bool set_ = false;
};

// With record set and a non-zero code: a denial (1) is written into every open scope of the
// thread, replacing what was there; any other code only into scopes without a verdict, so the
// first unresolved reason stays. The verdict is returned unchanged.
Verdict record_access_verdict(int32_t code, const char* reason, bool record);

// The policy's answer for one resource of the base. authenticated: a user is logged in; record:
// note a refusal in the thread's open scopes.
Verdict evaluate_session_access(const std::u16string& base_folder, const Resource& resource,
                                bool authenticated, bool record);

// The text shown in place of withheld data: verdict 1, the user's profile denies it; any other,
// no rights are set for the operation.
std::u16string access_denied_text(int32_t verdict);

}  // namespace pelmora77::security
