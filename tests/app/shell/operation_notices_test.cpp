// Operation notices: shown once per pair, again for a new reason, kept when the delivery fails,
// only marked under an api-driven start; and the "Пока не работают" list of notices and
// interface commands without a runtime implementation.
#include "app/shell/operation_notices.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

struct Panel {
  std::vector<std::string> shown;
  bool accepting = true;
  NoticeDelivery delivery() {
    return [this](const std::u16string& text) {
      if (!accepting) return false;
      shown.push_back(utf8_text(text));
      return true;
    };
  }
};

TEST(OperationNotices, EachPairIsShownOnceAndAFailedDeliveryIsOfferedAgain) {
  DemoSession session;
  State& state = session.state;
  Panel panel;
  EXPECT_TRUE(record_operation_notice(state, "Товары", "Пока не работает"));
  EXPECT_FALSE(record_operation_notice(state, "Товары", "Пока не работает"));
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 1u);
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 0u);  // a second WM_APP+0x378
  ASSERT_EQ(panel.shown.size(), 1u);
  EXPECT_EQ(panel.shown[0],
            "Операция недоступна: Товары; Пока не работает\n"
            "Остальные доступные действия можно выполнять.");

  // Another reason for the same operation is a new message.
  EXPECT_TRUE(record_operation_notice(state, "Товары", "Нет прав"));
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 1u);
  EXPECT_EQ(panel.shown.back(),
            "Операция недоступна: Товары; Нет прав\nОстальные доступные действия можно выполнять.");

  // Without a message log the notice waits for the next request.
  record_operation_notice(state, "Открыть", "Пока не работает");
  panel.accepting = false;
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 0u);
  EXPECT_EQ(show_operation_notices(state, nullptr), 0u);
  panel.accepting = true;
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 1u);
  EXPECT_EQ(panel.shown.size(), 3u);
}

TEST(OperationNotices, AnApiDrivenStartShowsNothingButListsEverything) {
  DemoSession session;
  State& state = session.state;
  state.api_driven_start = true;
  Panel panel;
  record_operation_notice(state, "Константы", "Пока не работает");
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 0u);
  EXPECT_TRUE(panel.shown.empty());
  state.api_driven_start = false;
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 0u);  // marked shown already
  const std::vector<std::string> lines = not_yet_working_lines(state);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Операция: Константы");
  EXPECT_EQ(lines[1], "Причина: Пока не работает");
  EXPECT_EQ(lines[2], "");
}

TEST(OperationNotices, NoticesMayBeRecordedFromWorkerThreads) {
  DemoSession session;
  State& state = session.state;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&state, i] {
      for (int n = 0; n < 50; ++n)
        record_operation_notice(state, "Операция " + std::to_string(i * 50 + n), "Причина");
    });
  }
  for (std::thread& worker : workers) worker.join();
  Panel panel;
  EXPECT_EQ(show_operation_notices(state, panel.delivery()), 200u);
  clear_operation_notices(state);
  EXPECT_EQ(not_yet_working_lines(state),
            std::vector<std::string>{"В текущем интерфейсе нет записей о недоступных командах."});
}

TEST(OperationNotices, TheListNamesUnsupportedCommandsByTheirMenuCaption) {
  DemoSession session;
  State& state = session.state;
  state.user_layout.layout.menu = {
      {u"", u"Справочник.Товары.Открыть", 0, false, false, true},
      {u"Товары…", u"Справочник.Товары.Открыть", 0, false, false, true},
  };
  InterfaceCommandBinding goods;
  goods.command_text = u"Справочник.Товары.Открыть";
  goods.caption = u"Товары";
  goods.refusal_reason = u"Пока не работает";
  InterfaceCommandBinding report = goods;
  report.command_text = u"Отчет.Остатки.Открыть";
  report.caption = u"Остатки";
  InterfaceCommandBinding working = goods;
  working.command_text = u"Документ.Приход.Ввести";
  working.enabled = true;
  state.interface_bindings = {goods, working, report};
  record_operation_notice(state, "Открыть", "Пока не работает");
  EXPECT_EQ(not_yet_working_lines(state),
            (std::vector<std::string>{"Операция: Открыть", "Причина: Пока не работает", "",
                                      // The first menu item with a caption names the command.
                                      "Название: Товары…", "Причина: Пока не работает",
                                      "Команда: Справочник.Товары.Открыть", "",
                                      // No menu item carries the report: the command's own caption.
                                      "Название: Остатки", "Причина: Пока не работает",
                                      "Команда: Отчет.Остатки.Открыть", ""}));
}

}  // namespace
}  // namespace pelmora77
