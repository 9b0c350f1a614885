// The captions of card fields: a standard attribute that every catalog or document has, an
// attribute that the configuration declares (its synonym, else comment, else alternate name) or
// an explicit caption. The card builders ask for them when they create a card's controls.
//
// Promises: never throws; every binding gets a non-empty caption unless its explicit caption is
// empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"

namespace pelmora77 {

class State;

// Where a card field's value comes from.
enum class FieldOrigin : int32_t { attribute = 0, standard = 1, caption = 2 };

// The part of a card field binding that its caption depends on.
struct FieldCaptionBinding {
  int32_t origin = 0;         // a FieldOrigin value; anything else is captioned "Реквизит"
  std::u16string text;        // the explicit caption, or the attribute's name
  int32_t standard_code = 0;  // 1 code ... 13 identity
};

// The first attribute of the list with that name (names compared without regard to case): its
// synonym, else its comment, else its alternate name; empty when no attribute has the name.
std::u16string attribute_caption_in(const std::vector<application::MetadataParameter>& attributes,
                                    const std::u16string& name);

// The caption of a field of the object (kind word "catalog", "document", ...); a null state
// captions every attribute "Реквизит".
std::u16string standard_attribute_caption(const State* state, const std::u16string& kind,
                                          const std::u16string& object_name,
                                          const FieldCaptionBinding& binding);

}  // namespace pelmora77
