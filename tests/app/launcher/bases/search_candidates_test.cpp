#include "app/launcher/bases/search_candidates.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(SearchCandidates, OnlyWellFormedAndNew) {
  std::vector<SearchCandidate> list;
  const struct {
    SearchCandidate candidate;
    bool added;
  } cases[] = {
      {{0, u"Иванов", 0, u""}, true}, {{0, u"Иванов", 0, u""}, false}, {{0, u"", 0, u""}, false},
      {{0, u"a", 1, u""}, false},     {{1, u"", 12, u""}, true},       {{1, u"", 0, u""}, false},
      {{1, u"x", 12, u""}, false},    {{2, u"", 0, u"A-1"}, true},     {{2, u"", 0, u""}, false},
      {{2, u"", 3, u"A-1"}, false},   {{3, u"a", 0, u""}, false},      {{1, u"", 12, u""}, false},
  };
  size_t expected = 0;
  for (const auto& c : cases) {
    add_search_candidate(list, c.candidate);
    if (c.added) ++expected;
    EXPECT_EQ(list.size(), expected);
  }
}

}  // namespace
}  // namespace pelmora77
