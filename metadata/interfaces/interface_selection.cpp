// Selection of the user's interface among the interface containers of the configuration file.
#include "metadata/interfaces/interface_selection.h"

#include "core/failure.h"
#include "metadata/interfaces/interface_chain.h"
#include "metadata/interfaces/interface_streams.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

namespace pelmora77::interface_layout {

namespace {

[[noreturn]] void raise_selection(const char* code) { throw Failure(code); }

// The interface that applies when no name is requested, among those marked for use with
// authorization disabled.
constexpr std::u16string_view kDefaultInterface = u"Общий";

std::u16string selection_ascii(const char* text) {
  std::u16string wide;
  for (; *text != '\0'; ++text) wide.push_back(static_cast<unsigned char>(*text));
  return wide;
}

InterfaceLayout select(const std::vector<InterfaceSource>& sources,
                       const std::u16string& requested_name) {
  if (sources.empty() && requested_name.empty()) {
    InterfaceLayout layout;
    layout.disable_operations_menu = true;
    layout.use_when_authorization_disabled = true;
    layout.has_menu = true;
    return layout;
  }
  std::vector<InterfaceHeader> headers;
  headers.reserve(sources.size());
  std::map<std::u16string, size_t> index_by_name;
  std::vector<std::u16string> default_candidates;
  for (size_t i = 0; i < sources.size(); ++i) {
    InterfaceHeader header = read_interface_header(sources[i]);
    if (header.name.empty() || !index_by_name.emplace(canonical_name(header.name), i).second) {
      raise_selection("interface_identity_conflict");
    }
    if (header.use_when_authorization_disabled) default_candidates.push_back(header.name);
    headers.push_back(std::move(header));
  }

  std::u16string chosen = requested_name;
  if (chosen.empty()) {
    if (std::find(default_candidates.begin(), default_candidates.end(), kDefaultInterface) !=
        default_candidates.end()) {
      chosen = kDefaultInterface;
    } else if (default_candidates.size() == 1) {
      chosen = default_candidates[0];
    } else {
      raise_selection("interface_default_missing_or_ambiguous");
    }
  }
  auto found = index_by_name.find(canonical_name(chosen));
  if (found == index_by_name.end()) raise_selection("interface_missing");

  std::set<size_t> visited;
  std::vector<InterfaceSource> chain;
  for (size_t index = found->second;;) {
    if (!visited.insert(index).second) raise_selection("interface_cycle");
    chain.push_back(sources[index]);
    if (!headers[index].subordinate) break;
    const auto parent = index_by_name.find(canonical_name(headers[index].parent));
    if (parent == index_by_name.end()) raise_selection("interface_parent_missing");
    index = parent->second;
  }
  std::reverse(chain.begin(), chain.end());
  return read_interface_chain(chain);
}

}  // namespace

InterfaceLayout select_md_interface(const std::vector<InterfaceSource>& sources,
                                    const std::u16string& requested_name) {
  try {
    return select(sources, requested_name);
  } catch (const std::exception& error) {
    return make_failed_layout(selection_ascii(error.what()));
  }
}

}  // namespace pelmora77::interface_layout
