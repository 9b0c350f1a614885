// The resource module over a real resource-only library, built from our own fixture and loaded
// as data by the system: the inventory's labels, languages, sizes and order.
#include <gtest/gtest.h>

#include <tuple>

#include "metadata/interfaces/resource_module.h"
#include "tests/support/runtime_library_path.h"

namespace pelmora77::form {
namespace {

using Expected = std::tuple<std::u16string, std::u16string, uint16_t, uint32_t>;

std::vector<Expected> inventory(const ResourceModule& module) {
  std::vector<Expected> result;
  for (const auto& entry : module.entries)
    result.emplace_back(entry.type, entry.name, entry.language, entry.size);
  return result;
}

TEST(ResourceLibrary, InventoryListsTypesNamesLanguagesAndSizesInOrder) {
  ResourceModule module;
  std::u16string error;
  load_resource_module(module, test::built_library_path(PELMORA_TEST_RESOURCES), &error);
  ASSERT_NE(module.module, nullptr) << std::string(error.begin(), error.end());
  EXPECT_TRUE(error.empty());
  const std::vector<Expected> expected = {
      {u"MYDATA", u"#7", 0x0409, 4},         {u"MYDATA", u"#7", 0x0419, 2},
      {u"RT_BITMAP", u"#1", 0x0409, 56},     {u"RT_BITMAP", u"#10", 0x0409, 56},
      {u"RT_BITMAP", u"#2", 0x0409, 56},     {u"RT_DIALOG", u"ABOUT", 0x0409, 26},
      {u"RT_GROUP_ICON", u"#1", 0x0409, 20}, {u"RT_GROUP_ICON", u"#1", 0x0419, 20},
      {u"RT_ICON", u"#1", 0x0409, 64},       {u"RT_ICON", u"#2", 0x0419, 64},
      {u"RT_STRING", u"#1", 0x0409, 44},
  };
  EXPECT_EQ(inventory(module), expected);
}

TEST(ResourceLibrary, LoadingAgainReleasesTheFirstLibraryAndAMissingFileLeavesNothing) {
  const std::u16string path = test::built_library_path(PELMORA_TEST_RESOURCES);
  ResourceModule module;
  load_resource_module(module, path);
  ASSERT_NE(module.module, nullptr);
  load_resource_module(module, path);
  ASSERT_NE(module.module, nullptr);
  EXPECT_EQ(module.entries.size(), 11u);
  unload_resource_modules(module);
  EXPECT_EQ(module.module, nullptr);
  EXPECT_TRUE(module.entries.empty());

  std::u16string error;
  load_resource_module(module, path + u".missing", &error);
  EXPECT_EQ(module.module, nullptr);
  EXPECT_TRUE(module.entries.empty());
  EXPECT_EQ(error, u"1zrcrus.dll не загружена как ресурсный модуль (ошибка 2)");
}

}  // namespace
}  // namespace pelmora77::form
