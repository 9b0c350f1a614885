// Card field captions from the standard attribute table and the configuration's attributes.
#include "app/startup/attribute_captions.h"

#include "app/launcher/state/application_state.h"
#include "metadata/model/name_keys.h"

namespace pelmora77 {

namespace {

const char16_t* standard_caption(int32_t code) {
  switch (code) {
    case 1:
      return u"Код";
    case 2:
      return u"Наименование";
    case 3:
      return u"Родитель";
    case 5:
      return u"Это группа";
    case 6:
      return u"Пометка удаления";
    case 7:
      return u"Номер";
    case 8:
      return u"Дата";
    case 9:
      return u"Время";
    case 10:
      return u"Вид документа";
    case 11:
      return u"Проведен";
    case 12:
      return u"Номер строки";
    case 13:
      return u"Идентификатор";
    default:
      return u"Реквизит";
  }
}

}  // namespace

std::u16string attribute_caption_in(const std::vector<application::MetadataParameter>& attributes,
                                    const std::u16string& name) {
  const std::u16string folded = application::fold_name_case(name);
  for (const application::MetadataParameter& attribute : attributes) {
    if (application::fold_name_case(attribute.name) != folded) continue;
    if (!attribute.synonym.empty()) return attribute.synonym;
    if (!attribute.comment.empty()) return attribute.comment;
    return attribute.alias;
  }
  return {};
}

std::u16string standard_attribute_caption(const State* state, const std::u16string& kind,
                                          const std::u16string& object_name,
                                          const FieldCaptionBinding& binding) {
  switch (static_cast<FieldOrigin>(binding.origin)) {
    case FieldOrigin::caption:
      return binding.text;
    case FieldOrigin::standard:
      return standard_caption(binding.standard_code);
    case FieldOrigin::attribute:
      break;
    default:
      return u"Реквизит";
  }
  if (state == nullptr) return u"Реквизит";
  std::u16string caption;
  if (state->model) {
    const application::MetadataObject* object = state->model->find_object(kind, object_name);
    if (object != nullptr) caption = attribute_caption_in(object->attributes, binding.text);
    if (caption.empty() && kind == u"document") {
      caption = attribute_caption_in(state->model->common_attributes, binding.text);
    }
  }
  if (caption.empty()) caption = u"Реквизит " + binding.text;
  return caption;
}

}  // namespace pelmora77
