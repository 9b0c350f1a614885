// The isolated-row writer behind the provider's operations 30 to 33 on a fixture base (no
// dictionary, no indexes): decimal identities, saves and marks under the row revision, the
// permanent delete that needs a confirmation and a mark, and the refusals that keep real bases
// and documents out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/mutation_records.h"
#include "storage/dbf/dbf_table.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace fixture_object_writer_test {

using test::wide;

FieldChange description(std::u16string text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = std::move(text);
  return FieldChange(field::LogicalFieldRef::standard_field(2), std::move(value));
}

class FixtureWrites : public ::testing::Test {
 protected:
  FixtureWrites() {
    test::DbfSpec spec;
    spec.fields = {{"ID", 'C', 9}, {"CODE", 'C', 5}, {"DESCR", 'C', 20}, {"ISMARK", 'C', 1}};
    for (const char* id : {"1", "2", "10"})
      spec.rows.push_back({false, {id, "00001", "Болт", " "}});
    test::write_dbf(dir_ / "SC1.DBF", spec);
    ProviderSetup setup;
    setup.base_directory = wide(dir_.path());
    setup.dictionary_map.catalog_tables[u"1"] = wide(dir_ / "SC1.DBF");
    provider_ = std::make_unique<DbfApplicationDataProvider>(std::move(setup));
  }

  std::string stored(size_t row, const char* column) const {
    const database::Table table = database::read_table(dir_ / "SC1.DBF", true);
    return table.rows.at(row).values[*database::find_field_index(table, column)].raw;
  }
  bool deleted(size_t row) const {
    return database::read_table(dir_ / "SC1.DBF", true).rows.at(row).deleted;
  }
  ObjectKey key_of(const char* id) const {
    std::string bytes(id);
    bytes.resize(9, ' ');
    return ObjectKey{u"catalog", u"1", make_dbf_identity(bytes), {}};
  }

  test::TempDir dir_;
  std::unique_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(FixtureWrites, ACreateTakesTheNextDecimalIdentityAndReadsBack) {
  ASSERT_TRUE(provider_->describe_capabilities().flags[7]);
  MutationResult result;
  provider_->create_object(result, {u"catalog", u"1", {description(u"Гайка")}, false});
  ASSERT_EQ(result.code, u"ok") << utf16_to_utf8(result.message);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.committed);
  EXPECT_EQ(stored(3, "ID"), "11       ");
  EXPECT_EQ(stored(3, "DESCR").substr(0, 5), text::encode_cp1251_strict(u"Гайка")->substr(0, 5));
  EXPECT_EQ(result.object.key.object_identity, key_of("11").object_identity);
  EXPECT_NE(result.revision, 0u);

  provider_->create_object(result, {u"document", u"1", {}, false});
  EXPECT_EQ(result.code, u"native-writer-required");
}

TEST_F(FixtureWrites, SavesAndMarksFollowTheRowRevision) {
  const ObjectRecord read = provider_->read_object(key_of("2"));
  ASSERT_EQ(read.code, u"ok") << utf16_to_utf8(read.message);
  ObjectMutationRequest save;
  save.key = key_of("2");
  save.kind = mutation_kind::save;
  save.changes = {description(u"Винт")};
  MutationResult result;
  provider_->apply_object_command(result, save);  // no revision
  EXPECT_EQ(result.code, u"revision-required");
  EXPECT_EQ(result.revision, read.revision);
  save.expected_revision = read.revision;
  provider_->apply_object_command(result, save);
  ASSERT_TRUE(result.ok) << utf16_to_utf8(result.message);
  EXPECT_NE(result.revision, read.revision);
  provider_->apply_object_command(result, save);  // the same revision again
  EXPECT_EQ(result.code, u"revision-conflict");

  ObjectMutationRequest identity = save;
  identity.expected_revision = result.revision;
  identity.changes = {
      FieldChange(field::LogicalFieldRef::standard_field(13), std::u16string(u"99"))};
  provider_->apply_object_command(result, identity);
  EXPECT_EQ(result.code, u"identity-immutable");

  const uint64_t current = provider_->read_object(key_of("2")).revision;
  MutationResult deleted_result;
  provider_->delete_permanently(deleted_result, {key_of("2"), current, false});
  EXPECT_EQ(deleted_result.code, u"maintenance-confirmation-required");
  provider_->delete_permanently(deleted_result, {key_of("2"), current, true});
  EXPECT_EQ(deleted_result.code, u"delete-requires-mark");
  EXPECT_EQ(deleted_result.revision, current);

  provider_->set_delete_mark(result, {key_of("2"), true, current});
  ASSERT_TRUE(result.ok) << utf16_to_utf8(result.message);
  EXPECT_EQ(stored(1, "ISMARK"), "*");
  provider_->delete_permanently(deleted_result, {key_of("2"), result.revision, true});
  ASSERT_TRUE(deleted_result.ok) << utf16_to_utf8(deleted_result.message);
  EXPECT_EQ(deleted_result.revision, result.revision + 1);
  EXPECT_TRUE(deleted(1));
  EXPECT_FALSE(deleted(0));

  ObjectMutationRequest remove;
  remove.key = key_of("1");
  remove.expected_revision = 1;
  remove.kind = mutation_kind::permanent_delete;
  provider_->apply_object_command(result, remove);
  EXPECT_EQ(result.code, u"maintenance-confirmation-required");
}

TEST_F(FixtureWrites, ARealBaseIsLeftToItsOwnWriters) {
  for (const char* name : {"1zu7.dd", "1Zu7.MD", "SC1.cdx"}) {
    SCOPED_TRACE(name);
    test::write_file(dir_ / name, "");
    MutationResult result;
    provider_->create_object(result, {u"catalog", u"1", {description(u"Шайба")}, false});
    EXPECT_EQ(result.code, u"native-writer-required");
    EXPECT_EQ(database::read_table(dir_ / "SC1.DBF", true).rows.size(), 3u);
    std::filesystem::remove(dir_ / name);
  }
}

}  // namespace fixture_object_writer_test
}  // namespace pelmora77::data
