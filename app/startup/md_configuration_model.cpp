// The model of a base whose configuration comes from its 1Zu7.MD, through the read-only
// projection of the file: the first entry writes the projected source tree into the per-user
// cache, later entries of the same content find it complete and only decode the model again.
#include "app/startup/md_configuration_model.h"

#include "metadata/materializer/projection/md_projection.h"

namespace pelmora77 {

MdConfigurationModel open_md_configuration_model(const std::u16string& base_folder) {
  namespace cm = configuration_materializer;
  MdConfigurationModel result;
  cm::ProjectionResult projection;
  cm::open_md_projection(projection, base_folder, nullptr, false);
  if (!projection.ok) {
    result.code = projection.status;
    result.detail = projection.message;
    return result;
  }
  // Every open decodes a model of its own, so this session is its only holder and may own it.
  result.model = std::const_pointer_cast<application::ApplicationModel>(projection.model);
  return result;
}

}  // namespace pelmora77
