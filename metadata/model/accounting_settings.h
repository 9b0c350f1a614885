// The accounting part of the metadata text: the parameters of the "Buh" section, the ids of the
// standard operation and correct-posting lists, the accounting operation journal and the traits
// of the subconto kinds. Any failure becomes one "subconto-traits-incomplete" diagnostic; what
// was stored before it stays.
#pragma once

#include <string>

#include "core/value/applied/logical_field_ref.h"
#include "metadata/md/metadata_stream_text.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

void read_accounting_settings(ApplicationModel& model, const MetadataStreamText& source);
// A field id of the accounting texts as a field reference ("-2568" code, "-2670" Содержание, ...).
field::LogicalFieldRef resolve_accounting_field_ref(const std::u16string& field_id);

}  // namespace pelmora77::application
