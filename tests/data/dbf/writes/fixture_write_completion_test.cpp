// Completion and failure of the fixture writer.
#include "data/dbf/writes/fixture_write_completion.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "data/dbf/provider/dbf_provider.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

value::V7Value fixture_completion_reference() {
  value::V7Value v;
  v.kind = value::kind::catalog_reference;
  v.has_reference = true;
  v.reference.object_kind = u"catalog";
  v.reference.metadata = u"33";
  v.reference.identity_mode = value::identity_mode::storage;
  v.reference.storage = u"dbf-id:202020202031202020";
  return v;
}

TEST(FixtureWriteCompletion, ASuccessfulWriteForgetsPresentationsAndAdvancesTheRevision) {
  test::TempDir dir;
  ProviderSetup setup;
  setup.base_directory = test::wide(dir.path());
  DbfApplicationDataProvider provider(std::move(setup));
  value::V7Value presented = fixture_completion_reference();
  value::set_presentation_text(presented, u"Гвозди");
  provider.remember_presentation(u"", presented);
  ASSERT_TRUE(provider.complete_presentation_from_cache(fixture_completion_reference()));

  bool failed_write_ran = false;
  const FixtureWriteResult failed = complete_fixture_write(provider, 4, [&] {
    failed_write_ran = true;
    throw std::runtime_error("fixture DBF has unsupported trailing data");
  });
  EXPECT_TRUE(failed_write_ran);
  EXPECT_EQ(failed.code, u"write-error");
  EXPECT_EQ(failed.message, u"fixture DBF has unsupported trailing data");
  EXPECT_EQ(failed.revision, 0u);
  // A failed write leaves what the provider knows alone.
  EXPECT_TRUE(provider.complete_presentation_from_cache(fixture_completion_reference()));

  const FixtureWriteResult done = complete_fixture_write(provider, 4, [] {});
  EXPECT_EQ(done.code, u"ok");
  EXPECT_EQ(done.revision, 5u);
  EXPECT_EQ(done.message, u"");
  EXPECT_EQ(done.detail, u"");
  EXPECT_FALSE(provider.complete_presentation_from_cache(fixture_completion_reference()));
}

}  // namespace
}  // namespace pelmora77::data
