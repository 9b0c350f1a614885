#include "metadata/rights/session_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::security {
namespace {

// Every test uses a folder of its own: the registry lives as long as the process.
struct Base {
  test::TempDir dir;
  std::u16string folder = test::wide(dir.path());
};

std::shared_ptr<SessionPolicy> policy_answering(int32_t code, const char* reason) {
  auto policy = std::make_shared<SessionPolicy>();
  policy->evaluate = [code, reason](const Resource&) { return Verdict{code, reason}; };
  return policy;
}

Resource catalog() {
  Resource resource;
  resource.kind = u"catalog";
  resource.name = u"125";
  return resource;
}

std::string reason_of(const Verdict& verdict) { return verdict.reason; }

TEST(SessionAccess, WithoutAPolicyOnlyAnonymousSessionsAreAllowed) {
  Base base;
  EXPECT_FALSE(has_session_policy(base.folder));
  Verdict verdict = evaluate_session_access(base.folder, catalog(), false, true);
  EXPECT_EQ(verdict.code, 0);
  EXPECT_EQ(reason_of(verdict), "allowed");
  verdict = evaluate_session_access(base.folder, catalog(), true, true);
  EXPECT_EQ(verdict.code, 2);
  EXPECT_EQ(reason_of(verdict), "authenticated_policy_missing");
}

TEST(SessionAccess, PolicyStatesGiveTheirVerdicts) {
  struct Case {
    const char* name;
    std::shared_ptr<SessionPolicy> policy;
    bool authenticated;
    int32_t code;
    const char* reason;
  };
  auto throwing = std::make_shared<SessionPolicy>();
  throwing->evaluate = [](const Resource&) -> Verdict { throw std::runtime_error("broken"); };
  auto unreadable_rights = policy_answering(0, "allowed");
  unreadable_rights->rights_loaded = false;
  const Case cases[] = {
      {"evaluator answers", policy_answering(1, "configuration_read_forbidden"), true, 1,
       "configuration_read_forbidden"},
      {"not ready", std::make_shared<SessionPolicy>(), true, 2, "policy_not_ready"},
      {"evaluator throws", throwing, true, 2, "policy_evaluation_failed"},
      {"rights unreadable, user logged in", unreadable_rights, true, 2,
       "custom_rights_profile_unavailable"},
      {"rights unreadable, no user", unreadable_rights, false, 0, "allowed"},
  };
  for (const Case& test_case : cases) {
    Base base;
    publish_session_policy(base.folder, test_case.policy);
    EXPECT_TRUE(has_session_policy(base.folder)) << test_case.name;
    const Verdict verdict =
        evaluate_session_access(base.folder, catalog(), test_case.authenticated, false);
    EXPECT_EQ(verdict.code, test_case.code) << test_case.name;
    EXPECT_EQ(reason_of(verdict), test_case.reason) << test_case.name;
  }
}

// The folder is the key in any spelling that names the same place.
TEST(SessionAccess, ClosedSessionStaysRevokedUntilTheNextOne) {
  Base base;
  const auto first = policy_answering(0, "allowed");
  publish_session_policy(base.folder, first);
  revoke_session_policy(base.folder + u"/");
  Verdict verdict = evaluate_session_access(base.folder, catalog(), true, false);
  EXPECT_EQ(verdict.code, 2);
  EXPECT_EQ(reason_of(verdict), "session_revoked");
  EXPECT_TRUE(has_session_policy(base.folder));

  const auto second = policy_answering(0, "allowed");
  publish_session_policy(base.folder, second);
  EXPECT_EQ(evaluate_session_access(base.folder, catalog(), true, false).code, 0);

  // Replacing a policy revokes the one it replaces.
  publish_session_policy(base.folder, policy_answering(0, "allowed"));
  EXPECT_TRUE(second->revoked.load());
}

TEST(SessionAccess, ScopesKeepTheFirstUnresolvedReasonUntilADenial) {
  Base base;
  auto policy = std::make_shared<SessionPolicy>();
  Verdict next{2, "first_reason"};
  policy->evaluate = [&next](const Resource&) { return next; };
  publish_session_policy(base.folder, policy);

  DenialScope outer;
  {
    DenialScope inner;
    evaluate_session_access(base.folder, catalog(), true, true);
    next = {2, "second_reason"};
    evaluate_session_access(base.folder, catalog(), true, true);
    EXPECT_TRUE(inner.set());
    EXPECT_EQ(std::string(inner.reason()), "first_reason");

    next = {1, "denied_reason"};
    evaluate_session_access(base.folder, catalog(), true, true);
    EXPECT_EQ(inner.code(), 1);
    EXPECT_EQ(std::string(inner.reason()), "denied_reason");

    // Without recording nothing changes.
    next = {2, "unrecorded"};
    evaluate_session_access(base.folder, catalog(), true, false);
    EXPECT_EQ(std::string(inner.reason()), "denied_reason");
  }
  EXPECT_EQ(outer.code(), 1);
  EXPECT_EQ(std::string(outer.reason()), "denied_reason");

  // A scope opened later starts empty, and an allowed verdict leaves it so.
  DenialScope later;
  next = {0, "allowed"};
  evaluate_session_access(base.folder, catalog(), true, true);
  EXPECT_FALSE(later.set());
}

// Scopes belong to their thread: a refusal on another thread is not noted here.
TEST(SessionAccess, ScopesArePerThread) {
  Base base;
  publish_session_policy(base.folder, policy_answering(1, "denied_reason"));
  DenialScope scope;
  std::thread other([&base] {
    DenialScope own;
    evaluate_session_access(base.folder, catalog(), true, true);
    EXPECT_EQ(own.code(), 1);
  });
  other.join();
  EXPECT_FALSE(scope.set());
}

}  // namespace
}  // namespace pelmora77::security
