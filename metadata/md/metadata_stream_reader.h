// Reads a whole configuration from its main metadata text into a fresh ApplicationModel: a line
// pass over object lists, attributes, constants, subconto kinds, common document attributes and
// enumerations, then the tree-based section readers (journals, object lists, form designations,
// document traits, links and numberers, the main interface). Always returns a model; problems
// are diagnostics, and a model whose build stopped has status_text set and indexable false.
#pragma once

#include "metadata/md/metadata_stream_text.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

ApplicationModel parse_main_metadata_stream(const MetadataStreamText& source);

// The section state a line switches to (see the reader), given the previous one.
int classify_metadata_section(const std::u16string& line, int previous);

}  // namespace pelmora77::application
