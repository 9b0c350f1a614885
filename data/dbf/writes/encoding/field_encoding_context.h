// What the value encoders of the provider's writes may consult beyond the value and its column:
// the application model (enumeration values), the data dictionary map (to find the stored
// identity of a reference that does not carry it in its stored form) and the resolver of
// account references. A plain record of borrowed pointers and one callable; the writer that
// builds it keeps the pointed-to objects alive while it encodes.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pelmora77::application {
struct ApplicationModel;
}
namespace pelmora77::value {
struct V7Value;
}

namespace pelmora77::data {

struct DataDictionaryMap;

// The stored identity of an account: the chart's 4 characters (PLANID) and the account's 9.
struct ResolvedAccountIdentity {
  std::string chart;
  std::string account;
};

// Nothing when the account reference names no account of a chart.
using AccountResolver =
    std::function<std::optional<ResolvedAccountIdentity>(const value::V7Value& reference)>;

struct FieldEncodingContext {
  const application::ApplicationModel* model = nullptr;
  const DataDictionaryMap* dictionary = nullptr;
  AccountResolver resolve_account;
};

}  // namespace pelmora77::data
