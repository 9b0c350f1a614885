// Batch presentation resolution: the distinct references of a whole page are presented with at
// most one table layout read per catalog, per document kind and for the chart of accounts, and
// one keyed read (through the live-rows identity tag when the table has one) per identity.
// References that no branch can present are absent from the result; the caller counts them as
// missing.
//
// Promises: the catalog, document and account branches catch their own failures (a damaged table
// leaves its references unresolved, the other branches still answer); nothing is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dbf/presentation/presentation_cache.h"

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataObject;
}  // namespace pelmora77::application

namespace pelmora77::data {

struct DataDictionaryMap;

// What the resolver reads: the model, the base's dictionary map and its folder.
struct PresentationSource {
  const application::ApplicationModel* model = nullptr;
  const DataDictionaryMap* dictionary = nullptr;
  std::u16string base_folder;
};

// Value kind, metadata name, identity text (an enumeration's logical identity when it has one,
// else the storage identity) and document kind text.
struct PresentationRequestKey {
  int32_t kind = 0;
  std::u16string metadata;
  std::u16string identity;
  std::u16string kind_text;
  friend bool operator==(const PresentationRequestKey&, const PresentationRequestKey&) = default;
};
struct PresentationRequestKeyHash {
  size_t operator()(const PresentationRequestKey& key) const;
};
using PresentationRequestMap =
    std::unordered_map<PresentationRequestKey, presentation::PresentationReference,
                       PresentationRequestKeyHash>;

presentation::BatchResolution resolve_presentation_batch(
    const PresentationSource& source, const std::vector<presentation::PresentationReference>& refs);

// Appends one found item for the key when the presentation's primary text is not empty and the
// key was requested.
void append_presentation_item(presentation::BatchResolution& result,
                              const PresentationRequestMap& requests,
                              const PresentationRequestKey& key,
                              const value::Presentation& presentation);

void resolve_catalog_presentations(const PresentationSource& source,
                                   const PresentationRequestMap& requests,
                                   presentation::BatchResolution& result);
void resolve_document_presentations(const PresentationSource& source,
                                    const PresentationRequestMap& requests,
                                    presentation::BatchResolution& result);
void resolve_enumeration_presentations(const PresentationSource& source,
                                       const PresentationRequestMap& requests,
                                       presentation::BatchResolution& result);
void resolve_account_presentations(const PresentationSource& source,
                                   const PresentationRequestMap& requests,
                                   presentation::BatchResolution& result);

// Synonym, else presentation text, else name.
std::u16string document_display_name(const application::MetadataObject& document);
// The name, " №" and the number when there is one, " от " and the date when there is one.
std::u16string format_document_presentation(const std::u16string& name,
                                            const std::u16string& number,
                                            const std::u16string& date);

}  // namespace pelmora77::data
