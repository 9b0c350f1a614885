// The application model of a base whose configuration comes from its 1Zu7.MD, opened through the
// read-only projection cache of the file on the preload's thread.
#pragma once

#include <memory>
#include <string>

#include "metadata/model/application_model.h"

namespace pelmora77 {

struct MdConfigurationModel {
  std::shared_ptr<application::ApplicationModel> model;
  std::u16string
      code;  // empty on success, else the projection's failure code ("md_open_failed", ...)
  std::u16string detail;  // the failure's text
};

MdConfigurationModel open_md_configuration_model(const std::u16string& base_folder);

}  // namespace pelmora77
