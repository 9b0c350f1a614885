// The provider operations whose work lives elsewhere (writes, journal and document reads) answer
// here, until they are part of this provider, with the failure form of their result and the code
// "provider-slot-unavailable"; and the one-line name trim of operation 37.
#include <cwctype>

#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/object_lock_lease.h"

namespace pelmora77::data {

namespace {

const std::u16string kUnavailable = kSlotUnavailableCode;

bool is_wide_space(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

}  // namespace

DocumentCandidates DbfApplicationDataProvider::read_document_candidates(
    const RecordSelectionRequest&, const ReadViewLease&) {
  DocumentCandidates result;
  result.code = kUnavailable;
  return result;
}

std::vector<std::u16string> DbfApplicationDataProvider::trim_names(
    const std::vector<std::u16string>& names) const {
  std::vector<std::u16string> trimmed;
  trimmed.reserve(names.size());
  for (const std::u16string& name : names) {
    size_t begin = 0;
    size_t end = name.size();
    while (begin < end && is_wide_space(name[begin])) ++begin;
    while (end > begin && is_wide_space(name[end - 1])) --end;
    trimmed.push_back(name.substr(begin, end - begin));
  }
  return trimmed;
}

DataPage make_error_page(std::u16string code, std::u16string message) {
  DataPage page;
  page.code = std::move(code);
  page.message = std::move(message);
  return page;
}

}  // namespace pelmora77::data
