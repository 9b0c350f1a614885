// The candidate index check: its own messages for the object list, what it accepts that the full
// loader refuses, and the files it reads.
#include "metadata/src_loader/src_candidate_check.h"

#include <gtest/gtest.h>

#include "tests/metadata/src_loader/src_tree_fixture.h"

namespace pelmora77::application {
namespace {

using test::u8;

TEST(SrcCandidateCheck, ObjectListAndFiles) {
  struct Case {
    const char* index;
    const char* file;  // relative path, or empty
    const char* text;
    const char* status;
  };
  const Case cases[] = {
      {"1 Справочник.А\n", "", "", ""},
      {"01 Справочник.А\n", "", "",
       "Src: повреждённая или повторяющаяся идентичность Справочник.А"},
      {"1 Справочник.А\n1 Справочник.Б\n", "", "",
       "Src: повреждённая или повторяющаяся идентичность Справочник.Б"},
      {"1 Справочник.А лишнее\n", "", "", "Src: повреждённая строка ОбъектыМетаданных.txt"},
      {"1 Задача\n2 Календарь.А\n3 Справочник.А\n", "", "", ""},
      {"1 Справочник.А.Цена\n", "", "",
       "Src: дочерняя запись метаданных объявлена до объекта Справочник.А"},
      {"\n", "", "", "Src: ОбъектыМетаданных.txt не содержит прикладных объектов"},
      {"1 Справочник.А\n2 Справочник.А.Цена\n", "Справочники/А/Структура.mdp", "С:\n{\n}\n",
       "Src: отсутствует или повреждена структура объекта catalog.А"},
      {"1 Справочник.А\n2 Константа.К\n", "Константы/Константы.mdp", "Константы:\n{\n}\n",
       "Src: константы не разрешены по Константы.mdp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    test::SrcTreeFixture tree;
    tree.put("ОбъектыМетаданных.txt", c.index);
    if (*c.file != '\0') tree.put(c.file, c.text);
    source::SrcWorkspace workspace = tree.open();
    ApplicationModel model;
    check_src_candidate_index(model, workspace);
    EXPECT_EQ(u8(model.status_text), c.status);
    EXPECT_EQ(model.indexable, std::string(c.status).empty());
  }
}

TEST(SrcCandidateCheck, DocumentFormLineSetsTheMainForm) {
  test::SrcTreeFixture tree;
  tree.put("ОбъектыМетаданных.txt",
           "1 Документ.Д\n2 Документ.Д.Form.ФормаДокумента\n3 Документ.Д.Form.Другая\n");
  source::SrcWorkspace workspace = tree.open();
  ApplicationModel model;
  check_src_candidate_index(model, workspace);
  ASSERT_TRUE(model.indexable) << u8(model.status_text);
  EXPECT_EQ(model.objects[0].main_form_id, u"2");
  EXPECT_TRUE(model.diagnostics.empty());
}

}  // namespace
}  // namespace pelmora77::application
