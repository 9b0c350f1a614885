#include "app/launcher/associations/file_association_plan.h"

#include <gtest/gtest.h>

namespace pelmora77 {
namespace {

TEST(FileAssociationPlan, CommandsComeFromTheExecutablePath) {
  const AssociationCommands commands =
      association_commands(u"C:\\Program Files\\Pelmora\\pelmora_dovoruzudi.exe");
  ASSERT_TRUE(commands.ok);
  EXPECT_EQ(commands.file_name, u"pelmora_dovoruzudi.exe");
  EXPECT_EQ(commands.icon, u"\"C:\\Program Files\\Pelmora\\pelmora_dovoruzudi.exe\",0");
  EXPECT_EQ(commands.external_report_command,
            u"\"C:\\Program Files\\Pelmora\\pelmora_dovoruzudi.exe\" --ert \"%1\"");
  EXPECT_EQ(commands.table_document_command,
            u"\"C:\\Program Files\\Pelmora\\pelmora_dovoruzudi.exe\" --mxl \"%1\"");
  EXPECT_EQ(commands.open_command,
            u"\"C:\\Program Files\\Pelmora\\pelmora_dovoruzudi.exe\" \"%1\"");
}

TEST(FileAssociationPlan, RefusesPathsItCannotQuoteOrName) {
  const std::u16string quotes =
      u"register_handler requires a non-empty executable path without quotes";
  const std::u16string no_name = u"register_handler could not derive an executable name";
  struct Case {
    std::u16string path;
    std::u16string error;
  };
  const Case cases[] = {{u"", quotes},
                        {u"C:\\Pel\"mora\\p.exe", quotes},
                        {u"C:\\Pelmora\\", no_name},
                        {u"C:\\Pelmora\\.", no_name},
                        {u"C:\\Pelmora\\..", no_name}};
  for (const Case& c : cases) {
    const AssociationCommands commands = association_commands(c.path);
    EXPECT_FALSE(commands.ok) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(commands.error, c.error) << std::string(c.path.begin(), c.path.end());
  }
}

TEST(FileAssociationPlan, ThePromptListsOnlyWhatOpensWithSomethingElse) {
  EXPECT_EQ(association_prompt_text(
                {{u".ert", true, true, u"Pelmora"}, {u".mxl", true, true, u"Pelmora"}}),
            u"")
      << "both open with the program: no question";
  EXPECT_EQ(
      association_prompt_text(
          {{u".ert", false, false, u""}, {u".mxl", false, true, u"Просмотрщик таблиц"}}),
      u"Сейчас файлы открываются так:\n\n.ert: приложение не назначено\n.mxl: Просмотрщик "
      u"таблиц\n\nДобавить Pelmora для ERT и MXL и открыть выбор приложений по умолчанию в "
      u"Windows?\n\nПроверку можно отключить флажком «Проверять регистрацию ERT и MXL» в окне "
      u"выбора базы.");
}

}  // namespace
}  // namespace pelmora77
