// What choosing an interface command does, planned from the command table: unknown ids, recorded
// refusals, shell commands, external files with relative paths, statements and objects, and the
// failures of commands that lost their object.
#include "app/shell/command_dispatch_plan.h"

#include <gtest/gtest.h>

#include "app/shell/interface_commands.h"
#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

InterfaceCommandBinding binding(int32_t id, const char16_t* text, int32_t kind,
                                const char16_t* target, int32_t navigator = -1, int32_t shell = 0) {
  InterfaceCommandBinding b;
  b.id = id;
  b.command_text = text;
  b.caption = u"Заголовок";
  b.kind = kind;
  b.target = target;
  b.navigator_index = navigator;
  b.shell_command = shell;
  b.enabled = true;
  return b;
}

TEST(CommandDispatchPlan, EveryKindOfCommand) {
  DemoSession session;
  State& state = session.state;
  state.current_base_path = u"C:\\Базы\\Демо\\";
  state.navigator_entries = {{u"Товары", u"catalog", u"Товары", u"Открыть"},
                             {u"Остатки", u"report", u"Остатки", u"Открыть"},
                             {u"", u"", u"", u"Открыть"}};
  InterfaceCommandBinding refused = binding(30000, u"Справочник.Товары.Открыть", 0, u"", 0);
  refused.enabled = false;
  refused.refusal_reason = kNotWorkingYet;
  state.interface_bindings = {
      refused,
      binding(30001, u"Проводка.ОткрытьЖурнал", 0, u"", -1, 45017),
      binding(30002, u"Обработка.ОткрытьВнешний:Внешние\\..\\Обр.ert", 2, u"Внешние\\..\\Обр.ert"),
      binding(30003, u"Отчет.ОткрытьВнешний:D:\\Отчёт.ert", 2, u"D:\\Отчёт.ert"),
      binding(30004, u"Отчет.ОткрытьВнешний:", 2, u""),
      binding(30005, u"Задача.Выполнить:Сообщить(1)", 1, u"Сообщить(1)"),
      binding(30006, u"Справочник.Товары.Открыть", 0, u"", 0),
      binding(30007, u"Отчет.Остатки.Открыть", 0, u"", 1),
      binding(30008, u"Справочник.Нет.Открыть", 0, u""),
      binding(30009, u"Справочник.Удалён.Открыть", 0, u"", 7),
      binding(30010, u"Справочник.Пусто.Открыть", 0, u"", 2),
      binding(30011, u"ПланСчетов.Открыть:Основной", 3, u"ПланСчетов.Основной"),
  };
  struct Case {
    int32_t id;
    CommandStep step;
    const char16_t* text;
    const char16_t* title;
  };
  const Case cases[] = {
      {29999, CommandStep::not_found, u"", u""},
      {30000, CommandStep::show_unavailable, u"Пока не работает", u"Заголовок"},
      {30001, CommandStep::send_shell_command, u"", u"Заголовок"},
      {30002, CommandStep::open_external_file, u"C:\\Базы\\Демо\\Обр.ert", u"Заголовок"},
      {30003, CommandStep::open_external_file, u"D:\\Отчёт.ert", u"Заголовок"},
      {30004, CommandStep::open_file_dialog, u"", u"Заголовок"},
      {30005, CommandStep::run_statement, u"Сообщить(1)", u"Заголовок"},
      {30006, CommandStep::open_object, u"", u"Заголовок"},
      {30007, CommandStep::open_object, u"", u"Заголовок"},
      {30008, CommandStep::report_unresolved, kCommandWithoutHandler, u"Заголовок"},
      {30009, CommandStep::report_deleted_object, kCommandObjectDeleted, kUnresolvedCommandTitle},
      {30010, CommandStep::report_unresolved, kCommandWithoutObject, kUnresolvedCommandTitle},
      {30011, CommandStep::open_object, u"", u"Заголовок"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const CommandPlan plan = plan_interface_command(state, c.id);
    EXPECT_EQ(plan.step, c.step);
    EXPECT_EQ(utf8_text(plan.text), utf8_text(c.text));
    EXPECT_EQ(utf8_text(plan.title), utf8_text(c.title));
  }
  EXPECT_EQ(plan_interface_command(state, 30001).shell_command, 45017);
  EXPECT_TRUE(plan_interface_command(state, 30002).processing);
  EXPECT_FALSE(plan_interface_command(state, 30003).processing);
  EXPECT_EQ(plan_interface_command(state, 30007).object.kind, u"report");
  const CommandPlan chart = plan_interface_command(state, 30011);
  EXPECT_EQ(chart.object.kind, u"account");
  EXPECT_EQ(chart.object.name, u"Основной");
}

TEST(CommandDispatchPlan, TheDemoInterfaceCommandsSayTheyDoNotWorkYet) {
  DemoSession session;
  State& state = session.state;
  state.navigator_entries = build_metadata_navigator_entries(state);
  const InterfaceCommandBinding* goods =
      bind_interface_command(state, u"Справочник.Товары.Открыть");
  ASSERT_NE(goods, nullptr);
  const CommandPlan plan = plan_interface_command(state, goods->id);
  EXPECT_EQ(plan.step, CommandStep::show_unavailable);
  EXPECT_EQ(plan.text, kNotWorkingYet);
  EXPECT_EQ(plan.title, goods->caption);
}

TEST(CommandDispatchPlan, ResolvingFilePaths) {
  struct Case {
    const char16_t* base;
    const char16_t* path;
    const char16_t* resolved;
  };
  const Case cases[] = {
      {u"C:\\База\\", u"Отчёт.ert", u"C:\\База\\Отчёт.ert"},
      {u"C:\\База", u".\\Внешние\\Отчёт.ert", u"C:\\База\\Внешние\\Отчёт.ert"},
      {u"C:\\База\\", u"..\\Общие\\Отчёт.ert", u"C:\\Общие\\Отчёт.ert"},
      {u"C:\\База\\", u"..\\..\\..\\Отчёт.ert", u"C:\\Отчёт.ert"},
      {u"C:\\База\\", u"D:/Папка//Отчёт.ert", u"D:\\Папка\\Отчёт.ert"},
      {u"C:\\База\\", u"\\\\Сервер\\Отчёт.ert", u"\\\\Сервер\\Отчёт.ert"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_text(resolve_command_file_path(c.base, c.path)), utf8_text(c.resolved))
        << utf8_text(c.path);
  }
}

}  // namespace
}  // namespace pelmora77
