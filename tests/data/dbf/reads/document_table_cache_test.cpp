#include "data/dbf/reads/document_table_cache.h"

#include <gtest/gtest.h>

#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

TEST(DocumentTableCache, OpensEachTableOnceAndIndexesJournalShapedIdentities) {
  test::TempDir dir;
  test::write_dbf(dir / "DH1.DBF", {{{"IDDOC", 'C', 9}, {"SP2", 'C', 5}},
                                    {{false, {"     1   ", "a"}}, {false, {"     2   ", "b"}}}});
  test::write_dbf(dir / "DH2.DBF", {{{"IDDOC", 'C', 13}}, {{false, {"x"}}}});
  DocumentTableCache cache;
  cache.indexed_seeks = true;
  const CachedDocumentTable& first = cached_document_table(cache, test::wide(dir / "DH1.DBF"));
  EXPECT_EQ(first.table.rows.size(), 2u);
  EXPECT_TRUE(first.indexed);
  cached_document_table(cache, test::wide(dir / "DH1.DBF"));
  EXPECT_FALSE(cached_document_table(cache, test::wide(dir / "DH2.DBF")).indexed);
  EXPECT_EQ(cache.opens, 2u);
  EXPECT_EQ(cache.index_failures, 0u);
  EXPECT_EQ(&opened_document_table(cache, test::wide(dir / "DH1.DBF")), &first);
  EXPECT_EQ(test::error_of([&] { opened_document_table(cache, u"elsewhere"); }),
            "invalid map<K, T> key");
}

}  // namespace
}  // namespace pelmora77::data
