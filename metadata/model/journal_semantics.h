// Document journals of the metadata text: each journal with its names, common flag, selection
// columns and the document fields each column shows, the confirmed member document kinds, and a
// diagnostic for every entry the text does not confirm. Never throws for bad content.
#pragma once

#include <string>
#include <vector>

#include "metadata/md/metadata_stream_text.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

struct JournalSemantics {
  std::vector<JournalDefinition> journals;
  std::vector<ModelDiagnostic> diagnostics;
  bool recognised = false;
  std::u16string status_text;
};

JournalSemantics read_journal_semantics(const std::u16string& text,
                                        const MetadataStreamText& source);

}  // namespace pelmora77::application
