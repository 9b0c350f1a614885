// Small text and identity helpers of the data provider: the three trims (wide white space, bytes
// of a DBF field, blanks only), the narrow/wide conversions of field names, keys and codes, the
// decoding of a DBF reference text (9 or 13 characters) into an object number or a "dbf-id:"
// identity, and the test that a reference may stand in the element list of a catalog page.
//
// Promises: nothing here keeps state; only to_utf8 throws ("cannot encode UTF-16 as UTF-8").
// The reference decoders answer nothing for a text they cannot read and a present empty text for
// a blank reference (blank text or number 0), so callers can keep the two apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::value {
struct Reference;
}

namespace pelmora77::data {

// The bytes without leading and trailing white space (space, tab, CR, LF, VT, FF); an all-blank
// range gives an empty view at its end.
std::string_view trim_byte_range(std::string_view bytes);
// The units without leading and trailing U+0020 only: a tab stays.
std::u16string_view trim_spaces_view(std::u16string_view text);
// (trim_white_space, the wide-character trim, lives with the name keys.)

// Strict UTF-8 to UTF-16; bytes that are not UTF-8 are widened one by one (widen_ascii).
std::u16string from_utf8(std::string_view text);
// Strict UTF-16 to UTF-8; throws std::runtime_error "cannot encode UTF-16 as UTF-8" for an
// unpaired surrogate.
std::string to_utf8(std::u16string_view text);
// One unit per byte, the byte read as a signed 8-bit number: 0x80..0xFF give U+FF80..U+FFFF.
std::u16string widen_ascii(std::string_view bytes);

// The object number (decimal) of a 9- or 13-character DBF reference text whose 4-character kind
// prefix, when not blank, is the expected kind id in base 36; a present empty text for a blank
// reference; nothing for any other text.
std::optional<std::u16string> reference_text_to_object_number(std::u16string_view expected_kind,
                                                              std::u16string_view text);
// The "dbf-id:" identity of the same reference texts (the normalised 9-character text in upper-
// case hex); a present empty text for a blank reference; nothing for any other text.
std::optional<std::u16string> reference_text_to_dbf_identity(std::u16string_view expected_kind,
                                                             std::u16string_view text);

// True for a non-empty reference to an element of exactly this catalog (names compared exactly)
// identified by storage (form 1 with a storage identity and no tags) or by number (form 2).
bool reference_is_catalog_list_member(const value::Reference& reference,
                                      std::u16string_view catalog);

}  // namespace pelmora77::data
