// The own document writer on a copy of the demo base with accounts: standalone operations are
// written with their entries, the totals and correspondences follow every write, posting toggle
// and permanent deletion, and a recalculation of the totals from the entries agrees with what
// the incremental writers kept. Failures leave every table as it was.
#include "data/dbf/writes/documents/document_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "core/value/numbers/decimal.h"
#include "data/dbf/writes/documents/saved_operation_values.h"
#include "data/dbf/writes/totals/accounting_recalculation.h"
#include "data/dbf/writes/view_only_flag.h"
#include "platform/environment.h"
#include "platform/fault_injection.h"
#include "platform/file_system.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"
#include "tests/data/dbf/writes/documents/accounting_base_fixture.h"
#include "tests/support/outside_tool.h"

namespace pelmora77::data {
namespace document_writer_test {

namespace fs = std::filesystem;
using test::accounting_base::AccountingBase;
using test::accounting_base::canonical;
using test::accounting_base::live_rows;
using test::accounting_base::LiveRows;
using test::accounting_base::operation_request;
using test::accounting_base::posting;
using test::accounting_base::right_in;
using test::accounting_base::totals_by_key;
using test::accounting_base::trim;

std::string describe(const MutationResult& result) {
  return utf16_to_utf8(result.code) + ": " + utf16_to_utf8(result.message);
}

class DocumentWrites : public ::testing::Test {
 protected:
  MutationResult toggle(const MutationResult& read) {
    DocumentMutationRequest request;
    request.key = read.object.key;
    request.kind = mutation_kind::toggle_posting;
    request.expected_revision = read.revision;
    return base_.mutate(request);
  }

  MutationResult remove(const ObjectKey& key, uint64_t revision) {
    DocumentMutationRequest request;
    request.key = key;
    request.kind = mutation_kind::permanent_delete;
    request.expected_revision = revision;
    return base_.mutate(request);
  }

  AccountingRecalculationResult recalculate(const std::string& target = {}) {
    AccountingRecalculationResult result;
    return recalculate_accounting_totals(
        result, test::wide(base_.dir.path()), [](const std::u16string&) { return true; }, target);
  }

  const fs::path& folder() const { return base_.dir.path(); }

  AccountingBase base_;
  const ObjectKey new_operation_{u"document", u"60", {}, {}};
};

TEST_F(DocumentWrites, AnOperationWithEntriesMovesTheTotalsAndTogglesAndDeletesCleanly) {
  const MutationResult created = base_.mutate(operation_request(
      new_operation_, 0, "2026-05-15",
      {posting("A41", "A60", "100.00", 3, "2"), posting("A90", "A10", "12.345")}, "112.35"));
  ASSERT_TRUE(created.ok) << describe(created);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);

  const LiveRows operations = live_rows(folder() / "1SOPER.DBF");
  ASSERT_EQ(operations.rows.size(), 1u);
  EXPECT_EQ(operations.rows[0].at("DOCID"), identity);
  EXPECT_EQ(operations.rows[0].at("DATE"), "20260515");
  EXPECT_EQ(canonical(operations.rows[0].at("SUM")), "112.35");
  EXPECT_EQ(text::decode_cp1251(trim(operations.rows[0].at("DESCR"))), u"Операция");
  EXPECT_EQ(operations.rows[0].at("ACTIVE"), " ");

  const LiveRows entries = live_rows(folder() / "1SENTRY.DBF");
  ASSERT_EQ(entries.rows.size(), 2u);
  EXPECT_EQ(entries.rows[0].at("ACCDTID"), right_in("A41", 9));
  EXPECT_EQ(entries.rows[0].at("ACCKTID"), right_in("A60", 9));
  EXPECT_EQ(entries.rows[0].at("DTSC0"), "     3       ");
  EXPECT_EQ(entries.rows[0].at("VDTSC0"), "   C");
  EXPECT_EQ(canonical(entries.rows[0].at("AMOUNT")), "2");
  EXPECT_EQ(trim(entries.rows[1].at("NUMBER")), "1");
  EXPECT_EQ(canonical(entries.rows[1].at("SUM")), "12.35");  // rounded to the column

  // May is the second month of Q2; the balance moves Q3 and Q4.
  std::map<std::string, std::string> totals = totals_by_key(folder());
  const std::string goods3 = "     3       ";
  const std::string blank(13, ' ');
  EXPECT_EQ(totals["T 202604011" + right_in("A41", 9) + goods3 + blank + blank + "     0   2   C0"],
            "0|0|0|100|0|0|0|");
  EXPECT_EQ(totals["T 202607011" + right_in("A41", 9) + goods3 + blank + blank + "     0   2   C0"],
            "100|0|0|0|0|0|0|");
  EXPECT_EQ(totals["T 202604013" + right_in("A41", 9) + goods3 + blank + blank + "     0   2   C0"],
            "0|0|0|2|0|0|0|");
  EXPECT_EQ(totals["T 202610014" + right_in("A60", 9) + blank + blank + blank + "     0   0   00"],
            "-100|0|0|0|0|0|0|");
  EXPECT_EQ(totals["C 20260401" + right_in("A41", 9) + right_in("A60", 9) + "20"], "0|100|0|");
  const std::map<std::string, std::string> posted = totals;

  // Switched off, nothing of the operation is in the totals; switched on again, all of it is.
  const MutationResult off = toggle(created);
  ASSERT_TRUE(off.ok) << describe(off);
  EXPECT_EQ(live_rows(folder() / "1SOPER.DBF").rows[0].at("ACTIVE"), "*");
  for (const auto& row : live_rows(folder() / "1SENTRY.DBF").rows) EXPECT_EQ(row.at("ACTIVE"), "*");
  EXPECT_TRUE(totals_by_key(folder()).empty());
  ASSERT_TRUE(toggle(created).ok);
  EXPECT_EQ(totals_by_key(folder()), posted);

  // The account selection holds one row per posting and account; the subconto selection the
  // goods slot of each side of the first posting (the credit one left blank).
  EXPECT_EQ(live_rows(folder() / "1SACCSEL.DBF").rows.size(), 4u);
  const LiveRows selected = live_rows(folder() / "1SSBSEL.DBF");
  ASSERT_EQ(selected.rows.size(), 2u);
  EXPECT_EQ(selected.rows[0].at("VAL"), blank);
  EXPECT_EQ(selected.rows[1].at("VAL"), goods3);

  const MutationResult removed = remove(created.object.key, created.revision);
  ASSERT_TRUE(removed.ok) << describe(removed);
  EXPECT_EQ(removed.revision, created.revision + 1);
  EXPECT_TRUE(live_rows(folder() / "1SOPER.DBF").rows.empty());
  EXPECT_TRUE(live_rows(folder() / "1SENTRY.DBF").rows.empty());
  EXPECT_TRUE(live_rows(folder() / "1SACCSEL.DBF").rows.empty());
  EXPECT_TRUE(totals_by_key(folder()).empty());
}

}  // namespace document_writer_test
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace document_writer_test {

// Random operation writes, rewrites, posting toggles and deletions through the provider (seed
// fixed; each step its own commit); afterwards the totals rebuilt from the entries equal the
// totals the writers kept step by step.
TEST_F(DocumentWrites, RecalculationAgreesWithTheIncrementalTotalsAfterRandomOperations) {
  const int steps = 40;
  std::mt19937 random(20261218);
  const std::vector<std::string> accounts = {"A41", "A60", "A90", "A10"};
  struct Stored {
    ObjectKey key;
    uint64_t revision = 0;
  };
  std::vector<Stored> documents;
  const auto pick = [&](int bound) {
    return static_cast<int>(random() % static_cast<unsigned>(bound));
  };
  const auto random_postings = [&] {
    std::vector<AccountingPosting> postings;
    const int count = 1 + pick(4);
    for (int i = 0; i < count; ++i) {
      const std::string debit = accounts[static_cast<size_t>(pick(4))];
      const std::string credit = accounts[static_cast<size_t>(pick(4))];
      const std::string sum = std::to_string(pick(100000)) + "." + std::to_string(10 + pick(90));
      AccountingPosting entry =
          posting(debit, credit, sum, pick(3) == 0 ? 0 : 1 + pick(5), std::to_string(pick(4)));
      entry.credit.subconto[0] = test::accounting_base::goods(1 + static_cast<uint64_t>(pick(5)));
      if (pick(6) == 0) {
        // Some postings lie after the maintained quarter and move no totals.
        entry.values[u"Период"] =
            test::accounting_base::date_value("2027-02-0" + std::to_string(1 + pick(8)));
      }
      postings.push_back(entry);
    }
    return postings;
  };
  const auto random_date = [&] {
    const int month = 1 + pick(12);
    return "2026-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-1" +
           std::to_string(pick(9));
  };
  int writes = 0, toggles = 0, deletions = 0;
  for (int step = 0; step < steps; ++step) {
    const int choice = documents.empty() ? 0 : pick(20);
    if (choice < 8) {
      const MutationResult created =
          base_.mutate(operation_request(new_operation_, 0, random_date(), random_postings(), "1"));
      ASSERT_TRUE(created.ok) << step << " " << describe(created);
      documents.push_back({created.object.key, created.revision});
      ++writes;
    } else if (choice < 13) {
      Stored& stored = documents[static_cast<size_t>(pick(static_cast<int>(documents.size())))];
      const MutationResult saved = base_.mutate(
          operation_request(stored.key, stored.revision, random_date(), random_postings(), "2"));
      ASSERT_TRUE(saved.ok) << step << " " << describe(saved);
      stored.revision = saved.revision;
      ++writes;
    } else if (choice < 17) {
      Stored& stored = documents[static_cast<size_t>(pick(static_cast<int>(documents.size())))];
      MutationResult read;
      read.object.key = stored.key;
      read.revision = stored.revision;
      const MutationResult toggled = toggle(read);
      ASSERT_TRUE(toggled.ok) << step << " " << describe(toggled);
      ++toggles;
    } else {
      const size_t index = static_cast<size_t>(pick(static_cast<int>(documents.size())));
      const MutationResult removed = remove(documents[index].key, documents[index].revision);
      ASSERT_TRUE(removed.ok) << step << " " << describe(removed);
      documents.erase(documents.begin() + static_cast<long>(index));
      ++deletions;
    }
  }
  EXPECT_GT(toggles, 0);
  EXPECT_GT(deletions, 0);
  const std::map<std::string, std::string> incremental = totals_by_key(folder());
  EXPECT_FALSE(incremental.empty());
  const AccountingRecalculationResult recalculated = recalculate();
  ASSERT_TRUE(recalculated.ok) << utf16_to_utf8(recalculated.message);
  EXPECT_GT(recalculated.entries_after_period, 0u);
  const std::map<std::string, std::string> rebuilt = totals_by_key(folder());
  EXPECT_EQ(rebuilt.size(), incremental.size());
  for (const auto& [key, amounts] : incremental) {
    const auto found = rebuilt.find(key);
    if (found == rebuilt.end()) {
      ADD_FAILURE() << "kept only incrementally: " << key << " " << amounts;
    } else {
      EXPECT_EQ(found->second, amounts) << key;
    }
  }
  for (const auto& [key, amounts] : rebuilt) {
    if (!incremental.count(key))
      ADD_FAILURE() << "kept only by recalculation: " << key << " " << amounts;
  }
}

}  // namespace document_writer_test
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace document_writer_test {

// python3-dbf, an independent reader, sees the operation row, the entries and the totals the
// writer committed, and after the deletion none of them alive.
TEST_F(DocumentWrites, AnotherReaderSeesTheCommittedOperation) {
#ifndef _WIN32
  if (!test::outside_tool_present(
          std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") == 0, "python3-dbf")) {
    return;
  }
  const MutationResult created = base_.mutate(operation_request(
      new_operation_, 0, "2026-02-03", {posting("A41", "A90", "250.50", 2, "4")}, "250.50"));
  ASSERT_TRUE(created.ok) << describe(created);
  {
    std::ofstream script(folder() / "read.py");
    script << "import dbf, sys\n"
              "def live(name):\n"
              "    t = dbf.Table(sys.argv[1] + '/' + name + '.DBF'); t.open()\n"
              "    return [r for r in t if not dbf.is_deleted(r)]\n"
              "for r in live('1SOPER'):\n"
              "    print('O', r.docid, str(r.date), r.sum, r.active == ' ')\n"
              "for r in live('1SENTRY'):\n"
              "    print('E', r.docid, str(r.date), r.accdtid.strip(), r.accktid.strip(), r.sum,\n"
              "          r.amount, r.dtsc0.strip())\n"
              "for r in live('1SBKTTL'):\n"
              "    if r.kind == '1' and r.accid.strip() == 'A41':\n"
              "        print('T', str(r.date), r.sd, r.obdt2)\n";
  }
  const fs::path out = folder() / "out.txt";
  const std::string command = "/usr/bin/python3 '" + (folder() / "read.py").string() + "' '" +
                              folder().string() + "' > '" + out.string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << test::read_file(out);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  EXPECT_EQ(test::read_file(out), "O " + identity + " 2026-02-03 250.5 True\n" + "E " + identity +
                                      " 2026-02-03 A41 A90 250.5 4.0 2\n" +
                                      "T 2026-01-01 0.0 250.5\n"
                                      "T 2026-04-01 250.5 0.0\n"
                                      "T 2026-07-01 250.5 0.0\n"
                                      "T 2026-10-01 250.5 0.0\n");
  ASSERT_TRUE(remove(created.object.key, created.revision).ok);
  ASSERT_EQ(std::system(command.c_str()), 0) << test::read_file(out);
  EXPECT_EQ(test::read_file(out),
            "T 2026-01-01 0.0 0.0\nT 2026-04-01 0.0 0.0\nT 2026-07-01 0.0 0.0\n"
            "T 2026-10-01 0.0 0.0\n");
#endif
}

// A failing write at every step of an operation's commit in turn: each failure leaves every
// table, index and the saved header file as they were once the base is recovered.
TEST_F(DocumentWrites, AFailureAtAnyCommitStepLeavesEveryTableAsItWas) {
  namespace fault = platform::fault;
  const MutationResult first = base_.mutate(operation_request(
      new_operation_, 0, "2026-03-10", {posting("A41", "A60", "10.00", 1, "1")}, "10"));
  ASSERT_TRUE(first.ok) << describe(first);
  const auto contents = [&] {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder())) {
      if (!entry.is_regular_file()) continue;
      const std::string name = fs::relative(entry.path(), folder()).string();
      if (name.find("settings") == 0 || name.find(".lck") != std::string::npos) continue;
      files[name] = test::read_file(entry.path());
    }
    return files;
  };
  const std::map<std::string, std::string> before = contents();
  bool written = false;
  uint64_t failed_runs = 0;
  for (uint64_t fail_at = 1; fail_at < 600 && !written; fail_at += 3) {
    SCOPED_TRACE(fail_at);
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::write), fail_at, 5);
    const MutationResult result = base_.mutate(operation_request(
        first.object.key, first.revision, "2026-03-11",
        {posting("A90", "A41", "7.00", 0, "1"), posting("A60", "A10", "3.00")}, "10"));
    plan.disarm();
    if (plan.failures() == 0 || result.ok || result.committed) {
      written = true;
      continue;
    }
    ++failed_runs;
    database::recover_transaction_root(test::wide(folder()));
    const std::map<std::string, std::string> after = contents();
    for (const auto& [name, bytes] : before) {
      const auto found = after.find(name);
      ASSERT_TRUE(found != after.end() && found->second == bytes)
          << name << " changed; " << describe(result);
    }
  }
  EXPECT_TRUE(written);
  EXPECT_GT(failed_runs, 2u);
}

// The refusals made before anything is read, in their order.
TEST_F(DocumentWrites, RefusalsComeBeforeAnyChange) {
  const MutationResult created = base_.mutate(operation_request(
      new_operation_, 0, "2026-03-10", {posting("A41", "A60", "10.00", 1, "1")}, "10"));
  ASSERT_TRUE(created.ok) << describe(created);
  const DocumentMutationRequest save = operation_request(
      created.object.key, created.revision, "2026-03-11", {posting("A90", "A10", "1")}, "1");
  struct Case {
    const char* name;
    std::function<void(DocumentMutationRequest&)> change;
    std::u16string code;
    object_runtime::ObjectMutationContext context = test::accounting_base::kContext;
  };
  const std::vector<Case> cases = {
      {"post", [](DocumentMutationRequest& r) { r.kind = mutation_kind::post; }, u"Закрыто"},
      {"unpost", [](DocumentMutationRequest& r) { r.kind = mutation_kind::unpost; }, u"Закрыто"},
      {"repost", [](DocumentMutationRequest& r) { r.repost_on_write = true; }, u"Закрыто"},
      {"header on toggle",
       [](DocumentMutationRequest& r) {
         r.kind = mutation_kind::toggle_posting;
         r.saved_header = SavedOperationHeader{};
       },
       u"saved-operation-header-save-scope-required"},
      {"posting rows", [](DocumentMutationRequest& r) { r.posting_row_payload = true; },
       u"document-posting-row-payload-input-forbidden"},
      {"deferred on save",
       [](DocumentMutationRequest& r) { r.deferred_header_writes.push_back({}); },
       u"document-header-write-posting-scope-required"},
      {"deferred on delete",
       [](DocumentMutationRequest& r) {
         r.kind = mutation_kind::permanent_delete;
         r.deferred_header_writes.push_back({});
       },
       u"document-delete-related-write-forbidden"},
      {"kind 8", [](DocumentMutationRequest& r) { r.kind = 8; },
       u"own-document-operation-unavailable"},
      {"no context", [](DocumentMutationRequest&) {}, u"security-context-required",
       object_runtime::ObjectMutationContext{u"session", u"", u"correlation", u"key", 1}},
      {"stale revision", [](DocumentMutationRequest& r) { r.expected_revision += 5; },
       u"revision-conflict"},
      {"operation without decision",
       [](DocumentMutationRequest& r) {
         r.standalone_operation = false;
         r.operation_decision = false;
       },
       u"document-save-accounting-payload-forbidden"},
      {"standalone without header",
       [](DocumentMutationRequest& r) { r.operation_snapshot->flags.header_changed = false; },
       u"standalone-operation-payload-invalid"},
      {"decision in always mode",
       [](DocumentMutationRequest& r) { r.standalone_operation = false; },
       u"document-operation-mode-not-selective"},
      {"complex posting",
       [](DocumentMutationRequest& r) { r.operation_snapshot->postings[0].complex = true; },
       u"own-document-write-failed"},
      {"unknown posting field",
       [](DocumentMutationRequest& r) {
         r.operation_snapshot->postings[0].values[u"Комментарий"] =
             test::accounting_base::text_value(u"нет");
       },
       u"own-document-write-failed"},
      {"no account",
       [](DocumentMutationRequest& r) {
         r.operation_snapshot->postings[0].debit.account = {};
         r.operation_snapshot->postings[0].credit.account = {};
       },
       u"own-document-write-failed"},
  };
  const std::string entries = test::read_file(folder() / "1SENTRY.DBF");
  const std::string totals = test::read_file(folder() / "1SBKTTL.DBF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentMutationRequest request = save;
    c.change(request);
    const MutationResult result = base_.mutate(request, c.context);
    EXPECT_EQ(result.code, c.code) << describe(result);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.committed);
  }
  EXPECT_EQ(test::read_file(folder() / "1SENTRY.DBF"), entries);
  EXPECT_EQ(test::read_file(folder() / "1SBKTTL.DBF"), totals);
}

// The saved operation header beside a document: its write sequence counts the writes, the
// revision follows the document, a damaged file refuses the next write, and with the cache
// switched off no file is read or written.
TEST_F(DocumentWrites, TheSavedOperationHeaderTravelsWithTheDocument) {
  const MutationResult created = base_.mutate(operation_request(
      new_operation_, 0, "2026-03-10", {posting("A41", "A60", "10.00", 1, "1")}, "10"));
  ASSERT_TRUE(created.ok) << describe(created);
  const std::u16string path =
      saved_operation_header_path(test::wide(folder()), u"60", created.object.key.object_identity);
  const auto stored = [&] {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(platform::read_whole_file(path, 1 << 20, &bytes));
    SavedOperationHeader header;
    std::string error;
    EXPECT_TRUE(decode_saved_operation_header(bytes.data(), bytes.size(), &header, &error,
                                              saved_operation_value_text()))
        << error;
    return header;
  };
  SavedOperationHeader header = stored();
  EXPECT_EQ(header.write_sequence, 1u);
  EXPECT_EQ(header.document_revision, 1u);
  EXPECT_EQ(header.fields.at("СуммаОперации").number, u"10");

  const MutationResult saved = base_.mutate(operation_request(
      created.object.key, created.revision, "2026-03-11", {posting("A90", "A10", "5")}, "5"));
  ASSERT_TRUE(saved.ok) << describe(saved);
  header = stored();
  EXPECT_EQ(header.write_sequence, 2u);
  EXPECT_EQ(header.document_revision, created.revision + 1);
  EXPECT_EQ(header.fields.at("СуммаОперации").number, u"5");

  {
    std::ofstream damaged(database::to_fs_path(path), std::ios::binary | std::ios::app);
    damaged << 'x';
  }
  const std::string entries = test::read_file(folder() / "1SENTRY.DBF");
  const MutationResult refused = base_.mutate(operation_request(
      saved.object.key, saved.revision, "2026-03-12", {posting("A90", "A10", "6")}, "6"));
  EXPECT_EQ(refused.code, u"saved-operation-header-corrupt");
  EXPECT_EQ(test::read_file(folder() / "1SENTRY.DBF"), entries);

  ASSERT_TRUE(
      platform::set_environment_variable(u"PELMORA77_OPERATION_SEED_CACHE", std::u16string(u"0")));
  const MutationResult unseeded = base_.mutate(operation_request(
      saved.object.key, saved.revision, "2026-03-12", {posting("A90", "A10", "6")}, "6"));
  ASSERT_TRUE(platform::set_environment_variable(u"PELMORA77_OPERATION_SEED_CACHE", std::nullopt));
  EXPECT_TRUE(unseeded.ok) << describe(unseeded);

  // A deletion takes the file with the document.
  const MutationResult removed = remove(unseeded.object.key, unseeded.revision);
  EXPECT_TRUE(removed.ok) << describe(removed);
  platform::PathInfo info;
  ASSERT_TRUE(platform::path_info(path, &info));
  EXPECT_EQ(info.kind, platform::PathKind::missing);
}

}  // namespace document_writer_test
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace document_writer_test {

// A receipt of the demo base (no accounting) is created with lines, saved, marked, unmarked and
// deleted through the document mutation operation; every step reads back, and no accounting
// table is touched.
TEST_F(DocumentWrites, AReceiptIsCreatedSavedMarkedAndDeleted) {
  const auto line = [](const char* quantity, const char* price) {
    DocumentLineChanges changes;
    changes.changes.emplace_back(field::LogicalFieldRef::attribute_field(u"54"),
                                 test::accounting_base::number(quantity));
    changes.changes.emplace_back(field::LogicalFieldRef::attribute_field(u"55"),
                                 test::accounting_base::number(price));
    return changes;
  };
  const std::string operations = test::read_file(folder() / "1SOPER.DBF");
  DocumentMutationRequest create;
  create.key = ObjectKey{u"document", u"50", {}, {}};
  create.kind = mutation_kind::create;
  create.header_changes.emplace_back(field::LogicalFieldRef::standard_field(8),
                                     test::accounting_base::date_value("2026-04-02"));
  create.line_changes = {line("2", "10.50"), line("1", "3")};
  const MutationResult created = base_.mutate(create);
  ASSERT_TRUE(created.ok) << describe(created);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  const auto lines_of = [&] {
    std::vector<std::string> quantities;
    for (const auto& row : live_rows(folder() / "DT50.DBF").rows) {
      if (row.at("IDDOC") == identity) quantities.push_back(canonical(row.at("SP54")));
    }
    return quantities;
  };
  EXPECT_EQ(lines_of(), (std::vector<std::string>{"2", "1"}));

  DocumentMutationRequest save = create;
  save.key = created.object.key;
  save.kind = mutation_kind::save;
  save.expected_revision = created.revision;
  save.line_changes = {line("5", "1")};
  const MutationResult saved = base_.mutate(save);
  ASSERT_TRUE(saved.ok) << describe(saved);
  EXPECT_NE(saved.revision, created.revision);
  EXPECT_EQ(lines_of(), std::vector<std::string>{"5"});
  // The stale revision is refused with the stored one.
  const MutationResult stale = base_.mutate(save);
  EXPECT_EQ(stale.code, u"revision-conflict");
  EXPECT_EQ(stale.revision, saved.revision);

  DocumentMutationRequest mark;
  mark.key = created.object.key;
  mark.kind = mutation_kind::set_delete_mark;
  mark.expected_revision = saved.revision;
  const MutationResult marked = base_.mutate(mark);
  ASSERT_TRUE(marked.ok) << describe(marked);
  mark.kind = mutation_kind::clear_delete_mark;
  mark.expected_revision = marked.revision;
  const MutationResult unmarked = base_.mutate(mark);
  ASSERT_TRUE(unmarked.ok) << describe(unmarked);

  const MutationResult removed = remove(created.object.key, unmarked.revision);
  ASSERT_TRUE(removed.ok) << describe(removed);
  EXPECT_TRUE(lines_of().empty());
  for (const auto& row : live_rows(folder() / "1SJOURN.DBF").rows) {
    EXPECT_NE(row.at("IDDOC"), identity);
  }
  EXPECT_EQ(test::read_file(folder() / "1SOPER.DBF"), operations);
}

}  // namespace document_writer_test
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace document_writer_test {

class NoDocumentWriterHooks : public IDataBackendHooks {
 public:
  void describe_capabilities(ProviderCapabilities&) override {}
};

// The boundary before either writer: posting is closed whatever else holds, a view-only card
// writes nothing, and an attached backend without a document writer takes no document write.
TEST_F(DocumentWrites, TheBoundaryRefusesBeforeEitherWriter) {
  DocumentMutationRequest post =
      operation_request(new_operation_, 0, "2026-03-10", {posting("A41", "A60", "1")}, "1");
  post.kind = mutation_kind::post;
  {
    ViewOnlyScope view(true);
    EXPECT_EQ(base_.mutate(post).code, u"Закрыто");
    EXPECT_EQ(base_
                  .mutate(operation_request(new_operation_, 0, "2026-03-10",
                                            {posting("A41", "A60", "1")}, "1"))
                  .code,
              u"view-mode-write-forbidden");
  }
  base_.provider->set_backend_hooks(std::make_shared<NoDocumentWriterHooks>());
  EXPECT_EQ(base_.mutate(post).code, u"Закрыто");
  DocumentMutationRequest create =
      operation_request(new_operation_, 0, "2026-03-10", {posting("A41", "A60", "1")}, "1");
  EXPECT_EQ(base_.mutate(create).code, u"native-writer-required");
  create.deferred_header_writes.push_back({});
  EXPECT_EQ(base_.mutate(create).code, u"document-header-write-backend-unavailable");
  EXPECT_TRUE(live_rows(folder() / "1SOPER.DBF").rows.empty());
}

}  // namespace document_writer_test
}  // namespace pelmora77::data
