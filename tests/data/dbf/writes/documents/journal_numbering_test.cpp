// The journal questions of numbering and identity allocation: the answer through the index tags
// must equal the answer of the row scan on journals of every shape, with rows changed and
// appended in the image after the index was written.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/dbf/writes/documents/journal_numbering.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/documents/document_tables_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using own_document_storage::Image;

TEST(JournalNumberingBoundTest, TheLargestNumberThatSortsAtOrBelowAKey) {
  struct Case {
    std::string bound;
    std::optional<uint64_t> largest;
  };
  const Case cases[] = {
      {"   1000000", 1000000},  // right-aligned in the column: nothing larger below it
      {"         1", 1},
      {"9999999999", 9999999999ULL},
      {"  123     ", 12299999},       // "  12299999" sorts below "  123     "
      {"A         ", 9999999999ULL},  // every number sorts below a letter
      {"          ", std::nullopt},   // a blank number: no number sorts at or below it
      {"0         ", 999999999},      // " 999999999" sorts below "0"
      {"10        ", 999999999},      // "0999999999" and " 999999999" sort below "10"
  };
  for (const Case& c : cases) {
    EXPECT_EQ(largest_number_sorting_at_or_below(c.bound), c.largest) << "'" << c.bound << "'";
  }
}

// A journal of mixed shapes: three kinds, yearly and plain scopes, numbers right-aligned in the
// column or in 5 characters, left-aligned, with leading zeros, letters or blank, identities of
// two suffixes in canonical and other valid forms, some rows deleted.
std::vector<test::JournalFixtureRow> random_journal(std::mt19937& random, size_t count) {
  const std::string kinds[] = {"  1E", "  1I", "  2S"};
  const std::string scopes[] = {"        50        ", "        502025    ", "        60        "};
  const std::string suffixes[] = {"   ", "AB1"};
  std::vector<test::JournalFixtureRow> rows;
  const auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (size_t i = 0; i < count; ++i) {
    test::JournalFixtureRow row;
    row.kind = kinds[pick(3)];
    row.scope = scopes[pick(3)];
    const std::string value = std::to_string(1 + pick(i < count / 2 ? 60 : 4000));
    switch (pick(8)) {
      case 0:
        row.number = test::right_aligned(value, 5);
        break;
      case 1:
        row.number = value;
        break;
      case 2:
        row.number = test::right_aligned("00" + value, 10);
        break;
      case 3:
        row.number = "A" + value;
        break;
      case 4:
        row.number = pick(4) == 0 ? "" : test::right_aligned(value, 10);
        break;
      default:
        row.number = test::right_aligned(value, 10);
        break;
    }
    const std::string suffix = suffixes[pick(2)];
    std::string counter = test::fixture_identity(1 + pick(3000)).substr(0, 6);
    switch (pick(10)) {
      case 0:
        counter = test::left_aligned(counter.substr(counter.find_first_not_of(' ')), 6);
        break;
      case 1:
        for (char& c : counter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        break;
      case 2:
        counter = test::right_aligned("00" + counter.substr(counter.find_first_not_of(' ')), 6);
        break;
      default:
        break;
    }
    row.identity = counter + suffix;
    row.deleted = pick(10) == 0;
    rows.push_back(row);
  }
  return rows;
}

// Changes after the index was written: rows given other numbers, scopes or identities, rows
// deleted, rows appended.
void change_rows(Image& journal, std::mt19937& random) {
  const auto pick = [&](size_t n) { return static_cast<uint32_t>(random() % n); };
  for (int i = 0; i < 6; ++i) {
    const uint32_t row = pick(journal.committed_row_count());
    switch (pick(4)) {
      case 0:
        journal.write_field(row, "DOCNO", test::right_aligned(std::to_string(5000 + i), 10));
        break;
      case 1:
        journal.write_field(row, "DNPREFIX", "        60        ");
        break;
      case 2:
        journal.write_field(row, "IDDOC", test::fixture_identity(4000 + i, "AB1"));
        break;
      default:
        journal.mark_row_deleted(row);
        break;
    }
  }
  for (int i = 0; i < 3; ++i) {
    const uint32_t row = journal.append_row();
    journal.write_field(row, "IDDOC", test::fixture_identity(3500 + i));
    journal.write_field(row, "IDDOCDEF", "  1I");
    journal.write_field(row, "DNPREFIX", "        50        ");
    journal.write_field(row, "DOCNO", test::right_aligned(std::to_string(4500 + i), 10));
  }
}

TEST(JournalNumberingTest, IndexAndRowScanAgreeOnRandomJournals) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    test::TempDir dir;
    const std::vector<test::JournalFixtureRow> rows = random_journal(random, 200 + seed * 40);
    test::write_journal_table(dir.path(), rows, true);
    std::unique_ptr<Image> journal =
        own_document_storage::parse_dbf_record_layout(test::wide(dir.path() / "1SJOURN.DBF"));
    if (seed % 2 == 0) change_rows(*journal, random);

    for (const std::string kind : {"  1E", "  1I", "  2S", "  ZZ"}) {
      EXPECT_EQ(first_live_journal_row_of_kind(*journal, kind, JournalLookup::index_when_available),
                first_live_journal_row_of_kind(*journal, kind, JournalLookup::row_scan))
          << kind;
    }
    const std::string own = rows[random() % rows.size()].identity;
    for (const std::string scope :
         {"        50        ", "        502025    ", "        60        ", "        70        "}) {
      for (const std::string& number : {std::string(), std::string("7"), std::string("A7"),
                                        std::to_string(1 + random() % 60), std::string("0012")}) {
        for (const std::string& identity : {std::string(), own}) {
          const ScopeNumbers indexed = scan_scope_numbers(*journal, scope, number, identity,
                                                          JournalLookup::index_when_available);
          const ScopeNumbers scanned =
              scan_scope_numbers(*journal, scope, number, identity, JournalLookup::row_scan);
          EXPECT_EQ(indexed.largest, scanned.largest) << scope << "|" << number << "|" << identity;
          EXPECT_EQ(indexed.duplicate, scanned.duplicate)
              << scope << "|" << number << "|" << identity;
        }
      }
    }
    for (const std::string suffix : {"   ", "AB1", "XYZ"}) {
      for (const uint64_t start : {uint64_t{0}, uint64_t{40}, uint64_t{100000}}) {
        EXPECT_EQ(
            highest_document_counter(*journal, suffix, start, JournalLookup::index_when_available),
            highest_document_counter(*journal, suffix, start, JournalLookup::row_scan))
            << "'" << suffix << "' " << start;
      }
    }
  }
}

}  // namespace
}  // namespace pelmora77::data
