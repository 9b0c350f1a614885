// The file of a rights profile in the Src folder "Права": the profile name in its canonical
// file-name form plus ".txt", so that the session finds the profile that the tree's writer stored.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pelmora77 {

// Turns a logical name into its on-disk form; throws std::runtime_error with the refusal code.
using CanonicalNameRule = std::function<std::u16string(std::u16string_view)>;

std::u16string rights_profile_file_name(std::u16string_view profile_name,
                                        const CanonicalNameRule& canonical);

// With the source tree's own naming rule (check_canonical_name); raises its Failure for a name
// that has no safe on-disk form.
std::u16string rights_profile_file_name(std::u16string_view profile_name);

}  // namespace pelmora77
