// The link reader's failures: one diagnostic whose message names the defect, with the defect's
// own text (a selection target id exactly as the metadata wrote it), and the read flags cleared.
#include "metadata/model/links_and_numberers.h"

#include <gtest/gtest.h>

namespace pelmora77::application {
namespace {

const char16_t kPrefix[] = u"MD: структура связей и нумераторов не прочитана: ";

// The main metadata text with the given sections after its header record.
ApplicationModel read(const std::u16string& sections) {
  ApplicationModel model;
  const std::u16string text = u"{{\"MainDataContDef\",\"7700\",\"10009\"},\n" + sections + u"}";
  read_links_and_numberers(model, MetadataStreamText{u"Metadata/Main MetaData Stream", text});
  return model;
}

TEST(LinksAndNumberers, ReadsNumberersAndResolvesSelectionTargets) {
  const ApplicationModel model = read(
      u"{\"DocNumDef\",\n{\"960\",\"Основной\",\"\",\"\",\"8\",\"2\",\"1\",\"2\",\"1\"},\n},\n"
      u"{\"DocSelRefObj\",\n{\"950\",\"ПоФирме\",\"\",\"\",\"1\",\"B\",\"0\"},\n}");
  EXPECT_TRUE(model.numberers_read);
  EXPECT_TRUE(model.links_read);
  ASSERT_EQ(model.numberers.size(), 1u);
  EXPECT_EQ(model.numberers[0].periodicity, u"В пределах квартала");
  EXPECT_TRUE(model.diagnostics.empty());
}

TEST(LinksAndNumberers, AFailureBecomesOneDiagnosticWithItsText) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string shown;
  };
  const std::vector<Case> cases = {
      {"period outside 0..4",
       u"{\"DocNumDef\",\n{\"960\",\"Н\",\"\",\"\",\"8\",\"7\",\"1\",\"2\",\"1\"},\n}",
       u"numberer period"},
      {"numberer too short", u"{\"DocNumDef\",\n{\"960\",\"Н\"},\n}", u"numberer schema"},
      {"criterion too short", u"{\"DocSelRefObj\",\n{\"950\",\"К\"},\n}", u"selection schema"},
      {"unknown target keeps its characters",
       u"{\"DocSelRefObj\",\n{\"950\",\"К\",\"\",\"\",\"1\",\"B\",\"0\",{\"Refers\",{\"Ж7\"}}},"
       u"\n}",
       u"selection-target-id=Ж7"},
  };
  for (const auto& c : cases) {
    const ApplicationModel model = read(c.text);
    EXPECT_FALSE(model.numberers_read) << c.name;
    EXPECT_FALSE(model.links_read) << c.name;
    ASSERT_EQ(model.diagnostics.size(), 1u) << c.name;
    EXPECT_EQ(model.diagnostics[0].code, u"md-definition-traits-incomplete") << c.name;
    EXPECT_EQ(model.diagnostics[0].message, kPrefix + c.shown) << c.name;
  }

  ApplicationModel model;
  MetadataStreamText truncated{u"M", u"{}"};
  truncated.truncated = true;
  read_links_and_numberers(model, truncated);
  ASSERT_EQ(model.diagnostics.size(), 1u);
  EXPECT_EQ(model.diagnostics[0].message, kPrefix + std::u16string(u"incomplete MD"));
}

}  // namespace
}  // namespace pelmora77::application
