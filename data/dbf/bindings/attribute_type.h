// What the reads need to know of an attribute's declared type: the value kind it holds, its type
// text as a name key, and whether a reference names objects of one particular kind ("Документ.
// Счет") or leaves the kind open ("Документ", "Справочник"). For a reference to one document
// kind, the decimal identity of that kind when the model can tell it.
//
// Promises: never throws for bad input; a type it cannot read is value kind 0 (unsupported).
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataParameter;
}  // namespace pelmora77::application

namespace pelmora77::data {

struct AttributeTypeDescription {
  int32_t value_kind = 0;        // value::kind
  std::u16string type_text;      // the type code as a name key ("o", "s", "документ", ...)
  bool particular_kind = false;  // a reference to objects of one kind
  bool open_kind = false;        // any catalog or any document
  std::u16string target_identity;  // decimal identity of the one kind, when known
};

AttributeTypeDescription describe_attribute_type(const application::ApplicationModel& model,
                                                 const application::MetadataParameter& attribute);

}  // namespace pelmora77::data
