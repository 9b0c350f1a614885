// The native worker client against a stand-in worker: a full start and close with the password
// gone from the options, a worker without write readiness, refusals of the base and of the
// password, a silent worker, a missing executable and options out of bounds.
#include "app/startup/native_worker/win32/native_worker_client.h"

#include <gtest/gtest.h>

#include "app/startup/native_worker/native_worker_protocol.h"
#include "app/startup/native_worker/win32/native_worker_start.h"
#include "tests/app/launcher/state/fake_user_registry.h"

namespace pelmora77::native_worker {
namespace {

NativeWorkerOptions options_for(const char16_t* scenario, std::string password = "secret") {
  NativeWorkerOptions options;
  const std::string exe = NATIVE_WORKER_STAND_IN_EXE;
  options.worker_path = std::u16string(exe.begin(), exe.end());
  options.native_bin_folder = scenario;
  options.database_path = u"C:\\Base\\Склад";
  options.session_id = "41";
  options.principal_id = "Кладовщик";
  options.password = std::move(password);
  options.correlation_id = "3";
  options.reply_timeout_ms = 5000;
  return options;
}

TEST(NativeWorkerClient, StartsDescribesAndCloses) {
  for (const char16_t* scenario : {u"full", u"chatty", u"crlf"}) {
    NativeWorkerClient client(options_for(scenario));
    std::string status = "x";
    ASSERT_TRUE(client.start(&status)) << status;
    EXPECT_EQ(status, "ok");
    EXPECT_TRUE(client.is_running());
    EXPECT_TRUE(client.password_left().empty()) << "wiped once the request was built";
    EXPECT_EQ(client.request_counter(), 3u) << "handshake, open, authenticate";
    data::ProviderCapabilities described;
    client.describe_capabilities(described);
    EXPECT_EQ(described.identifier, u"native-worker-v2");
    for (size_t flag : {8, 9, 10, 11, 12, 13, 15, 16, 17}) EXPECT_TRUE(described.flags[flag]);

    EXPECT_TRUE(client.start(&status)) << "a started client starts at once";
    EXPECT_TRUE(status.empty());
    EXPECT_EQ(client.request_counter(), 3u) << "nothing sent";

    client.close();
    EXPECT_FALSE(client.is_running());
    std::string reply, error;
    EXPECT_FALSE(client.send_request("handshake", "", &reply, &error));
    EXPECT_EQ(error, kNotStarted);
    client.describe_capabilities(described);
    EXPECT_FALSE(described.flags[8]) << "no capability after close";
    client.close();  // again: nothing happens
  }
}

TEST(NativeWorkerClient, AWorkerWithoutWriteReadinessIsUnverified) {
  NativeWorkerClient client(options_for(u"unverified"));
  std::string status;
  ASSERT_TRUE(client.start(&status)) << status;
  EXPECT_EQ(status, "abi_unverified");
  EXPECT_TRUE(client.flags().advertised_catalog_create);
  EXPECT_FALSE(client.flags().catalog_writes);
  data::ProviderCapabilities described;
  client.describe_capabilities(described);
  EXPECT_FALSE(described.flags[8]);
  EXPECT_FALSE(described.flags[12]);
}

TEST(NativeWorkerClient, FailedStartsEndClosedWithTheirStatusAndThePasswordWiped) {
  struct Case {
    NativeWorkerOptions options;
    const char* status;
  };
  NativeWorkerOptions missing = options_for(u"full");
  missing.worker_path = u"C:\\no\\such\\pelmora77_native_worker.exe";
  NativeWorkerOptions anonymous = options_for(u"full");
  anonymous.anonymous = true;  // with a principal other than "anonymous"
  NativeWorkerOptions silent = options_for(u"silent");
  silent.reply_timeout_ms = 300;
  Case cases[] = {{options_for(u"refuse-open"), "base-locked"},
                  {options_for(u"full", "wrong"), "bad-password"},
                  {std::move(silent), kTransportTimeout},
                  {std::move(missing), "native-process-create-failed"},
                  {std::move(anonymous), "native-worker-options-invalid"}};
  for (Case& c : cases) {
    NativeWorkerClient client(std::move(c.options));
    std::string status;
    EXPECT_FALSE(client.start(&status));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(client.status(), c.status);
    EXPECT_FALSE(client.is_running());
    EXPECT_TRUE(client.password_left().empty()) << c.status;
  }
}

TEST(NativeWorkerClient, NoWorkerStartsWithoutAnInstalledLegacyPlatform) {
  test::FakeUserRegistry registry;
  State state(registry);
  std::u16string password = u"secret";
  state.password.assign(password);
  state.legacy_platform_enabled = true;
  state.legacy_platform_folder = u"C:\\nowhere";
  start_native_worker_client(state);
  EXPECT_EQ(state.native_worker, nullptr);
  EXPECT_FALSE(state.password.held()) << "the password is wiped all the same";

  state.logged_in_user.name = u"Кладовщик";
  state.user_logged_in = true;
  state.process_start_tick = 99;
  const NativeWorkerOptions options = native_worker_options(state);
  EXPECT_EQ(options.principal_id, "Кладовщик");
  EXPECT_FALSE(options.anonymous);
  EXPECT_EQ(options.session_id, "99");
  EXPECT_TRUE(options.password.empty());
}

}  // namespace
}  // namespace pelmora77::native_worker
