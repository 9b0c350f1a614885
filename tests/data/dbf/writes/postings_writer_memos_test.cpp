// The memos of the postings and totals writers.
#include "data/dbf/writes/postings_writer_memos.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

TEST(PostingsWriterMemos, EachKeyIsBuiltOnceAndAFailedBuildStoresNothing) {
  TotalsRowMemo<std::vector<std::string>> totals;
  int builds = 0;
  const auto build = [&](const TotalsKey& key) {
    ++builds;
    return std::vector<std::string>{key.texts[0]};
  };
  const TotalsKey first{1, 2, 3, {"a", "", "", ""}};
  const TotalsKey second{1, 2, 3, {"", "a", "", ""}};
  EXPECT_EQ(totals.rows(first, build), std::vector<std::string>{"a"});
  EXPECT_EQ(totals.rows(first, build), std::vector<std::string>{"a"});
  EXPECT_EQ(totals.rows(second, build), std::vector<std::string>{""});
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(test::error_of([&] {
              totals.rows(TotalsKey{}, [](const TotalsKey&) -> std::vector<std::string> {
                throw std::runtime_error("totals row unavailable");
              });
            }),
            "totals row unavailable");
  EXPECT_EQ(totals.size(), 2u);

  // A number and a text that read alike convert differently, so they never share an entry;
  // dates, whose text member is empty, are told apart by their date.
  TextKeyedMemo<int> conversions;
  value::V7Value number;
  number.kind = value::kind::number;
  number.number = u"12.50";
  value::V7Value text;
  text.kind = value::kind::string;
  text.text = u"12.50";
  value::V7Value march;
  march.kind = value::kind::date;
  march.date = u"2024-03-15 00:00:00";
  value::V7Value april = march;
  april.date = u"2024-04-15 00:00:00";
  int converted = 0;
  const auto convert = [&] { return ++converted; };
  EXPECT_EQ(conversions.get(value_memo_key(number), convert), 1);
  EXPECT_EQ(conversions.get(value_memo_key(number), convert), 1);
  EXPECT_EQ(conversions.get(value_memo_key(text), convert), 2);
  EXPECT_EQ(conversions.get(value_memo_key(march), convert), 3);
  EXPECT_EQ(conversions.get(value_memo_key(april), convert), 4);
  EXPECT_EQ(conversions.size(), 4u);
}

}  // namespace
}  // namespace pelmora77::data
