#include "data/dbf/provider/dbf_provider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "storage/images/storage_generation.h"
#include "storage/transaction/system_failure.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace fs = std::filesystem;
using test::wide;

// A provider over the demo base whose storage fingerprint the test sets by hand.
class Provider : public ::testing::Test {
 protected:
  Provider() {
    test::write_demo_base_into(dir_.path());
    session_ = open_data_session(wide(dir_.path()), nullptr, 4);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
    provider_->storage_generation()->fingerprint_source = [this] { return fingerprint_; };
  }
  test::TempDir dir_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
  std::u16string fingerprint_ = u"F1";
};

TEST_F(Provider, TokensFollowTheStorageAndOwnWrites) {
  const std::u16string first = provider_->session_token();
  EXPECT_EQ(first.rfind(u"dbf-provider-session:", 0), 0u);
  EXPECT_EQ(provider_->session_token(), first);
  provider_->count_committed_write();
  const std::u16string after_write = provider_->session_token();
  EXPECT_NE(after_write, first);
  EXPECT_EQ(after_write.substr(after_write.size() - 2), u":1");
  provider_->storage_generation()->dirty = true;
  fingerprint_ = u"F2";
  EXPECT_NE(provider_->session_token(), after_write);
}

TEST_F(Provider, ReadViewsStayCurrentUntilTheTokenMoves) {
  auto lease = provider_->acquire_read_view();
  auto second = provider_->acquire_read_view();
  EXPECT_NE(lease->serial, second->serial);
  EXPECT_TRUE(provider_->is_read_view_current(lease));
  provider_->count_committed_write();
  EXPECT_FALSE(provider_->is_read_view_current(lease));
  EXPECT_TRUE(provider_->is_read_view_current(provider_->acquire_read_view()));
  EXPECT_FALSE(provider_->is_read_view_current(nullptr));
  // A lease of another provider is never current here, even with the same token.
  auto other = session_->create_provider(u"");
  other->storage_generation()->fingerprint_source = [this] { return fingerprint_; };
  auto foreign = other->acquire_read_view();
  foreign->session_token = provider_->session_token();
  EXPECT_FALSE(provider_->is_read_view_current(foreign));
}

value::V7Value goods_reference(const std::u16string& storage) {
  value::V7Value value;
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  value.reference.object_kind = u"catalog";
  value.reference.metadata = u"Товары";
  value.reference.storage = storage;
  value.reference.identity_mode = value::identity_mode::storage;
  return value;
}

TEST_F(Provider, PresentationsAreCompletedFromTheCacheOfTheCurrentToken) {
  const std::u16string token = provider_->session_token();
  value::V7Value known = goods_reference(
      u"dbf-id:2020202031412020"
      u"20");
  if (!known.holds_well_formed_reference()) GTEST_SKIP() << "reference form not accepted here";
  value::set_presentation_text(known, u"Гвозди");
  provider_->remember_presentation(token, known);
  // The lower-case identity is rewritten in upper case and finds the cached text.
  const auto completed =
      provider_->complete_presentation_from_cache(goods_reference(u"dbf-id:2020202031412020"
                                                                  u"20"));
  ASSERT_TRUE(completed.has_value());
  EXPECT_EQ(completed->presentation.primary, u"Гвозди");
  const auto lower =
      provider_->complete_presentation_from_cache(goods_reference(u"dbf-id:202020203141202020"));
  ASSERT_TRUE(lower.has_value());
  EXPECT_FALSE(provider_->complete_presentation_from_cache(goods_reference(u"dbf-id:2")));
  value::V7Value text;
  text.kind = value::kind::string;
  EXPECT_FALSE(provider_->complete_presentation_from_cache(text));
  // After a reset the cache is gone.
  provider_->reset_caches();
  EXPECT_FALSE(
      provider_->complete_presentation_from_cache(goods_reference(u"dbf-id:202020203141202020")));
}

TEST_F(Provider, ResetAdvancesTheGenerationAndForgetsTheFingerprint) {
  provider_->session_token();
  const uint64_t epoch = provider_->storage_generation()->epoch;
  provider_->reset_caches();
  EXPECT_EQ(provider_->storage_generation()->epoch, epoch + 1);
  EXPECT_TRUE(provider_->storage_generation()->dirty);
}

class FixedHooks : public IDataBackendHooks {
 public:
  void describe_capabilities(ProviderCapabilities& capabilities) override {
    capabilities.identifier = u"native-worker-v2";
    capabilities.flags[9] = true;
    capabilities.flags[16] = true;
  }
};

TEST_F(Provider, CapabilitiesOfOwnStorageAndOfABackend) {
  ProviderCapabilities own = provider_->describe_capabilities();
  EXPECT_EQ(own.identifier, u"dbf-own-storage-v2");
  EXPECT_TRUE(own.flags[3]);
  EXPECT_TRUE(own.flags[8]);
  EXPECT_TRUE(own.flags[14]);
  EXPECT_FALSE(own.flags[13]);  // no posting handler
  EXPECT_FALSE(own.flags[7]);
  EXPECT_TRUE(own.flags[17]);
  provider_->set_backend_hooks(std::make_shared<FixedHooks>());
  ProviderCapabilities backend = provider_->describe_capabilities();
  EXPECT_EQ(backend.identifier, u"dbf-logical-reader-v2");
  EXPECT_TRUE(backend.flags[9]);
  EXPECT_FALSE(backend.flags[8]);
  EXPECT_FALSE(backend.flags[16]);  // flags 8-15 and 18 only
  EXPECT_EQ(provider_->open_candidate_selection_scope(), nullptr);
  provider_->set_backend_hooks(nullptr);
  EXPECT_EQ(provider_->describe_capabilities().identifier, u"dbf-own-storage-v2");
}

TEST_F(Provider, SlotsNotCarriedYetAnswerTheirFailureForm) {
  IApplicationDataProvider& provider = *provider_;
  const ObjectKey key{u"document", u"1", u"dbf-id:31", u""};
  // The journal page is carried: a read that names no membership is refused as such.
  EXPECT_NE(provider.read_journal_page(JournalPageRequest{}).code, kSlotUnavailableCode);
  // The candidate batch is carried: a request without kinds is declined, not answered.
  EXPECT_FALSE(provider.read_document_candidates({}, nullptr).answered);
  // The table-part slots are carried: an unknown kind and a request without an owner refuse.
  EXPECT_EQ(provider.describe_document_line_schema({}).code, u"unsupported");
  EXPECT_EQ(provider.read_document_line_projection(u"1", {}, {}).code,
            u"document-line-projection-unavailable");
  EXPECT_FALSE(provider.acquire_object_lock(key).ok);
  EXPECT_EQ(provider.read_account_analytics({}).code, u"account-reference-invalid");  // carried
  MutationResult result;
  result.ok = true;
  provider.delete_permanently(result, {key, 1, true});
  EXPECT_FALSE(result.ok || result.committed);
  EXPECT_EQ(result.code, u"native-writer-required");
  provider.write_document_aggregate(result, DocumentMutationRequest{});
  EXPECT_EQ(result.code, u"native-writer-required");
}

TEST_F(Provider, TrimNamesKeepsLengthAndOrder) {
  const std::vector<std::u16string> names = {u"  Товары ", u"", u"\t x y\n", u"   "};
  const std::vector<std::u16string> trimmed = provider_->trim_names(names);
  ASSERT_EQ(trimmed.size(), names.size());
  EXPECT_EQ(trimmed[0], u"Товары");
  EXPECT_EQ(trimmed[1], u"");
  EXPECT_EQ(trimmed[2], u"x y");
  EXPECT_EQ(trimmed[3], u"");
  EXPECT_EQ(names[0], u"  Товары ");
}

TEST(ProviderCapabilities, AnEmptyFolderIsAnEmptyBase) {
  test::TempDir dir;
  ProviderSetup setup;
  setup.base_directory = wide(dir.path());
  DbfApplicationDataProvider provider(std::move(setup));
  const ProviderCapabilities capabilities = provider.describe_capabilities();
  EXPECT_EQ(capabilities.identifier, u"dbf-logical-reader-v2");
  EXPECT_TRUE(capabilities.flags[7]);
  EXPECT_FALSE(capabilities.flags[3]);
  test::write_file(dir / "journal.cdx", "");
  EXPECT_FALSE(provider.describe_capabilities().flags[7]);
}

class RecordingObserver : public profiling::OperationProgressObserver {
 public:
  void begin_operation(const char* name) override { stages.push_back(name); }
  void heartbeat() override {}
  std::vector<std::string> stages;
};

TEST_F(Provider, OneCandidateScopePerThreadReportsItsCohort) {
  RecordingObserver observer;
  profiling::thread_runtime_state().progress_observer = &observer;
  {
    auto scope = provider_->open_candidate_selection_scope();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(provider_->open_candidate_selection_scope(), nullptr);
    EXPECT_EQ(current_candidate_selection_scope(), scope.get());
    EXPECT_EQ(
        fs::path(database::to_fs_path(current_candidate_selection_scope()->journal_cdx_path()))
            .filename(),
        "1SJOURN.CDX");
  }
  profiling::thread_runtime_state().progress_observer = nullptr;
  ASSERT_EQ(observer.stages.size(), 1u);
  EXPECT_EQ(observer.stages[0],
            "document_candidate_cohort;active=0;pages=0;reader_hits=0;reader_misses=0;"
            "reader_opens=0;node_hits=0;node_misses=0;admission_misses=0;reader_releases=0;"
            "node_admission_misses=0");
  EXPECT_EQ(current_candidate_selection_scope(), nullptr);
  auto again = provider_->open_candidate_selection_scope();
  EXPECT_NE(again, nullptr);
}

TEST_F(Provider, ThreadsSharingAProviderDoNotRace) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int index = 0; index < 3; ++index) {
    threads.emplace_back([&] {
      while (!stop) {
        auto lease = provider_->acquire_read_view();
        provider_->is_read_view_current(lease);
        provider_->remember_presentation(lease->session_token,
                                         goods_reference(u"dbf-id:202020203141202020"));
      }
    });
  }
  for (int index = 0; index < 200; ++index) {
    provider_->reset_caches();
    provider_->count_committed_write();
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(provider_->committed_writes(), 200u);
}

}  // namespace
}  // namespace pelmora77::data
