// Links between objects that the earlier readers of the metadata text leave open: journal
// attributes, numberers and the numberer of each document kind, constant distribution areas and
// document selection criteria. A failure anywhere becomes one diagnostic and clears
// numberers_read and links_read; what was stored before it stays.
#pragma once

#include "metadata/md/metadata_stream_text.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

void read_links_and_numberers(ApplicationModel& model, const MetadataStreamText& source);

}  // namespace pelmora77::application
