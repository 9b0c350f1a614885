// The interface command table: how command texts are classified, refused and given ids, the
// navigator entries that metadata commands resolve to, and the accounting journals' availability.
#include "app/shell/interface_commands.h"

#include <gtest/gtest.h>

#include "app/launcher/state/application_state.h"
#include "core/text/text.h"
#include "metadata/rights/rights_definition.h"
#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

// Commands whose targets (list forms, report and processing forms, external files, form
// sessions) are not built yet are recorded disabled with the reason "Пока не работает".
TEST(InterfaceCommands, ClassificationOfCommandTexts) {
  struct Case {
    const char16_t* text;
    int32_t kind;
    int32_t shell_command;
    const char16_t* target;
    bool enabled;
    const char16_t* reason;
  };
  const Case cases[] = {
      {u"Проводка.ОткрытьЖурнал:Основной", 0, 45017, u"", false,
       u"Журнал отсутствует в метаданных выбранной базы."},
      {u"Проводка.ОткрытьЖурнал", 0, 45017, u"", false,
       u"Журнал отсутствует в метаданных выбранной базы."},
      {u"Операция.ОткрытьЖурнал", 0, 45016, u"", false,
       u"Журнал отсутствует в метаданных выбранной базы."},
      {u"Операция.ОткрытьЖурнал:Основной", 0, 0, u"", false,
       u"Формат команды интерфейса не распознан."},
      {u"Задача.Выполнить:Сообщить(1)", 1, 0, u"Сообщить(1)", false, u"Пока не работает"},
      {u"Задача.Выполнить:", 1, 0, u"", false, u"Текст команды не задан."},
      {u"Отчет.ОткрытьВнешний:", 2, 0, u"", false, u"Пока не работает"},
      {u"Обработка.ОткрытьВнешний:C:\\x.ert", 2, 0, u"C:\\x.ert", false, u"Пока не работает"},
      {u"ПланСчетов.Открыть", 3, 0, u"ПланСчетов", false, u"Пока не работает"},
      {u"ПланСчетов.Открыть:Основной", 3, 0, u"ПланСчетов.Основной", false, u"Пока не работает"},
      {u"Справочник", 0, 0, u"", false, u"Формат команды интерфейса не распознан."},
      {u"Справочник.Товары", 0, 0, u"", false, u"Формат команды интерфейса не распознан."},
      {u"Справочник.Товары.Открыть", 0, 0, u"", false, u"Пока не работает"},
      {u"Справочник.Нет.Открыть", 0, 0, u"", false,
       u"Команда не разрешена в объект метаданных или недоступна по текущему профилю прав."},
      {u"Отчет.Нет.Открыть", 0, 0, u"", false,
       u"Не найдено поддерживаемое описание команды метаданных: Отчет.Нет.Открыть."},
      {u"Документ.Приход.Ввести", 0, 0, u"", false, u"Пока не работает"},
  };
  DemoSession session(u"", u"", u"");  // no users: every right is granted
  State& state = session.state;
  state.navigator_entries = build_metadata_navigator_entries(state);
  int32_t expected_id = 30000;
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8_text(c.text));
    const InterfaceCommandBinding* binding = bind_interface_command(state, c.text);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->id, expected_id++);
    EXPECT_EQ(binding->command_text, c.text);
    EXPECT_EQ(binding->kind, c.kind);
    EXPECT_EQ(binding->shell_command, c.shell_command);
    EXPECT_EQ(binding->target, c.target);
    EXPECT_EQ(binding->enabled, c.enabled);
    EXPECT_EQ(binding->refusal_reason, c.reason);
  }
}

TEST(InterfaceCommands, MetadataCommandsTakeTheirNavigatorEntry) {
  DemoSession session;
  State& state = session.state;
  state.navigator_entries = build_metadata_navigator_entries(state);
  const InterfaceCommandBinding* goods =
      bind_interface_command(state, u"Справочник.Товары.Открыть");
  ASSERT_NE(goods, nullptr);
  ASSERT_GE(goods->navigator_index, 0);
  const NavigatorEntry& entry = state.navigator_entries[goods->navigator_index];
  EXPECT_EQ(entry.kind, u"catalog");
  EXPECT_EQ(entry.action, u"Открыть");
  EXPECT_EQ(goods->caption, entry.caption);
  // The action decides: a catalog has nothing to enter.
  EXPECT_EQ(find_navigator_entry_for_command(state, u"Справочник.Товары.Ввести"), nullptr);
  EXPECT_NE(find_navigator_entry_for_command(state, u"Справочники.Товары.Открыть (x)"), nullptr);
}

TEST(InterfaceCommands, ATextKeepsItsIdAndTheTableStopsAtItsLimit) {
  DemoSession session;
  State& state = session.state;
  const int32_t first = bind_interface_command(state, u"Задача.Выполнить:А()")->id;
  bind_interface_command(state, u"Задача.Выполнить:Б()");
  EXPECT_EQ(bind_interface_command(state, u"Задача.Выполнить:А()")->id, first);
  EXPECT_EQ(state.interface_bindings.size(), 2u);
  for (size_t i = state.interface_bindings.size(); i < kMaxInterfaceCommands; ++i) {
    bind_interface_command(
        state, u"Задача.Выполнить:" + std::u16string(1, u'a') + utf8_to_utf16(std::to_string(i)));
  }
  EXPECT_EQ(state.interface_bindings.back().id, 44999);
  EXPECT_EQ(bind_interface_command(state, u"Задача.Выполнить:новая()"), nullptr);
  EXPECT_NE(bind_interface_command(state, u"Задача.Выполнить:А()"), nullptr);
}

TEST(InterfaceCommands, CommandTextHelpers) {
  EXPECT_EQ(canonical_kind_of_command(u"Справочники"), u"catalog");
  EXPECT_EQ(canonical_kind_of_command(u"Документ"), u"document");
  EXPECT_EQ(canonical_kind_of_command(u"Журналы"), u"journal");
  EXPECT_EQ(canonical_kind_of_command(u"Отчет"), u"report");
  EXPECT_EQ(canonical_kind_of_command(u"Обработки"), u"processing");
  EXPECT_EQ(canonical_kind_of_command(u"справочник"), u"");
  EXPECT_EQ(canonical_kind_of_command(u"Операция"), u"");
  EXPECT_EQ(action_word_of_command(u"Справочник.Товары.Открыть"), u"Открыть");
  EXPECT_EQ(action_word_of_command(u"Справочник.Товары. Открыть :x"), u"Открыть");
  EXPECT_EQ(action_word_of_command(u"Отчет.А.Открыть(1);2"), u"Открыть");
  EXPECT_EQ(action_word_of_command(u"Отчет.А.Открыть\r\n"), u"Открыть");
}

application::MetadataObject journal_object(const char16_t* kind, bool main_form) {
  application::MetadataObject object;
  object.id = kind;
  object.kind = kind;
  object.name = kind;
  if (main_form) {
    application::FormEntry form;
    form.name = u"Основной";
    object.form_designations.forms.push_back(form);
  }
  return object;
}

TEST(InterfaceCommands, AccountingJournalsNeedTheirObjectsAndRights) {
  struct Case {
    const char* name;
    bool operation_journal;
    bool posting_journal;
    bool posting_main_form;
    bool logged_in;
    const char* profile;
    bool operation_available;
    bool posting_available;
  };
  const Case cases[] = {
      {"no journals", false, false, false, false, "", false, false},
      {"both, no users", true, true, true, false, "", true, true},
      {"posting journal without its form", true, true, false, false, "", true, false},
      {"user without the rights", true, true, true, true, "Справочник:\n{\nЧтение: Да\n}\n", false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoSession session(c.logged_in ? u"Кладовщик" : u"", c.logged_in ? u"Кладовщик" : u"",
                        u"Общий");
    auto model = std::make_shared<application::ApplicationModel>(*session.state.model);
    if (c.operation_journal) {
      model->objects.push_back(journal_object(u"accounting_operation_journal", false));
    }
    if (c.posting_journal) {
      model->objects.push_back(journal_object(u"accounting_posting_journal", c.posting_main_form));
    }
    session.state.model = model;
    if (c.logged_in) {
      application::ParsedRightsProfile parsed =
          application::parse_rights_profile(test::wide_text(c.profile), u"x");
      session.state.current_rights =
          application::build_rights_definition(parsed, u"x", u"x", *model);
    }
    EXPECT_EQ(accounting_journal_available(session.state, false), c.operation_available);
    EXPECT_EQ(accounting_journal_available(session.state, true), c.posting_available);
    const InterfaceCommandBinding* posting =
        bind_interface_command(session.state, u"Проводка.ОткрытьЖурнал");
    EXPECT_EQ(posting->enabled, c.posting_available);
    if (c.logged_in) {
      EXPECT_EQ(posting->refusal_reason,
                u"Недостаточно прав для просмотра бухгалтерского журнала.");
    }
  }
}

}  // namespace
}  // namespace pelmora77
