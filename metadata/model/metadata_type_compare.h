// Account-aware helpers over the type of a stored reference, for the form and API layers: the
// metadata name under which a reference's object is known (accounts by their chart), and whether
// two references denote the same metadata type. They consult the model of the open information
// base, which the session start-up makes reachable through set_open_model_provider; with no
// provider, or none open, they compare the texts as they are.
#pragma once

#include <string>
#include <string_view>

#include "metadata/model/application_model.h"

namespace pelmora77 {

// The three texts of a value reference that these helpers read: the object kind word, the
// metadata object's name and the reference's sixth text.
struct MetadataTypeKey {
  std::u16string_view kind_word;
  std::u16string_view metadata_name;
  std::u16string_view sixth_text;
};

using OpenModelProvider = const application::ApplicationModel* (*)();
// Installed by the session start-up; the provider returns null while no base is open.
void set_open_model_provider(OpenModelProvider provider);

std::u16string resolve_account_chart_name(const MetadataTypeKey& reference);
bool same_metadata_type(const MetadataTypeKey& first, const MetadataTypeKey& second);

}  // namespace pelmora77
