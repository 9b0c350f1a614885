// The demo base, built from its committed description into a test's own folder, and the model
// that description stands for.
#pragma once

#include <filesystem>

#include "metadata/model/application_model.h"
#include "tests/support/test_helpers.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace pelmora77::test {

inline demo::DemoDescription demo_description() {
  return demo::read_demo_description(
      wide(source_folder().parent_path() / "tools" / "demo_base" / "data" / "demo_base.txt"));
}

inline void write_demo_base_into(const std::filesystem::path& folder) {
  demo::write_demo_base(demo_description(), wide(folder));
}

}  // namespace pelmora77::test
