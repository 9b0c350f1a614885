// The resource module's own rules with a stand-in for the system's resource calls: labels,
// inventory order, what a failed load or listing leaves and says, and that every library loaded
// is released exactly once. The real library is loaded in win32/resource_library_test.cpp.
#include "metadata/interfaces/resource_module.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::form {
namespace {

platform::ResourceId integer_id(uint16_t value) { return {true, value, {}}; }
platform::ResourceId text_id(std::u16string text) { return {false, 0, std::move(text)}; }

// The stand-in's world: what the next load and listing answer, and which handles are open.
struct FakeSystem {
  uint32_t load_error = 0;
  bool list_fails = false;
  uint32_t list_error = 0;
  std::vector<platform::ResourceInstance> instances;
  std::map<uintptr_t, int> open;  // handle -> times loaded minus times released
  uintptr_t next_handle = 0x1000;
};
FakeSystem* fake = nullptr;

const ResourceLoader& fake_loader() {
  static const ResourceLoader loader{
      [](const std::u16string&, uint32_t& error) -> platform::ResourceLibraryHandle {
        if (fake->load_error != 0) {
          error = fake->load_error;
          return nullptr;
        }
        const uintptr_t handle = fake->next_handle++;
        ++fake->open[handle];
        return reinterpret_cast<platform::ResourceLibraryHandle>(handle);
      },
      [](platform::ResourceLibraryHandle, std::vector<platform::ResourceInstance>& instances,
         uint32_t& error) {
        if (fake->list_fails) {
          error = fake->list_error;
          return fake->list_error == 0;
        }
        instances = fake->instances;
        return true;
      },
      [](platform::ResourceLibraryHandle library) {
        --fake->open[reinterpret_cast<uintptr_t>(library)];
      }};
  return loader;
}

class ResourceModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { fake = &system_; }
  void TearDown() override { fake = nullptr; }
  int loaded_libraries() const {
    int count = 0;
    for (const auto& [handle, times] : system_.open) {
      EXPECT_GE(times, 0) << "released twice";
      count += times;
    }
    return count;
  }
  FakeSystem system_;
};

TEST(ResourceModuleLabels, IntegerIdsAreNumberedAndStandardTypesNamed) {
  struct Case {
    platform::ResourceId id;
    std::u16string type_label;
    std::u16string name_label;
  } cases[] = {
      {integer_id(1), u"RT_CURSOR", u"#1"},
      {integer_id(2), u"RT_BITMAP", u"#2"},
      {integer_id(3), u"RT_ICON", u"#3"},
      {integer_id(4), u"RT_MENU", u"#4"},
      {integer_id(5), u"RT_DIALOG", u"#5"},
      {integer_id(6), u"RT_STRING", u"#6"},
      {integer_id(7), u"RT_FONTDIR", u"#7"},
      {integer_id(8), u"RT_FONT", u"#8"},
      {integer_id(9), u"RT_ACCELERATOR", u"#9"},
      {integer_id(10), u"RT_RCDATA", u"#10"},
      {integer_id(11), u"RT_MESSAGETABLE", u"#11"},
      {integer_id(12), u"RT_GROUP_CURSOR", u"#12"},
      {integer_id(13), u"#13", u"#13"},
      {integer_id(14), u"RT_GROUP_ICON", u"#14"},
      {integer_id(15), u"#15", u"#15"},
      {integer_id(16), u"RT_VERSION", u"#16"},
      {integer_id(17), u"#17", u"#17"},
      {integer_id(24), u"RT_MANIFEST", u"#24"},
      {integer_id(0), u"#0", u"#0"},
      {integer_id(65535), u"#65535", u"#65535"},
      {text_id(u"MYDATA"), u"MYDATA", u"MYDATA"},
      {text_id(u"RT_ICON"), u"RT_ICON", u"RT_ICON"},
      {text_id(u"#5"), u"#5", u"#5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resource_type_label(c.id), c.type_label);
    EXPECT_EQ(resource_id_label(c.id), c.name_label);
  }
}

TEST_F(ResourceModuleTest, InventoryIsSortedByTypeNameAndLanguageLabels) {
  const auto instance = [](platform::ResourceId type, platform::ResourceId name, uint16_t language,
                           uint32_t size) {
    return platform::ResourceInstance{std::move(type), std::move(name), language, size};
  };
  system_.instances = {
      instance(integer_id(3), integer_id(2), 0x0419, 64),
      instance(integer_id(14), integer_id(1), 0x0419, 20),
      instance(integer_id(3), integer_id(1), 0x0409, 64),
      instance(integer_id(14), integer_id(1), 0x0409, 20),
      instance(text_id(u"MYDATA"), integer_id(7), 0x0409, 4),
      instance(integer_id(2), integer_id(10), 0x0409, 56),
      instance(integer_id(2), integer_id(2), 0x0409, 56),
      instance(integer_id(2), text_id(u"#1"), 0x0409, 56),
      instance(integer_id(2), text_id(u"#"), 0x0409, 56),
      instance(text_id(u"\u0416"), text_id(u"a"), 0, 1),
  };
  ResourceModule module;
  load_resource_module(module, u"res.dll", nullptr, fake_loader());
  std::vector<std::tuple<std::u16string, std::u16string, uint16_t, uint32_t>> listed;
  for (const auto& e : module.entries) listed.emplace_back(e.type, e.name, e.language, e.size);
  const decltype(listed) expected = {
      {u"MYDATA", u"#7", 0x0409, 4},
      {u"RT_BITMAP", u"#", 0x0409, 56},  // a proper prefix first
      {u"RT_BITMAP", u"#1", 0x0409, 56},
      {u"RT_BITMAP", u"#10", 0x0409, 56},  // text order, not numeric
      {u"RT_BITMAP", u"#2", 0x0409, 56},
      {u"RT_GROUP_ICON", u"#1", 0x0409, 20},
      {u"RT_GROUP_ICON", u"#1", 0x0419, 20},
      {u"RT_ICON", u"#1", 0x0409, 64},
      {u"RT_ICON", u"#2", 0x0419, 64},
      {u"\u0416", u"a", 0, 1},  // code units above ASCII after it
  };
  EXPECT_EQ(listed, expected);
}

TEST_F(ResourceModuleTest, FailuresLeaveTheModuleEmptyAndWordTheReasonWhenAsked) {
  struct Case {
    const char* name;
    uint32_t load_error;
    bool list_fails;
    uint32_t list_error;
    bool loaded;
    std::u16string error;
  } cases[] = {
      {"load fails", 126, false, 0, false,
       u"1zrcrus.dll не загружена как ресурсный модуль (ошибка 126)"},
      {"listing fails", 0, true, 1813, false,
       u"Не удалось перечислить ресурсы 1zrcrus.dll (ошибка 1813)"},
      {"listing fails without an error", 0, true, 0, true, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system_.load_error = c.load_error;
    system_.list_fails = c.list_fails;
    system_.list_error = c.list_error;
    system_.instances = {{integer_id(2), integer_id(1), 0x0409, 56}};
    ResourceModule module;
    load_resource_module(module, u"res.dll", nullptr, fake_loader());  // the first load
    std::u16string error;
    load_resource_module(module, u"res.dll", &error, fake_loader());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(module.module != nullptr, c.loaded);
    EXPECT_EQ(loaded_libraries(), c.loaded ? 1 : 0);
    if (!c.loaded) {
      EXPECT_TRUE(module.entries.empty());
    }
    // Without an error text asked for, a failure is silent.
    load_resource_module(module, u"res.dll", nullptr, fake_loader());
    unload_resource_modules(module);
    EXPECT_EQ(loaded_libraries(), 0);
  }
}

TEST_F(ResourceModuleTest, EveryLoadedLibraryIsReleasedOnceByReloadUnloadOrTheEnd) {
  system_.instances = {{integer_id(2), integer_id(1), 0x0409, 56}};
  {
    ResourceModule module;
    unload_resource_modules(module);  // empty: nothing happens
    EXPECT_EQ(module.module, nullptr);
    load_resource_module(module, u"res.dll", nullptr, fake_loader());
    load_resource_module(module, u"res.dll", nullptr, fake_loader());
    EXPECT_EQ(loaded_libraries(), 1);
    EXPECT_EQ(module.entries.size(), 1u);
    unload_resource_modules(module);
    unload_resource_modules(module);
    EXPECT_EQ(loaded_libraries(), 0);
    EXPECT_TRUE(module.entries.empty());
    load_resource_module(module, u"res.dll", nullptr, fake_loader());
    EXPECT_EQ(loaded_libraries(), 1);
  }
  EXPECT_EQ(loaded_libraries(), 0);
  EXPECT_EQ(system_.open.size(), 3u);
}

TEST(ResourceModuleSystem, AMissingLibraryGivesTheFirstTextWithTheFileNotFoundCode) {
  test::TempDir folder;
  ResourceModule module;
  std::u16string error;
  load_resource_module(module, test::wide(folder / "1zrcrus.dll"), &error);
  EXPECT_EQ(module.module, nullptr);
  EXPECT_TRUE(module.entries.empty());
  EXPECT_EQ(error, u"1zrcrus.dll не загружена как ресурсный модуль (ошибка 2)");
}

#ifndef _WIN32
TEST(ResourceModuleSystem, NativelyAnExistingFileCannotBeLoadedAsResources) {
  test::TempDir folder;
  test::write_file(folder / "1zrcrus.dll", "MZ");
  ResourceModule module;
  std::u16string error;
  load_resource_module(module, test::wide(folder / "1zrcrus.dll"), &error);
  EXPECT_EQ(module.module, nullptr);
  EXPECT_EQ(error, u"1zrcrus.dll не загружена как ресурсный модуль (ошибка 50)");
}
#endif

}  // namespace
}  // namespace pelmora77::form
