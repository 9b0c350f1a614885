#include "app/launcher/bases/search_candidates.h"

#include <algorithm>

namespace pelmora77 {
namespace {

bool well_formed(const SearchCandidate& c) {
  switch (c.kind) {
    case 0:
      return !c.text.empty() && c.number == 0 && c.second_text.empty();
    case 1:
      return c.text.empty() && c.number != 0 && c.second_text.empty();
    case 2:
      return c.text.empty() && c.number == 0 && !c.second_text.empty();
    default:
      return false;
  }
}

}  // namespace

void add_search_candidate(std::vector<SearchCandidate>& list, const SearchCandidate& candidate) {
  if (!well_formed(candidate)) return;
  if (std::find(list.begin(), list.end(), candidate) != list.end()) return;
  list.push_back(candidate);
}

}  // namespace pelmora77
