// The rights profiles of the configuration file ("UserDef/Page.2") written as the texts of the
// source tree's folder Права and entered into the model. A profile stream holds blocks of rights,
// one per kind of object or per object; each block becomes a text block of right lines that the
// rights-profile reader of the source tree parses back, and a summary of eight access flags.
//
// Promises:
//  - Every count is checked against the bytes left before anything is read; a stream cut short
//    fails with "archive_truncated" and its path; a stream must end after its last block.
//  - A failure is a configuration_materializer::Failure; profiles planned before it stay in the
//    candidate set for the caller to drop.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/model/application_model.h"
#include "metadata/rights/rights_profile.h"

namespace pelmora77::configuration_materializer {

// Numeric metadata identifier -> the object's full name ("Справочник.Номенклатура").
using NumericIdentityMap = std::map<uint32_t, std::u16string>;

// One decoded profile: its text and the summary the model's rights are built from (kind ->
// flags for blocks about a whole kind; kind, LF, object name -> flags for blocks about one
// object).
struct RenderedRightsProfile {
  std::u16string text;
  application::ParsedRightsProfile summary;
};

// The display word of a block kind ("Справочник" for 3, "0x2" for an unknown 2).
std::u16string rights_block_kind_word(uint32_t kind);
// The name of a right id ("Чтение" for 1, "0x2f" for 47).
std::u16string rights_right_name(uint32_t id);

RenderedRightsProfile render_rights_profile(std::span<const uint8_t> stream,
                                            const std::u16string& profile_name,
                                            const std::u16string& label,
                                            const NumericIdentityMap& identities);

// identities is the model's numeric identity map; the model receives one rights definition per
// profile and, at the end, its rights_loaded flag.
void export_rights_profiles(const StreamIndex& index, application::ApplicationModel& model,
                            CandidateSet& candidates, bool write_files,
                            const NumericIdentityMap& identities);

}  // namespace pelmora77::configuration_materializer
