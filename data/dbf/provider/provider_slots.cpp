// The one-line name trim of operation 37 and the error page every read shares.
#include <cwctype>

#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/object_lock_lease.h"

namespace pelmora77::data {

namespace {

bool is_wide_space(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

}  // namespace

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
