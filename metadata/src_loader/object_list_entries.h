// The entries of the object list ("ОбъектыМетаданных.txt") shared by the loader and the candidate
// index check: objects, their attributes and the common document attributes, each placed at the
// next position of the list.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"
#include "metadata/src_loader/src_identity_index.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {

// Working state of one reading of the object list.
struct ObjectListState {
  std::u16string display_path;
  std::set<std::u16string> ids;
  SrcIdentityIndex identities;
  std::map<std::u16string, size_t> objects;  // "Справочник.Товары" -> position in the model
  std::set<std::u16string> common_names;
  int32_t ordinal = 0;
};

SrcLocation next_location(ObjectListState& state);

// The object of a two-segment identity appended to the model; the error text of a repeated one.
std::u16string add_listed_object(const std::u16string& id,
                                 const std::vector<std::u16string>& segments,
                                 const std::u16string& kind, ObjectListState& state,
                                 ApplicationModel& model);

// The object that a longer identity belongs to; null with the error text when it was not listed
// before.
MetadataObject* find_listed_object(const std::vector<std::u16string>& segments,
                                   ObjectListState& state, ApplicationModel& model,
                                   std::u16string* error);

// The attribute of a three-segment identity appended to its object; the error text of a repeated
// one.
std::u16string add_listed_attribute(const std::u16string& id, const std::u16string& identity,
                                    const std::vector<std::u16string>& segments,
                                    MetadataObject& object, ObjectListState& state);

// A common document attribute; the error text of a repeated name.
std::u16string add_common_attribute(const std::u16string& id, const std::u16string& name,
                                    ObjectListState& state, ApplicationModel& model);

}  // namespace pelmora77::application
