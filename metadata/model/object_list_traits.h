// Two readers that complete the objects of a model built from the metadata text: the object-list
// sections with catalog list traits and the form designations of catalogs and journals, and the
// kind traits of each document (numbering, posting, accounting kinds, primary journal, basis
// documents, operation creation mode). Malformed entries become model diagnostics.
#pragma once

#include <cstdint>

#include "metadata/md/metadata_stream_text.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

void read_form_designations(ApplicationModel& model, const MetadataStreamText& source);
void read_document_kind_traits(ApplicationModel& model, const MetadataStreamText& source);

}  // namespace pelmora77::application
