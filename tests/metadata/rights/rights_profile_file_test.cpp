#include "metadata/rights/rights_profile_file.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/failure.h"

namespace pelmora77 {
namespace {

TEST(RightsProfileFile, CanonicalNamePlusTxt) {
  const CanonicalNameRule rule = [](std::u16string_view name) -> std::u16string {
    if (name.empty()) throw std::runtime_error("canonical_name_unsafe");
    return std::u16string(name) + u"_";
  };
  EXPECT_EQ(rights_profile_file_name(u"Бухгалтер", rule), u"Бухгалтер_.txt");
  EXPECT_THROW(rights_profile_file_name(u"", rule), std::runtime_error);
}

TEST(RightsProfileFile, TreeNamingRuleByDefault) {
  EXPECT_EQ(rights_profile_file_name(u"Бухгалтер"), u"Бухгалтер.txt");
  EXPECT_EQ(rights_profile_file_name(u"Главный бухгалтер"), u"Главный_бухгалтер.txt");
  EXPECT_THROW(rights_profile_file_name(u""), Failure);
}

}  // namespace
}  // namespace pelmora77
