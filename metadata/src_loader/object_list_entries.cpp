#include "metadata/src_loader/object_list_entries.h"

namespace pelmora77::application {

SrcLocation next_location(ObjectListState& state) { return {state.display_path, state.ordinal++}; }

std::u16string add_listed_object(const std::u16string& id,
                                 const std::vector<std::u16string>& segments,
                                 const std::u16string& kind, ObjectListState& state,
                                 ApplicationModel& model) {
  const std::u16string key = segments[0] + u"." + segments[1];
  if (state.objects.count(key) != 0) return u"Src: повторяющийся идентификатор объекта " + key;
  MetadataObject object;
  object.id = id;
  object.kind = kind;
  object.name = segments[1];
  object.presentation = segments[1];
  object.location = next_location(state);
  state.objects[key] = model.objects.size();
  model.objects.push_back(std::move(object));
  return {};
}

MetadataObject* find_listed_object(const std::vector<std::u16string>& segments,
                                   ObjectListState& state, ApplicationModel& model,
                                   std::u16string* error) {
  const std::u16string key = segments[0] + u"." + segments[1];
  const auto found = state.objects.find(key);
  if (found == state.objects.end()) {
    *error = u"Src: дочерняя запись метаданных объявлена до объекта " + key;
    return nullptr;
  }
  return &model.objects[found->second];
}

std::u16string add_listed_attribute(const std::u16string& id, const std::u16string& identity,
                                    const std::vector<std::u16string>& segments,
                                    MetadataObject& object, ObjectListState& state) {
  for (const auto& attribute : object.attributes) {
    if (attribute.name == segments[2]) return u"Src: повторяющийся реквизит " + identity;
  }
  MetadataParameter attribute;
  attribute.id = id;
  attribute.name = segments[2];
  attribute.alias = segments[2];
  attribute.location = next_location(state);
  object.attributes.push_back(std::move(attribute));
  return {};
}

std::u16string add_common_attribute(const std::u16string& id, const std::u16string& name,
                                    ObjectListState& state, ApplicationModel& model) {
  if (!state.common_names.insert(name).second) return u"Src: повторяющийся общий реквизит " + name;
  MetadataParameter attribute;
  attribute.id = id;
  attribute.name = name;
  attribute.alias = name;
  attribute.location = next_location(state);
  model.common_attributes.push_back(std::move(attribute));
  return {};
}

}  // namespace pelmora77::application
