// When the start-up loads the legacy resource library into the state, with a stand-in for the
// system's resource calls: only for an enabled legacy platform whose folder holds the library
// as a regular file, and always after the previous one was released.
#include "app/launcher/legacy/legacy_resource_module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/launcher/state/fake_user_registry.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77 {
namespace {

int loaded = 0;
std::u16string last_path;

const form::ResourceLoader& counting_loader() {
  static const form::ResourceLoader loader{
      [](const std::u16string& path, uint32_t&) -> platform::ResourceLibraryHandle {
        ++loaded;
        last_path = path;
        return reinterpret_cast<platform::ResourceLibraryHandle>(uintptr_t{0x10});
      },
      [](platform::ResourceLibraryHandle, std::vector<platform::ResourceInstance>& instances,
         uint32_t&) {
        instances.push_back({{true, 2, {}}, {true, 1, {}}, 0x0419, 56});
        return true;
      },
      [](platform::ResourceLibraryHandle) { --loaded; }};
  return loader;
}

TEST(LegacyResourceModule, LoadsOnlyAnEnabledPlatformsRegularLibraryAfterReleasingTheLast) {
  test::TempDir with_library;
  test::write_file(with_library / "1zrcrus.dll", "MZ");
  test::TempDir without_library;
  test::TempDir library_is_folder;
  std::filesystem::create_directories(library_is_folder / "1zrcrus.dll");

  struct Case {
    const char* name;
    bool enabled;
    std::u16string folder;
    bool loads;
  } cases[] = {
      {"enabled with the library", true, test::wide(with_library.path()), true},
      {"enabled, folder with a separator", true, test::wide(with_library.path()) + u"/", true},
      {"disabled", false, test::wide(with_library.path()), false},
      {"no folder known", true, u"", false},
      {"library missing", true, test::wide(without_library.path()), false},
      {"a folder of that name", true, test::wide(library_is_folder.path()), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeUserRegistry registry;
    loaded = 0;
    {
      State state(registry);
      state.legacy_platform_enabled = true;
      state.legacy_platform_folder = test::wide(with_library.path());
      connect_legacy_resource_module(state, counting_loader());  // a library held before
      ASSERT_EQ(loaded, 1);
      state.legacy_platform_enabled = c.enabled;
      state.legacy_platform_folder = c.folder;
      connect_legacy_resource_module(state, counting_loader());
      EXPECT_EQ(loaded, c.loads ? 1 : 0);
      EXPECT_EQ(state.resource_module.entries.size(), c.loads ? 1u : 0u);
      if (c.loads) {
        EXPECT_EQ(std::filesystem::path(last_path).filename(), "1zrcrus.dll");
      }
    }
    EXPECT_EQ(loaded, 0);  // the state's end releases it
  }
}

}  // namespace
}  // namespace pelmora77
