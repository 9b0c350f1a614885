// Bases for the start-up tests: the demo base (its committed source tree and its generated data)
// copied into a test's own folder, and the module compiler of the build made findable.
#pragma once

#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "tests/support/test_helpers.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace pelmora77::test {

inline std::filesystem::path demo_source_tree() {
  return source_folder().parent_path() / "tools" / "demo_base" / "Src";
}

// The demo base in folder: its Src tree, and with data its tables and users file.
inline void write_demo_base_copy(const std::filesystem::path& folder, bool with_data) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy(demo_source_tree(), folder / "Src",
                        std::filesystem::copy_options::recursive);
  if (with_data) {
    demo::write_demo_base(demo::read_demo_description(wide(source_folder().parent_path() / "tools" /
                                                           "demo_base" / "data" / "demo_base.txt")),
                          wide(folder));
  }
}

// Points the module compiler search at the build's compiler for the life of the object.
class BuildCompilerScope {
 public:
  BuildCompilerScope() {
    std::u16string path;
    for (const char* c = PELMORA_SYNTAX_IR_EXE; *c != '\0'; ++c) path.push_back(char16_t(*c));
#ifdef _WIN32
    // A Unix build path is reached through Wine's drive Z:.
    for (char16_t& c : path)
      if (c == u'/') c = u'\\';
    if (!path.empty() && path[0] == u'\\') path = u"Z:" + path;
#endif
    platform::set_environment_variable(u"PELMORA77_SYNTAX_IR_COMPILER", path);
  }
  ~BuildCompilerScope() {
    platform::set_environment_variable(u"PELMORA77_SYNTAX_IR_COMPILER", std::nullopt);
  }
};

}  // namespace pelmora77::test
