// Candidates of the reference search: a name (kind 0), a number (kind 1) or a code (kind 2).
// The list keeps only well-formed candidates, each once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora77 {

struct SearchCandidate {
  int32_t kind = 0;
  std::u16string text;
  int64_t number = 0;
  std::u16string second_text;

  bool operator==(const SearchCandidate& other) const {
    return kind == other.kind && text == other.text && number == other.number &&
           second_text == other.second_text;
  }
};

// Appends the candidate when it is well formed for its kind and not in the list yet.
void add_search_candidate(std::vector<SearchCandidate>& list, const SearchCandidate& candidate);

}  // namespace pelmora77
