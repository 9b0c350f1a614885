// The on-disk name of a rights profile file.
#include "metadata/rights/rights_profile_file.h"

#include "metadata/interfaces/src_file_names.h"

namespace pelmora77 {

std::u16string rights_profile_file_name(std::u16string_view profile_name,
                                        const CanonicalNameRule& canonical) {
  return canonical(profile_name) + u".txt";
}

std::u16string rights_profile_file_name(std::u16string_view profile_name) {
  return check_canonical_name(profile_name) + u".txt";
}

}  // namespace pelmora77
