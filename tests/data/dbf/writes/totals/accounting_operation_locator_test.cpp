#include "data/dbf/writes/totals/accounting_operation_locator.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;
using test::error_of;
using test::TempDir;
using test::wide;

const std::string kLocatorDoc = "     7AB ";
const std::string kLocatorOther = "     8AB ";

std::unique_ptr<Image> locator_docid_table(const TempDir& dir, const char* name,
                                           const std::vector<std::pair<std::string, bool>>& rows) {
  test::DbfSpec spec;
  spec.fields = {{"DOCID", 'C', 9}, {"SUM", 'N', 10, 2}};
  for (const auto& [docid, deleted] : rows) spec.rows.push_back({deleted, {docid, "1.00"}});
  test::write_dbf(dir / name, spec);
  return own_document_storage::parse_dbf_record_layout(wide(dir / name));
}

TEST(AccountingOperationLocator, TheDocumentsLiveRowsAreFoundAndRecheckedOnEveryUse) {
  TempDir dir;
  auto operations = locator_docid_table(
      dir, "OPER.DBF", {{kLocatorDoc, true}, {kLocatorOther, false}, {kLocatorDoc, false}});
  auto postings = locator_docid_table(
      dir, "POST.DBF",
      {{kLocatorDoc, false}, {kLocatorOther, false}, {kLocatorDoc, true}, {kLocatorDoc, false}});
  AccountingOperationRows rows = locate_accounting_operation(*operations, *postings, kLocatorDoc);
  EXPECT_EQ(rows.operation_row, 2u);
  EXPECT_EQ(rows.posting_rows, (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(locate_accounting_operation(*operations, *postings, kLocatorDoc).posting_rows,
            rows.posting_rows);

  // A posting added by this write is not missed because an entry was remembered.
  const uint32_t added = postings->append_row();
  postings->write_field(added, "DOCID", kLocatorDoc);
  EXPECT_EQ(locate_accounting_operation(*operations, *postings, kLocatorDoc).posting_rows,
            (std::vector<uint32_t>{0, 3, 4}));

  operations->mark_row_deleted(2);
  EXPECT_EQ(error_of([&] { locate_accounting_operation(*operations, *postings, kLocatorDoc); }),
            "accounting operation is missing");
  EXPECT_EQ(error_of([&] { locate_accounting_operation(*operations, *postings, "     9AB "); }),
            "accounting operation is missing");
}

}  // namespace
}  // namespace pelmora77::data
