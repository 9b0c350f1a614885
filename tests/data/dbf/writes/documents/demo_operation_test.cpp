// The demo base's "Операция" document: the builder writes the operations of the description
// through the document writer, so the built base holds operation rows, entries and totals that a
// recalculation of the totals reproduces; a new operation written on it is toggled off and on,
// and after each step an independent reader (python3-dbf) sees its header, lines, journal row,
// operation row, entries and totals as the writers left them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/totals/accounting_recalculation.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/data/dbf/writes/documents/accounting_base_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"
#include "tools/demo_base_builder/demo_operations.h"

namespace pelmora77::data {
namespace demo_operation_test {

namespace fs = std::filesystem;
using test::accounting_base::canonical;
using test::accounting_base::live_rows;
using test::accounting_base::totals_by_key;
using test::accounting_base::trim;

std::string describe(const MutationResult& result) {
  return utf16_to_utf8(result.code) + ": " + utf16_to_utf8(result.message);
}

class DemoOperations : public ::testing::Test {
 protected:
  DemoOperations() : description_(test::demo_description()) {
    test::write_demo_base_into(dir_.path());
  }

  std::shared_ptr<DbfApplicationDataProvider> open_provider() {
    auto model = std::make_shared<application::ApplicationModel>(demo::demo_model(description_));
    session_ = open_data_session(test::wide(dir_.path()), model, 1);
    return session_->create_provider(test::wide(dir_ / "settings"));
  }

  test::TempDir dir_;
  demo::DemoDescription description_;
  std::shared_ptr<DbfApplicationDataSession> session_;
};

// The built base holds the description's operations with their entries, each operation row's
// sum is the sum of its entries, the journal marks them as accounting documents with an
// operation, and rebuilding the totals from the entries gives the totals the writer kept.
TEST_F(DemoOperations, TheBuiltBaseHoldsTheOperationsWithTotalsARecalculationAgreesWith) {
  ASSERT_EQ(description_.operations.size(), 3u);
  const auto operations = live_rows(dir_ / "1SOPER.DBF").rows;
  ASSERT_EQ(operations.size(), 3u);
  EXPECT_EQ(operations[0].at("DATE"), "20260112");
  EXPECT_EQ(canonical(operations[0].at("SUM")), "15900");
  EXPECT_EQ(canonical(operations[1].at("SUM")), "17150");
  EXPECT_EQ(canonical(operations[2].at("SUM")), "18800");
  size_t entries = 0;
  for (const demo::DemoOperation& operation : description_.operations) {
    entries += operation.entries.size();
  }
  EXPECT_EQ(live_rows(dir_ / "1SENTRY.DBF").rows.size(), entries);
  size_t journal_rows = 0;
  for (const auto& row : live_rows(dir_ / "1SJOURN.DBF").rows) {
    if (row.at("IDDOCDEF") != "  2L") continue;  // 93 in base 36
    ++journal_rows;
    EXPECT_EQ(trim(row.at("CLOSED")), "4");
    EXPECT_EQ(trim(row.at("APPCODE")), "20");  // accounting (4) with an operation (16)
  }
  EXPECT_EQ(journal_rows, 3u);

  const std::map<std::string, std::string> kept = totals_by_key(dir_.path());
  EXPECT_FALSE(kept.empty());
  AccountingRecalculationResult recalculated;
  recalculate_accounting_totals(recalculated, test::wide(dir_.path()),
                                [](const std::u16string&) { return true; }, {});
  ASSERT_TRUE(recalculated.ok) << utf16_to_utf8(recalculated.message);
  EXPECT_EQ(recalculated.entries_processed, entries);
  EXPECT_EQ(totals_by_key(dir_.path()), kept);
}

// A new operation (fixed assets against suppliers on 20 March) is written, its posting switched
// off and on again: python3-dbf reads the document's header row, its (absent) lines, its journal
// row, its operation row, its entries and the account-only totals of the quarter after each step.
TEST_F(DemoOperations, AnOperationIsWrittenAndToggledAsAnotherReaderSeesIt) {
#ifndef _WIN32
  if (!test::outside_tool_present(
          std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") == 0, "python3-dbf")) {
    return;
  }
  {
    std::ofstream script(dir_ / "read.py");
    script << "import dbf, sys\n"
              "def live(name):\n"
              "    t = dbf.Table(sys.argv[1] + '/' + name + '.DBF'); t.open()\n"
              "    return [r for r in t if not dbf.is_deleted(r)]\n"
              "doc = sys.argv[2]\n"
              "print('H', len([r for r in live('DH93') if r.iddoc == doc]))\n"
              "print('L', len([r for r in live('DT93') if r.iddoc == doc]))\n"
              "for r in live('1SJOURN'):\n"
              "    if r.iddoc == doc:\n"
              "        print('J', r.iddocdef, str(r.date), r.closed, r.appcode)\n"
              "for r in live('1SOPER'):\n"
              "    if r.docid == doc:\n"
              "        print('O', str(r.date), r.sum, repr(r.active))\n"
              "for r in live('1SENTRY'):\n"
              "    if r.docid == doc:\n"
              "        print('E', r.accdtid.strip(), r.accktid.strip(), r.sum, repr(r.active))\n"
              "for r in sorted(live('1SBKTTL'), key=lambda r: r.accid):\n"
              "    if r.kind == '4' and str(r.date) == '2026-01-01':\n"
              "        print('T', r.accid.strip(), r.sd, r.obdt1, r.obkt1, r.obdt2, r.obkt2,\n"
              "              r.obdt3, r.obkt3)\n";
  }
  const fs::path out = dir_ / "out.txt";
  const auto read = [&](const std::string& identity) {
    const std::string command = "/usr/bin/python3 '" + (dir_ / "read.py").string() + "' '" +
                                dir_.path().string() + "' '" + identity + "' > '" + out.string() +
                                "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << test::read_file(out);
    return test::read_file(out);
  };
  // The totals of the quarter before the write: the built operations alone.
  std::string totals_before = read("none");
  ASSERT_EQ(totals_before.rfind("H 0\nL 0\n", 0), 0u) << totals_before;
  totals_before.erase(0, 8);
  EXPECT_NE(totals_before.find("T 8 "), std::string::npos) << totals_before;  // suppliers (60)

  const std::shared_ptr<DbfApplicationDataProvider> provider = open_provider();
  demo::DemoOperation operation;
  operation.document = u"93";
  operation.date = "20260320";
  operation.content = u"Ввод основных средств";
  operation.entries = {{u"01", u"60", "5000.00", {}}};
  const object_runtime::ObjectMutationContext context{u"session", u"user", u"correlation", u"key",
                                                      1};
  MutationResult created;
  provider->execute_document_mutation(
      created, demo::demo_operation_request(description_, operation, 0), context);
  ASSERT_TRUE(created.ok) << describe(created);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);

  const std::string document_rows = "H 1\nL 0\nJ   2L 2026-03-20 4 20\n";
  const std::string entries_on = "O 2026-03-20 5000.0 ' '\nE 1 8 5000.0 ' '\n";
  const std::string entries_off = "O 2026-03-20 5000.0 '*'\nE 1 8 5000.0 '*'\n";
  const std::string written = read(identity);
  EXPECT_EQ(written.substr(0, document_rows.size() + entries_on.size()),
            document_rows + entries_on);
  // The fixed assets account (row 1) has a debit turnover in March; the suppliers account
  // (row 8) the same credit turnover on top of what the built operations left.
  const std::string totals_on = written.substr(document_rows.size() + entries_on.size());
  EXPECT_EQ(totals_on.rfind("T 1 0.0 0.0 0.0 0.0 0.0 5000.0 0.0\n", 0), 0u) << totals_on;
  EXPECT_NE(totals_on, totals_before);

  const auto toggle = [&] {
    DocumentMutationRequest request;
    request.key = created.object.key;
    request.kind = mutation_kind::toggle_posting;
    request.expected_revision = created.revision;
    MutationResult result;
    provider->execute_document_mutation(result, request, context);
    EXPECT_TRUE(result.ok) << describe(result);
  };
  toggle();
  const std::string off = read(identity);
  // Switched off: the rows stay, marked inactive; the totals are those of the built base (the
  // account-only row of the fixed assets stays with zero amounts).
  EXPECT_EQ(off.substr(0, document_rows.size() + entries_off.size()), document_rows + entries_off);
  std::string totals_off = off.substr(document_rows.size() + entries_off.size());
  const std::string zero_row = "T 1 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
  if (totals_off.rfind(zero_row, 0) == 0) totals_off.erase(0, zero_row.size());
  EXPECT_EQ(totals_off, totals_before);

  toggle();
  EXPECT_EQ(read(identity), written);
#endif
}

}  // namespace demo_operation_test
}  // namespace pelmora77::data
