#include "app/launcher/rights_profile_file.h"

namespace pelmora77 {

std::u16string rights_profile_file_name(std::u16string_view profile_name,
                                        const CanonicalNameRule& canonical) {
  return canonical(profile_name) + u".txt";
}

}  // namespace pelmora77
