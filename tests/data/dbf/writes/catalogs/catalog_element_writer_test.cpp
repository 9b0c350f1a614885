// The provider's own catalog writes on a copy of the demo base, through the catalog mutation
// operation: goods elements and groups are created with new identities and codes, saved, marked,
// unmarked and deleted; every write reads back through the object read and the list page, keeps
// the identity tag of SC20.CDX in step with the rows, refuses stale revisions, references that
// would dangle and incomplete contexts, and a failure at any write step leaves the files as they
// were. Also here: the object edit locks of the same base.
#include "data/dbf/writes/catalogs/catalog_element_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/text/text.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/session/object_lock_lease.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/mutation_records.h"
#include "data/dbf/writes/view_only_flag.h"
#include "platform/fault_injection.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/dbf_storage_image.h"
#include "storage/transaction/file_transaction.h"
#include "storage/transaction/read_coordination.h"
#include "tests/data/accounts/account_fixture.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace catalog_element_writer_test {

namespace fs = std::filesystem;
using test::wide;

const object_runtime::ObjectMutationContext kContext{u"session", u"user", u"correlation", u"key",
                                                     1};

FieldChange text_change(field::LogicalFieldRef field, std::u16string text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = std::move(text);
  return FieldChange(std::move(field), std::move(value));
}

FieldChange flag_change(bool group) {
  value::V7Value value;
  value.kind = value::kind::boolean;
  value.boolean = group;
  return FieldChange(field::LogicalFieldRef::standard_field(5), std::move(value));
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

class CatalogWrites : public ::testing::Test {
 protected:
  CatalogWrites() {
    test::write_demo_base_into(dir_.path());
    auto model =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    session_ = open_data_session(wide(dir_.path()), model, 1);
    provider_ = session_->create_provider(wide(dir_ / "settings"));
    provider_->session_token();
  }

  MutationResult mutate(ObjectMutationRequest request,
                        const object_runtime::ObjectMutationContext& context = kContext) {
    MutationResult result;
    provider_->execute_catalog_mutation(result, request, context);
    return result;
  }

  MutationResult create(std::u16string description, bool group = false,
                        std::u16string parent = {}) {
    ObjectMutationRequest request;
    request.key = ObjectKey{u"catalog", u"20", {}, {}};
    request.kind = mutation_kind::create;
    request.changes.push_back(text_change(field::LogicalFieldRef::standard_field(2), description));
    if (group) request.changes.push_back(flag_change(true));
    if (!parent.empty()) {
      request.changes.emplace_back(field::LogicalFieldRef::standard_field(3), parent);
    }
    return mutate(request);
  }

  ObjectMutationRequest command(const MutationResult& read, int32_t kind) {
    ObjectMutationRequest request;
    request.key = read.object.key;
    request.kind = kind;
    request.expected_revision = read.revision;
    return request;
  }

  // The live rows of SC20 with their record numbers (from 0).
  std::vector<std::pair<std::string, uint32_t>> live_ids() const {
    const database::Table table = database::read_table(dir_ / "SC20.DBF", true);
    const size_t id = *database::find_field_index(table, "ID");
    std::vector<std::pair<std::string, uint32_t>> ids;
    for (uint32_t row = 0; row < table.rows.size(); ++row) {
      if (!table.rows[row].deleted) ids.emplace_back(table.rows[row].values[id].raw, row);
    }
    return ids;
  }

  std::string column_of(const std::string& identity, const char* column) const {
    const database::Table table = database::read_table(dir_ / "SC20.DBF", true);
    const size_t id = *database::find_field_index(table, "ID");
    const size_t at = *database::find_field_index(table, column);
    for (const database::Row& row : table.rows) {
      if (!row.deleted && row.values[id].raw == identity) return row.values[at].raw;
    }
    return "<missing>";
  }

  // The identity tag of SC20.CDX holds exactly the live rows, each under its record number.
  void expect_identity_tag_in_step() const {
    for (const auto& [identity, row] : live_ids()) {
      const database::CdxSeekPage page = database::seek_cdx_prefix(
          dir_ / "SC20.CDX", "ID", database::CdxKey(identity.begin(), identity.end()), 0, 10, false,
          true);
      EXPECT_EQ(page.records, std::vector<uint32_t>{row + 1}) << identity;
    }
  }

  std::vector<std::string> file_contents() const {
    std::vector<std::string> contents;
    for (const char* name : {"SC20.DBF", "SC20.CDX", "1SUIDCTL.DBF", "1SUIDCTL.CDX"}) {
      contents.push_back(test::read_file(dir_ / name));
    }
    return contents;
  }

  test::TempDir dir_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(CatalogWrites, ElementsAndGroupsAreCreatedReadBackListedAndIndexed) {
  const size_t before = live_ids().size();
  const MutationResult group = create(u"Новая группа", true);
  ASSERT_EQ(group.code, u"ok") << utf16_to_utf8(group.message);
  ASSERT_TRUE(group.ok);
  EXPECT_FALSE(group.committed);
  EXPECT_NE(group.revision, 0u);
  const std::optional<std::string> group_id = parse_dbf_identity(group.object.key.object_identity);
  ASSERT_TRUE(group_id);
  EXPECT_EQ(trimmed(column_of(*group_id, "ISFOLDER")), "1");
  EXPECT_EQ(trimmed(column_of(*group_id, "VERSTAMP")), "1");

  const MutationResult element = create(u"Саморез", false, make_dbf_identity(*group_id));
  ASSERT_EQ(element.code, u"ok") << utf16_to_utf8(element.message);
  const std::string element_id = *parse_dbf_identity(element.object.key.object_identity);
  EXPECT_NE(element_id, *group_id);
  EXPECT_EQ(element_id.substr(6), group_id->substr(6));  // the base's suffix
  EXPECT_EQ(column_of(element_id, "PARENTID"), *group_id);
  EXPECT_EQ(trimmed(column_of(element_id, "ISFOLDER")), "2");
  // The next code of the whole series: the catalog's codes are unique in it.
  const std::string group_code = trimmed(column_of(*group_id, "CODE"));
  const std::string element_code = trimmed(column_of(element_id, "CODE"));
  EXPECT_EQ(std::stoul(element_code), std::stoul(group_code) + 1);
  EXPECT_EQ(live_ids().size(), before + 2);
  expect_identity_tag_in_step();

  // The list page of the group shows the new element.
  JournalPageRequest request;
  request.metadata_identity = u"20";
  request.fields = {field::LogicalFieldRef::standard_field(1),
                    field::LogicalFieldRef::standard_field(2)};
  FilterCondition parent;
  parent.field = field::LogicalFieldRef::standard_field(3);
  parent.has_field = true;
  parent.value.plain = group.object.key.object_identity;
  request.set_filter(parent);
  const DataPage page = provider_->read_catalog_list_page(request);
  ASSERT_EQ(page.code, u"ok") << utf16_to_utf8(page.message);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].identity, element.object.key.object_identity);
  EXPECT_EQ(utf16_to_utf8(page.rows[0].cells[1].display), "Саморез");

#ifndef _WIN32
  if (!test::outside_tool_present(
          std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") == 0, "python3-dbf")) {
    return;
  }
  {
    std::ofstream script(dir_ / "read.py");
    script << "import dbf, sys\n"
              "t = dbf.Table(sys.argv[1], codepage='cp1251'); t.open()\n"
              "for r in list(t)[-2:]:\n"
              "    print('|'.join([r.id, r.parentid, str(r.isfolder), r.descr.strip()]))\n";
  }
  const fs::path out = dir_ / "out.txt";
  ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir_ / "read.py").string() + "' '" +
                         (dir_ / "SC20.DBF").string() + "' > '" + out.string() + "' 2>&1")
                            .c_str()),
            0)
      << test::read_file(out);
  EXPECT_EQ(test::read_file(out), *group_id + "|     0   |1|Новая группа\n" + element_id + "|" +
                                      *group_id + "|2|Саморез\n");

  if (!test::outside_tool_present(fs::exists("/usr/bin/index_dump"), "index_dump")) return;
  // The identity tag as an outside reader sees it: the new element under its record number.
  ASSERT_EQ(std::system(("/usr/bin/index_dump --type=char '" + (dir_ / "SC20.CDX").string() +
                         "' ID > '" + out.string() + "' 2>&1")
                            .c_str()),
            0)
      << test::read_file(out);
  const std::string dump = test::read_file(out);
  const std::string record = std::to_string(live_ids().back().second + 1);
  EXPECT_NE(dump.find(trimmed(element_id)), std::string::npos);
  bool found = false;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.rfind(' ');
    if (space == std::string::npos) continue;
    found = found || (trimmed(line.substr(0, space)) == trimmed(element_id) &&
                      line.substr(space + 1) == record);
  }
  EXPECT_TRUE(found) << dump.substr(0, 2000);
#endif
}

TEST_F(CatalogWrites, SavesCheckTheRevisionAndSkipUnchangedRows) {
  const MutationResult created = create(u"Дюбель");
  ASSERT_TRUE(created.ok) << utf16_to_utf8(created.message);
  ObjectMutationRequest save = command(created, mutation_kind::save);
  save.changes.push_back(text_change(field::LogicalFieldRef::standard_field(2), u"Дюбель 6x40"));
  const MutationResult saved = mutate(save);
  ASSERT_TRUE(saved.ok) << utf16_to_utf8(saved.message);
  EXPECT_NE(saved.revision, created.revision);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  EXPECT_EQ(trimmed(column_of(identity, "VERSTAMP")), "2");

  // The same request again carries the old revision now.
  const MutationResult stale = mutate(save);
  EXPECT_EQ(stale.code, u"revision-conflict");
  EXPECT_EQ(stale.revision, saved.revision);
  EXPECT_FALSE(stale.ok || stale.committed);

  // Nothing changes: nothing is committed and the revision stays.
  const std::string dbf = test::read_file(dir_ / "SC20.DBF");
  ObjectMutationRequest same = command(saved, mutation_kind::save);
  same.changes.push_back(text_change(field::LogicalFieldRef::standard_field(2), u"Дюбель 6x40"));
  const MutationResult unchanged = mutate(same);
  EXPECT_TRUE(unchanged.ok) << utf16_to_utf8(unchanged.message);
  EXPECT_EQ(unchanged.revision, saved.revision);
  EXPECT_EQ(test::read_file(dir_ / "SC20.DBF"), dbf);

  // A code taken by another element of the series is refused.
  ObjectMutationRequest duplicate = command(saved, mutation_kind::save);
  duplicate.changes.push_back(
      text_change(field::LogicalFieldRef::standard_field(1),
                  utf8_to_utf16(trimmed(column_of(live_ids().front().first, "CODE")))));
  EXPECT_EQ(mutate(duplicate).code, u"catalog-code-duplicate");
  EXPECT_EQ(test::read_file(dir_ / "SC20.DBF"), dbf);
}

TEST_F(CatalogWrites, MarksAndPhysicalDeletesKeepTheBaseConsistent) {
  const MutationResult created = create(u"Временный");
  ASSERT_TRUE(created.ok) << utf16_to_utf8(created.message);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  const MutationResult marked = mutate(command(created, mutation_kind::set_delete_mark));
  ASSERT_TRUE(marked.ok) << utf16_to_utf8(marked.message);
  EXPECT_EQ(column_of(identity, "ISMARK"), "*");
  const MutationResult again = mutate(command(marked, mutation_kind::set_delete_mark));
  ASSERT_TRUE(again.ok) << utf16_to_utf8(again.message);
  EXPECT_NE(again.revision, marked.revision);  // VERSTAMP moves even for the same state
  const MutationResult unmarked = mutate(command(again, mutation_kind::clear_delete_mark));
  ASSERT_TRUE(unmarked.ok);
  EXPECT_EQ(column_of(identity, "ISMARK"), " ");

  const MutationResult deleted = mutate(command(unmarked, mutation_kind::permanent_delete));
  ASSERT_TRUE(deleted.ok) << utf16_to_utf8(deleted.message);
  EXPECT_EQ(deleted.revision, unmarked.revision + 1);
  EXPECT_EQ(column_of(identity, "ID"), "<missing>");
  EXPECT_NE(provider_->read_object(created.object.key).code, u"ok");
  expect_identity_tag_in_step();
  const database::CdxSeekPage gone = database::seek_cdx_prefix(
      dir_ / "SC20.CDX", "ID", database::CdxKey(identity.begin(), identity.end()), 0, 10, false,
      true);
  EXPECT_TRUE(gone.records.empty());
}

TEST_F(CatalogWrites, APhysicalDeleteOfAReferredElementIsRefused) {
  // A good that a receipt line refers to, and a group that holds elements.
  const database::Table lines = database::read_table(dir_ / "DT50.DBF", true);
  const size_t good = *database::find_field_index(lines, "SP53");
  const std::string referred = lines.rows.at(0).values[good].raw;
  const std::string group =
      trimmed(live_ids().front().first).empty() ? std::string() : live_ids().front().first;
  for (const std::string& identity : {referred, group}) {
    SCOPED_TRACE(identity);
    const ObjectKey key{u"catalog", u"20", make_dbf_identity(identity), {}};
    const ObjectRecord read = provider_->read_object(key);
    ASSERT_EQ(read.code, u"ok");
    ObjectMutationRequest request;
    request.key = key;
    request.kind = mutation_kind::permanent_delete;
    request.expected_revision = read.revision;
    const std::string dbf = test::read_file(dir_ / "SC20.DBF");
    const MutationResult refused = mutate(request);
    EXPECT_EQ(refused.code, u"catalog-delete-referenced") << utf16_to_utf8(refused.message);
    EXPECT_FALSE(refused.ok || refused.committed);
    EXPECT_EQ(test::read_file(dir_ / "SC20.DBF"), dbf);
  }
}

TEST_F(CatalogWrites, RefusalsComeBeforeAnyStorageIsTouched) {
  const std::vector<std::string> before = file_contents();
  ObjectMutationRequest create_request;
  create_request.key = ObjectKey{u"catalog", u"20", {}, {}};
  create_request.kind = mutation_kind::create;
  struct Case {
    const char* name;
    ObjectMutationRequest request;
    object_runtime::ObjectMutationContext context;
    const char16_t* code;
  };
  ObjectMutationRequest document = create_request;
  document.key.kind = u"document";
  ObjectMutationRequest keyed = create_request;
  keyed.key.object_identity = u"dbf-id:2020202020312020";
  ObjectMutationRequest unknown = create_request;
  unknown.key.metadata_identity = u"999";
  ObjectMutationRequest save = create_request;
  save.kind = mutation_kind::save;
  save.key.object_identity = make_dbf_identity(live_ids().front().first);
  ObjectMutationRequest post = create_request;
  post.kind = mutation_kind::post;
  object_runtime::ObjectMutationContext partial = kContext;
  partial.request_sequence = 0;
  const Case cases[] = {
      {"document", document, kContext, u"native-writer-required"},
      {"identity on create", keyed, kContext, u"catalog-create-key-must-be-empty"},
      {"incomplete context", create_request, partial, u"security-context-required"},
      {"unmapped catalog", unknown, kContext, u"provider-unavailable"},
      {"save without revision", save, kContext, u"revision-required"},
      {"post", post, kContext, u"native-writer-required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MutationResult result = mutate(c.request, c.context);
    EXPECT_EQ(result.code, c.code) << utf16_to_utf8(result.message);
    EXPECT_FALSE(result.ok || result.committed);
  }
  {
    ViewOnlyScope view_only(true);
    EXPECT_EQ(mutate(create_request).code, u"view-mode-write-forbidden");
  }
  EXPECT_FALSE(view_only_flag());
  EXPECT_EQ(file_contents(), before);
}

// A failing write at every step of the create's commit in turn: each failure leaves the tables
// and their indexes as they were once the base is recovered; the first run without a failure
// creates the element.
TEST_F(CatalogWrites, AFailureAtAnyCommitStepLeavesTheTablesAsTheyWere) {
  namespace fault = platform::fault;
  const std::vector<std::string> before = file_contents();
  const size_t before_rows = live_ids().size();
  bool created = false;
  uint64_t failed_runs = 0;
  for (uint64_t fail_at = 1; fail_at < 400 && !created; ++fail_at) {
    SCOPED_TRACE(fail_at);
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::write), fail_at, 5);
    const MutationResult result = create(u"Сбойный");
    plan.disarm();
    if (plan.failures() == 0) {
      created = true;
      EXPECT_TRUE(result.ok) << utf16_to_utf8(result.message);
      continue;
    }
    if (result.ok || result.committed) {
      // The failure hit the read-back after the commit (which reads again, or answers
      // "committed-readback-failed"): the element must be there.
      EXPECT_TRUE(result.ok || result.code == u"committed-readback-failed");
      EXPECT_EQ(live_ids().size(), before_rows + 1);
      created = true;
      continue;
    }
    ++failed_runs;
    database::recover_transaction_root(wide(dir_.path()));
    const std::vector<std::string> after = file_contents();
    for (size_t file = 0; file < before.size(); ++file) {
      ASSERT_TRUE(after[file] == before[file])
          << "file " << file << " changed; " << utf16_to_utf8(result.code) << ": "
          << utf16_to_utf8(result.message);
    }
  }
  EXPECT_TRUE(created);
  EXPECT_GT(failed_runs, 2u);
  expect_identity_tag_in_step();
}

// A failure after the save's table files were changed, before the commit took effect (the
// final state of the journal cannot be written): the writer puts the files back at once, before
// any recovery, and answers the failure itself, not a conflict with another writer; the first run
// without a failure stores the save.
TEST_F(CatalogWrites, AFailureLateInTheCommitIsReportedAsItselfWithTheTablesPutBack) {
  namespace fault = platform::fault;
  const MutationResult created = create(u"Поздний сбой");
  ASSERT_TRUE(created.ok) << utf16_to_utf8(created.message);
  const std::vector<std::string> before = file_contents();
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  bool stored = false;
  uint64_t failed_runs = 0;
  for (uint64_t fail_at = 1; fail_at < 20 && !stored; ++fail_at) {
    SCOPED_TRACE(fail_at);
    ObjectMutationRequest save = command(created, mutation_kind::save);
    save.changes.push_back(text_change(field::LogicalFieldRef::standard_field(2), u"Stored"));
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::move), fail_at, 5);
    const MutationResult result = mutate(save);
    plan.disarm();
    if (plan.failures() == 0) {
      EXPECT_TRUE(result.ok) << utf16_to_utf8(result.message);
      EXPECT_EQ(trimmed(column_of(identity, "DESCR")), "Stored");
      stored = true;
      continue;
    }
    ++failed_runs;
    EXPECT_EQ(result.code, u"own-catalog-update-failed") << utf16_to_utf8(result.message);
    EXPECT_FALSE(result.ok || result.committed);
    EXPECT_EQ(file_contents(), before);
  }
  EXPECT_TRUE(stored);
  EXPECT_GE(failed_runs, 2u);  // the journal's prepared state and its final state
}

// Another writer's transaction changes the element's row at each file call of a save in turn
// (as another process might, unseen by this provider's record cache): the save either conflicts,
// leaving the other writer's text, or is stored before the change; it never overwrites the change
// it did not see.
TEST_F(CatalogWrites, ASaveNeverOverwritesARowChangedAfterItsRead) {
  namespace fault = platform::fault;
  const MutationResult created = create(u"Гонка");
  ASSERT_TRUE(created.ok) << utf16_to_utf8(created.message);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  const database::Table table = database::read_table(dir_ / "SC20.DBF", false);
  const size_t descr = *database::find_field_index(table, "DESCR");
  uint64_t descr_offset = 1;
  for (size_t field = 0; field < descr; ++field) descr_offset += table.fields[field].length;
  uint32_t row = 0;
  for (const auto& [id, at] : live_ids()) {
    if (id == identity) row = at;
  }
  const uint64_t at = table.header_length + uint64_t{row} * table.record_length + descr_offset;
  int conflicts = 0;
  bool finished = false;
  for (uint64_t call = 1; call < 400 && !finished; ++call) {
    SCOPED_TRACE(call);
    provider_->reset_caches();
    const ObjectRecord current = provider_->read_object(created.object.key);
    ASSERT_EQ(current.code, u"ok");
    // ASCII text: the raw bytes written below are then the stored form as well.
    const std::string theirs = "theirs " + std::to_string(call);
    const std::string ours = "ours " + std::to_string(call);
    bool landed = false;
    ObjectMutationRequest save;
    save.key = created.object.key;
    save.kind = mutation_kind::save;
    save.expected_revision = current.revision;
    save.changes.push_back(
        text_change(field::LogicalFieldRef::standard_field(2), utf8_to_utf16(ours)));
    MutationResult result;
    {
      fault::FaultPlan plan(fault::every_operation, call, [&] {
        // Another writer's transaction changing the row's description, refused while this
        // save holds the table (as it would be for another process).
        try {
          const std::u16string path = wide(dir_ / "SC20.DBF");
          database::FileTransaction other(wide(dir_.path()), {path}, database::CommitMode::logical,
                                          database::LockMode::shared);
          const uint64_t width = table.fields[descr].length;
          std::vector<uint8_t> bytes(theirs.begin(), theirs.end());
          bytes.resize(width, ' ');
          database::DeltaJournal delta;
          delta.original_size = delta.intended_size = fs::file_size(dir_ / "SC20.DBF");
          delta.patches.push_back({at, other.read_delta(path, at, width), std::move(bytes)});
          other.stage_delta(path, std::move(delta));
          other.commit();
          landed = true;
        } catch (...) {
        }
      });
      result = mutate(save);
      finished = plan.calls() < call;
    }
    const std::string stored = trimmed(column_of(identity, "DESCR"));
    if (!landed) continue;
    if (result.code == u"revision-conflict") ++conflicts;
    EXPECT_FALSE(result.ok && stored != theirs) << "the other writer's change was lost";
    if (!result.ok) EXPECT_EQ(stored, theirs) << utf16_to_utf8(result.code);
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(conflicts, 2);
}

// A periodic price given with a new element lands in 1SCONST as a dated row of the element,
// committed with the element's row.
TEST_F(CatalogWrites, PeriodicAttributeValuesBecomeDatedConstantRows) {
  auto model =
      std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
  for (application::MetadataObject& object : model->objects) {
    for (application::MetadataParameter& attribute : object.attributes) {
      if (attribute.id == u"21") attribute.periodic = true;
    }
  }
  provider_.reset();
  session_ = open_data_session(wide(dir_.path()), model, 1);
  provider_ = session_->create_provider(wide(dir_ / "settings"));
  ObjectMutationRequest request;
  request.key = ObjectKey{u"catalog", u"20", {}, {}};
  request.kind = mutation_kind::create;
  request.changes.push_back(text_change(field::LogicalFieldRef::standard_field(2), u"Лак"));
  AttributeValueChange price;
  price.attribute_id = u"21";
  price.date = u"2026-02-01";
  price.value.kind = value::kind::number;
  price.value.number = u"12.5";
  request.attribute_changes.push_back(price);
  const MutationResult created = mutate(request);
  ASSERT_TRUE(created.ok) << utf16_to_utf8(created.code) << utf16_to_utf8(created.message);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  const database::Table constants = database::read_table(dir_ / "1SCONST.DBF", true);
  const size_t objid = *database::find_field_index(constants, "OBJID");
  const size_t id = *database::find_field_index(constants, "ID");
  const size_t date = *database::find_field_index(constants, "DATE");
  const size_t value = *database::find_field_index(constants, "VALUE");
  int rows = 0;
  for (const database::Row& row : constants.rows) {
    if (row.deleted || row.values[objid].raw != identity) continue;
    ++rows;
    EXPECT_EQ(row.values[id].raw, "   L");
    EXPECT_EQ(row.values[date].raw, "20260201");
    EXPECT_EQ(trimmed(row.values[value].raw), "12.50");
    EXPECT_EQ(row.values[*database::find_field_index(constants, "TIME")].raw, "     0");
    EXPECT_EQ(row.values[*database::find_field_index(constants, "DOCID")].raw, "     0   ");
  }
  EXPECT_EQ(rows, 1);

  // An attribute the catalog does not have refuses the whole write.
  const std::string before = test::read_file(dir_ / "SC20.DBF");
  request.attribute_changes[0].attribute_id = u"99";
  const MutationResult refused = mutate(request);
  EXPECT_EQ(refused.code, u"own-catalog-create-failed");
  EXPECT_NE(utf16_to_utf8(refused.message).find("periodic attribute is absent from metadata"),
            std::string::npos);
  EXPECT_EQ(test::read_file(dir_ / "SC20.DBF"), before);
}

// On a base with a chart of accounts, an account-typed attribute of a new element is stored as
// the account's identity from 1SACCS, and an account the chart does not hold refuses the write.
TEST_F(CatalogWrites, AccountAttributesAreStoredThroughTheChartOfAccounts) {
  test::write_account_table(dir_.path(), {{"A", "5", "60", "", "C"}});
  auto model =
      std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
  for (application::MetadataObject& object : model->objects) {
    for (application::MetadataParameter& attribute : object.attributes) {
      if (attribute.id != u"22") continue;
      attribute.type_code = u"Счет";  // the unit column (C9) holds an account here
      attribute.reference_target.clear();
    }
  }
  provider_.reset();
  session_ = open_data_session(wide(dir_.path()), model, 1);
  provider_ = session_->create_provider(wide(dir_ / "settings"));
  const auto account = [](const std::u16string& storage) {
    value::V7Value value;
    value.kind = value::kind::account_reference;
    value.has_reference = true;
    value.reference = make_context_reference(value::kind::account_reference, u"account",
                                             u"Основной", storage, u"", u"")
                          .value();
    return value;
  };
  ObjectMutationRequest request;
  request.key = ObjectKey{u"catalog", u"20", {}, {}};
  request.kind = mutation_kind::create;
  request.changes.push_back(text_change(field::LogicalFieldRef::standard_field(2), u"Счёт"));
  request.changes.emplace_back(field::LogicalFieldRef::attribute_field(u"22"), account(u"A 5"));
  const MutationResult created = mutate(request);
  ASSERT_TRUE(created.ok) << utf16_to_utf8(created.code) << ": " << utf16_to_utf8(created.message);
  EXPECT_EQ(column_of(*parse_dbf_identity(created.object.key.object_identity), "SP22"),
            "     5   ");

  const std::string before = test::read_file(dir_ / "SC20.DBF");
  request.changes.back().value = account(u"A 99");
  const MutationResult refused = mutate(request);
  EXPECT_EQ(refused.code, u"own-catalog-create-failed");
  EXPECT_NE(utf16_to_utf8(refused.message).find("account reference is unresolved"),
            std::string::npos);
  EXPECT_EQ(test::read_file(dir_ / "SC20.DBF"), before);
}

// Two writers with providers of their own create elements at the same time, retrying when the
// commit finds the table changed since their images were loaded: every element arrives, with
// identities and codes of its own. A writer that finds the other committing is told the base
// is busy, with nothing written.
TEST_F(CatalogWrites, ConcurrentCreatesRetryAndLoseNothing) {
  constexpr int kPerWriter = 6;
  const size_t before = live_ids().size();
  std::vector<std::shared_ptr<DbfApplicationDataProvider>> providers = {
      provider_, session_->create_provider(wide(dir_ / "settings-2"))};
  std::vector<std::vector<std::u16string>> codes(2);
  std::vector<std::thread> writers;
  std::atomic<int> conflicts{0};
  for (int writer = 0; writer < 2; ++writer) {
    writers.emplace_back([&, writer] {
      for (int element = 0; element < kPerWriter; ++element) {
        for (int attempt = 0; attempt < 200; ++attempt) {
          ObjectMutationRequest request;
          request.key = ObjectKey{u"catalog", u"20", {}, {}};
          request.kind = mutation_kind::create;
          request.changes.push_back(
              text_change(field::LogicalFieldRef::standard_field(2), u"Параллельный"));
          MutationResult result;
          providers[static_cast<size_t>(writer)]->execute_catalog_mutation(result, request,
                                                                           kContext);
          // A read-back that keeps meeting the other writer's commits leaves the element
          // written but unconfirmed: it counts as written.
          if (result.ok || result.committed) {
            codes[static_cast<size_t>(writer)].push_back(result.object.key.object_identity);
            break;
          }
          if (result.code != u"revision-conflict" && result.code != u"storage-busy") {
            ADD_FAILURE() << utf16_to_utf8(result.code) << ": " << utf16_to_utf8(result.message);
            return;
          }
          ++conflicts;
        }
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  std::set<std::string> identities;
  std::set<std::string> stored_codes;
  for (const auto& [identity, row] : live_ids()) {
    identities.insert(identity);
    stored_codes.insert(trimmed(column_of(identity, "CODE")));
  }
  EXPECT_EQ(codes[0].size() + codes[1].size(), 2u * kPerWriter);
  EXPECT_EQ(identities.size(), before + 2 * kPerWriter);
  EXPECT_EQ(stored_codes.size(), identities.size());
  expect_identity_tag_in_step();
}

TEST_F(CatalogWrites, AnEditLockIsHeldOnceUntilReleased) {
  const ObjectKey key{u"catalog", u"20", make_dbf_identity(live_ids().at(3).first), {}};
  ObjectLockResult first = provider_->acquire_object_lock(key);
  ASSERT_TRUE(first.ok) << utf16_to_utf8(first.message);
  EXPECT_EQ(first.code, u"ok");
  const ObjectLockResult second = provider_->acquire_object_lock(key);
  EXPECT_EQ(second.code, u"object-already-open");
  EXPECT_FALSE(second.lease);
  EXPECT_EQ(first.lease->release().code, u"object-lock-released");
  EXPECT_EQ(first.lease->release().code, u"object-lock-already-released");
  ObjectLockResult third = provider_->acquire_object_lock(key);
  EXPECT_TRUE(third.ok);

  // The lock does not stop a write of the element by the card that holds it.
  const ObjectRecord read = provider_->read_object(key);
  ObjectMutationRequest save;
  save.key = key;
  save.kind = mutation_kind::save;
  save.expected_revision = read.revision;
  save.changes.push_back(text_change(field::LogicalFieldRef::standard_field(2), u"Заблокирован"));
  EXPECT_TRUE(mutate(save).ok);

  const struct {
    ObjectKey key;
    const char16_t* code;
  } refusals[] = {
      {{u"journal", u"20", key.object_identity, {}}, u"object-lock-identity-invalid"},
      {{u"catalog", u"20", u"", {}}, u"object-lock-identity-invalid"},
      {{u"catalog", u"999", key.object_identity, {}}, u"object-lock-storage-unavailable"},
      {{u"catalog", u"20", u"dbf-id:202020205A5A2020", {}}, u"object-lock-row-unavailable"},
  };
  for (const auto& refusal : refusals) {
    const ObjectLockResult result = provider_->acquire_object_lock(refusal.key);
    EXPECT_EQ(result.code, refusal.code);
    EXPECT_FALSE(result.ok || result.lease);
  }
}

}  // namespace catalog_element_writer_test
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace catalog_code_allocation_test {

std::string id9(int number) {
  const std::string text = std::to_string(number);
  return std::string(6 - text.size(), ' ') + text + "   ";
}

// The next code of a series over a small table: ID, PARENTID, PARENTEXT and CODE of a width.
TEST(CatalogCodeAllocation, TheNextCodeOfTheSeriesItsWidthAndItsScope) {
  struct Row {
    int parent;
    int owner;
    const char* code;
    bool deleted;
  };
  struct Case {
    const char* name;
    uint16_t width;
    std::vector<Row> rows;
    bool by_parent;
    bool by_owner;
    int new_parent;
    int new_owner;
    std::string expected;  // or the error
  };
  const Case cases[] = {
      {"zero-padded series",
       3,
       {{0, 0, "001", false}, {0, 0, "002", false}},
       false,
       false,
       0,
       0,
       "003"},
      {"right-aligned series",
       5,
       {{0, 0, "1", false}, {0, 0, "2", false}},
       false,
       false,
       0,
       0,
       "    3"},
      {"empty series", 4, {}, false, false, 0, 0, "   1"},
      {"letters and deleted rows do not count",
       3,
       {{0, 0, "A1", false}, {0, 0, "9", true}, {0, 0, "4", false}},
       false,
       false,
       0,
       0,
       "  5"},
      {"a full width reuses the lowest free number",
       1,
       {{0, 0, "1", false},
        {0, 0, "2", false},
        {0, 0, "3", false},
        {0, 0, "5", false},
        {0, 0, "9", false}},
       false,
       false,
       0,
       0,
       "4"},
      {"within the parent",
       3,
       {{1, 0, "1", false}, {1, 0, "2", false}, {2, 0, "7", false}},
       true,
       false,
       2,
       0,
       "  8"},
      {"within the owner", 3, {{0, 1, "5", false}, {0, 2, "9", false}}, false, true, 0, 1, "  6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::DbfSpec spec;
    spec.fields = {
        {"ID", 'C', 9}, {"PARENTID", 'C', 9}, {"PARENTEXT", 'C', 9}, {"CODE", 'C', c.width}};
    int next = 1;
    for (const Row& row : c.rows) {
      spec.rows.push_back({row.deleted, {id9(next++), id9(row.parent), id9(row.owner), row.code}});
    }
    test::write_dbf(dir / "SC1.DBF", spec);
    auto image = own_document_storage::parse_dbf_record_layout(test::wide(dir / "SC1.DBF"));
    application::MetadataObject meta;
    meta.level_count = c.by_parent ? 2 : 1;
    meta.code_series = c.by_parent;
    if (c.by_owner) meta.owner_id = u"10";
    EXPECT_EQ(next_catalog_code(*image, meta, id9(c.new_owner), id9(c.new_parent)), c.expected);
  }

  test::TempDir dir;
  test::DbfSpec full;
  full.fields = {{"ID", 'C', 9}, {"CODE", 'C', 1}};
  for (int code = 1; code <= 9; ++code) {
    full.rows.push_back({false, {id9(code), std::to_string(code)}});
  }
  test::write_dbf(dir / "SC2.DBF", full);
  auto image = own_document_storage::parse_dbf_record_layout(test::wide(dir / "SC2.DBF"));
  EXPECT_EQ(test::error_of(
                [&] { next_catalog_code(*image, application::MetadataObject{}, id9(0), id9(0)); }),
            "catalog numeric code space is exhausted");
}

}  // namespace catalog_code_allocation_test
}  // namespace pelmora77::data
