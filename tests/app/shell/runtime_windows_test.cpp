// The state's runtime window list and deferred releases without windows: releases wait for the
// busy depth, run in order of arrival, skip empty records and leave releases queued meanwhile
// for the next run; binding tags are unique among the windows.
#include "app/shell/runtime_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher/state/application_state.h"
#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77 {
namespace {

struct Released {
  std::vector<std::string> order;
  State* state = nullptr;
};
Released* released = nullptr;

struct Context {
  std::string name;
  bool queue_another = false;
};

void release_context(void* object) {
  auto* context = static_cast<Context*>(object);
  released->order.push_back(context->name);
  if (context->queue_another) {
    released->state->deferred_releases.push_back({new Context{"late"}, release_context, u"card"});
  }
  delete context;
}

TEST(DeferredReleases, WaitForTheBusyDepthAndRunInOrder) {
  test::FakeUserRegistry registry;
  State state(registry);
  Released log;
  log.state = &state;
  released = &log;
  state.deferred_releases.push_back({new Context{"card"}, release_context, u"card"});
  state.deferred_releases.push_back({nullptr, release_context, u"card"});
  state.deferred_releases.push_back({new Context{"list", true}, release_context, u"list"});
  int not_a_context = 0;
  state.deferred_releases.push_back({&not_a_context, nullptr, u"list"});

  state.busy_depth = 1;
  run_deferred_releases(state);
  EXPECT_TRUE(log.order.empty());
  EXPECT_EQ(state.deferred_releases.size(), 4u);

  state.busy_depth = 0;
  run_deferred_releases(state);
  EXPECT_EQ(log.order, (std::vector<std::string>{"card", "list"}));
  // The release queued by a release waits for the next run.
  ASSERT_EQ(state.deferred_releases.size(), 1u);
  run_deferred_releases(state);
  EXPECT_EQ(log.order, (std::vector<std::string>{"card", "list", "late"}));
  EXPECT_TRUE(state.deferred_releases.empty());
  released = nullptr;
}

TEST(RuntimeWindowList, BindingTagsAreUnique) {
  test::FakeUserRegistry registry;
  State state(registry);
  int first = 0, second = 0;
  RuntimeWindowEntry a;
  a.window = &first;
  RuntimeWindowEntry b;
  b.window = &second;
  state.runtime_windows = {a, b};
  EXPECT_EQ(state.runtime_windows[0].link, RuntimeWindowLink::none);
  EXPECT_EQ(state.runtime_windows[0].owner, RuntimeWindowInstance{});
  EXPECT_TRUE(tag_runtime_window_entry(state, &first, "reference-field-choice:1"));
  EXPECT_FALSE(tag_runtime_window_entry(state, &second, "reference-field-choice:1"));
  EXPECT_FALSE(tag_runtime_window_entry(state, &first, "reference-field-choice:1"));
  EXPECT_FALSE(tag_runtime_window_entry(state, &second, ""));
  EXPECT_FALSE(tag_runtime_window_entry(state, nullptr, "x"));
  int unregistered = 0;
  EXPECT_FALSE(tag_runtime_window_entry(state, &unregistered, "x"));
  EXPECT_TRUE(tag_runtime_window_entry(state, &second, "reference-field-choice:2"));
  EXPECT_EQ(find_runtime_window_entry(state, &second)->binding_tag, "reference-field-choice:2");
}

}  // namespace
}  // namespace pelmora77
