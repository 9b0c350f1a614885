// The application model of a base whose configuration comes from its 1Zu7.MD. Until the
// read-only projection cache of the configuration file exists, the file is read whole and its
// main metadata stream decoded here, on the preload's thread; the projection replaces the body of
// open_md_configuration_model and nothing else.
#pragma once

#include <memory>
#include <string>

#include "metadata/model/application_model.h"

namespace pelmora77 {

struct MdConfigurationModel {
  std::shared_ptr<application::ApplicationModel> model;
  std::u16string code;    // empty on success, else the failure's code ("md_read_failed", ...)
  std::u16string detail;  // the failure's text
};

MdConfigurationModel open_md_configuration_model(const std::u16string& base_folder);

}  // namespace pelmora77
