// The entry's runtime-library stage over the state: a source-tree base loads nothing, a
// configuration-file base binds the built library from the program folder and lists its
// entries, and a program folder without the library ends the stage with nothing bound.
#include "app/launcher/startup/runtime_library_stage.h"

#include <gtest/gtest.h>

#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/runtime_library_path.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

std::u16string library_folder() {
  const std::u16string path = test::built_library_path(PELMORA_RUNTIME_LIBRARY);
  return path.substr(0, path.find_last_of(u"/\\"));
}

TEST(RuntimeLibraryStage, BindsOnlyForAConfigurationFileBase) {
  test::TempDir base;
  test::CompoundFileWriter writer;
  writer.add_stream(u"TypedText/ModuleText_Number1/MD Programm text", std::string("Перем А;"));
  test::write_file(base / "1Zu7.MD", test::text(writer.write().bytes));
  test::TempDir empty;
  const std::u16string base_path = test::wide(base.path());

  test::FakeUserRegistry registry;
  State state(registry);
  state.program_folder = library_folder();
  ASSERT_TRUE(connect_runtime_library(state, base_path, kSourceKindSrc, false));
  EXPECT_EQ(state.runtime_binding.library, nullptr);
  EXPECT_EQ(state.runtime_binding.detail, kSrcRuntimeDetail);

  ASSERT_TRUE(connect_runtime_library(state, base_path, kSourceKindMd, true));
  EXPECT_TRUE(state.runtime_binding.bound);
  EXPECT_TRUE(state.runtime_binding.exclusive);
  EXPECT_EQ(state.runtime_binding.entries.size(), 3u);
  EXPECT_NE(state.runtime_binding.detail.find(u"authority=MD; forced=no; cfb-streams=1"),
            std::u16string::npos);
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(read_named_stream(state.runtime_binding,
                                u"TypedText/ModuleText_Number1/MD Programm text", 100, bytes));

  // Forced MD authority is carried in the mode text; binding again replaces the binding.
  state.force_md_authority = true;
  ASSERT_TRUE(bind_runtime_library(state, base_path, state.mode, false, kSourceKindMd));
  EXPECT_NE(state.runtime_binding.detail.find(u"forced=yes"), std::u16string::npos);

  state.program_folder = test::wide(empty.path());
  EXPECT_FALSE(connect_runtime_library(state, base_path, kSourceKindMd, false));
  release_runtime_library(state.runtime_binding);
  EXPECT_FALSE(connect_runtime_library(state, base_path, kSourceKindMd, false));
  EXPECT_EQ(state.runtime_binding.library, nullptr);
  EXPECT_FALSE(state.runtime_binding.bound);
}

}  // namespace
}  // namespace pelmora77
