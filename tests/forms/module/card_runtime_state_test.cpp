// What a card's module runtime keeps beside its names: call statistics in a diagnostic run, the
// busy-command state, the document position it inherits, the engine the posting executor setting
// chooses for form events, its timing scopes, the typed values of a pending line, and the card
// support routines (changed periodic attributes, window handles, focus snapshots, list columns).
#include <gtest/gtest.h>

#include "core/profiling/phase_scope.h"
#include "core/profiling/runtime_thread_state.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "forms/module/card_document_rows.h"
#include "forms/module/card_module_events.h"
#include "forms/module/card_module_runtime.h"
#include "forms/module/card_support.h"
#include "runtime/module/thread_markers.h"
#include "tests/forms/module/card_test_fixture.h"

namespace pelmora77::forms {
namespace {

using module::RuntimeRequest;
using module::RuntimeValue;

struct CardRuntimeState : ::testing::Test {
  testing::DemoModel demo;
};

// A phase observer installed for the test: a diagnostic run.
struct DiagnosticRun : profiling::RuntimePhaseObserver {
  DiagnosticRun() { profiling::thread_runtime_state().phase_observer = this; }
  ~DiagnosticRun() override { profiling::thread_runtime_state().phase_observer = nullptr; }
  uint64_t begin_phase(const char*) override { return 1; }
  void end_phase(uint64_t) override {}
};

RuntimeRequest read(std::string name) {
  RuntimeRequest request;
  request.name = std::move(name);
  return request;
}

TEST_F(CardRuntimeState, CallStatisticsAreKeptOnlyInADiagnosticRunOutsideFastRuntime) {
  struct Case {
    bool diagnostic_run;
    bool application;
    bool fast_runtime;
    bool kept;
  };
  const Case cases[] = {{true, false, false, true},
                        {true, true, false, true},
                        {true, true, true, false},
                        {false, false, false, false}};
  for (const Case& c : cases) {
    std::optional<DiagnosticRun> run;
    if (c.diagnostic_run) run.emplace();
    auto card = demo.card("document", u"Приход", "");
    if (c.application) {
      card->application = std::make_shared<CardApplicationServices>();
      card->application->fast_runtime = c.fast_runtime;
    }
    construct_card_module_runtime(*card);
    CardModuleRuntime& runtime = *card->runtime;
    module::RuntimeResponse response;
    runtime.call(response, read("Склад"));
    runtime.call(response, read("Склад"));
    runtime.call(response, read("НетТакогоИмени"));
    EXPECT_EQ(runtime.diagnostics_enabled(), c.kept);
    if (!c.kept) {
      EXPECT_EQ(runtime.call_count, 0u);
      EXPECT_TRUE(runtime.member_stats.empty());
      continue;
    }
    EXPECT_EQ(runtime.call_count, 3u);
    EXPECT_EQ(runtime.member_stats.at("Склад").calls, 2u);
    EXPECT_EQ(runtime.member_stats.at("НетТакогоИмени").calls, 1u);
    EXPECT_EQ(runtime.last_member, "НетТакогоИмени");
    EXPECT_TRUE(runtime.call_samples.empty()) << "no call left in progress";
  }
}

TEST_F(CardRuntimeState, TheOutermostBusyEndGivesTheStatusLineAndCursorBack) {
  struct Case {
    int32_t depth;
    const char16_t* shown;
    bool feedback;
    const char16_t* after;
    bool cursor_restored;
  };
  const Case cases[] = {{1, u"Выполняется...", true, u"Готово", true},
                        {2, u"Выполняется...", true, u"Выполняется...", false},
                        {1, u"Другое", true, u"Другое", true},
                        {1, u"Выполняется...", false, u"Выполняется...", false}};
  for (const Case& c : cases) {
    auto card = demo.card("document", u"Приход", "");
    void* restored = nullptr;
    card->busy_feedback = c.feedback;
    card->restore_cursor_over_frame = [&restored](void* cursor) { restored = cursor; };
    construct_card_module_runtime(*card);
    CardModuleRuntime& runtime = *card->runtime;
    int cursor = 0;
    runtime.busy_depth = c.depth;
    runtime.saved_cursor = &cursor;
    runtime.cursor_replaced = true;
    runtime.saved_status_text = u"Готово";
    runtime.busy_text = u"Выполняется...";
    card->status_line = c.shown;
    runtime.end_busy_command();
    EXPECT_EQ(runtime.busy_depth, c.depth - 1);
    EXPECT_EQ(card->status_line, c.after);
    EXPECT_EQ(restored == &cursor, c.cursor_restored);
    EXPECT_EQ(runtime.cursor_replaced, c.depth != 1);
  }
}

TEST_F(CardRuntimeState, ACardInheritsTheDocumentPositionOfTheContextThatOpenedIt) {
  // The opener: a document card with a position and a date.
  auto opener = demo.card("document", u"Приход", "Перем А;", false);
  opener->document_position = "20240305000000000     7   ";
  opener->header_fields.push_back(
      {field::LogicalFieldRef::standard_field(8), RuntimeValue::from_text("05.03.2024")});
  construct_card_module_runtime(*opener);
  ASSERT_EQ(opener->runtime->document_position(), opener->document_position);

  auto inherited = demo.card("document", u"Приход", "");
  inherited->owner_context = opener->runtime;
  construct_card_module_runtime(*inherited);
  EXPECT_EQ(inherited->document_position, opener->document_position);
  EXPECT_EQ(inherited->runtime->document_position(), opener->document_position);

  // An owner without a position of its own: the date of the opener card it drives.
  auto catalog = demo.card("catalog", u"Товары", "Перем А;", false);
  construct_card_module_runtime(*catalog);
  auto by_date = demo.card("document", u"Приход", "");
  by_date->owner_context = catalog->runtime;
  construct_card_module_runtime(*by_date);
  EXPECT_FALSE(by_date->document_position) << "the catalog's context holds no document";
  auto subordinate = demo.card("document", u"Приход", "");
  opener->document_position.reset();
  opener->runtime->set_document_position(std::nullopt);
  subordinate->owner_context = opener->runtime;
  subordinate->opener_card = opener.get();
  construct_card_module_runtime(*subordinate);
  EXPECT_EQ(subordinate->document_position, std::optional<std::string>("05.03.2024"));
  // An owner that is no module context gives nothing.
  auto orphan = demo.card("document", u"Приход", "");
  orphan->owner_context = std::make_shared<module::GlobalContext>();
  construct_card_module_runtime(*orphan);
  EXPECT_FALSE(orphan->document_position);
}

constexpr const char* kOpenModule =
    "Процедура ПриОткрытии()\n"
    "  Склад = \"Основной\";\n"
    "КонецПроцедуры\n";

TEST_F(CardRuntimeState, ThePostingExecutorSettingChoosesTheEngineAndStagesAreTimed) {
  struct Case {
    bool switch_on;
    int32_t named_mode;
    int32_t mode_in_event;
  };
  const Case cases[] = {{true, module::executor_mode::source, module::executor_mode::source},
                        {false, module::executor_mode::source, module::executor_mode::automatic},
                        {true, module::executor_mode::compact, module::executor_mode::automatic}};
  for (const Case& c : cases) {
    auto card = demo.card("document", u"Приход", kOpenModule, false);
    auto services = std::make_shared<CardApplicationServices>();
    services->posting_executor_switch = c.switch_on;
    services->posting_executor_mode = [&c] { return c.named_mode; };
    std::vector<std::string> labels;
    int32_t mode_in_event = -1;
    services->open_timing_scope = [&](std::string_view label) -> std::shared_ptr<void> {
      labels.emplace_back(label);
      if (label == "card-module-event") mode_in_event = module::module_executor_mode();
      return nullptr;
    };
    card->application = services;
    module::ThreadMarkerScope<int32_t> automatic(module::module_executor_mode(),
                                                 module::executor_mode::automatic);
    run_card_logical_open(*card);
    EXPECT_TRUE(card->open_succeeded);
    EXPECT_EQ(mode_in_event, c.mode_in_event);
    EXPECT_EQ(module::module_executor_mode(), module::executor_mode::automatic) << "restored";
    const std::vector<std::string> expected = {
        "card-logical-open-timing", "card-runtime-construction", "card-runtime-build",
        "card-context-create",      "card-module-initializer",   "card-event-snapshot",
        "card-module-event"};
    EXPECT_EQ(labels, expected);
  }
}

TEST_F(CardRuntimeState, ADiagnosticScopeObservesTheEventOnlyWhenTheThreadHasNoObserver) {
  int polls = 0;
  {
    UiRuntimeDiagnosticScope scope([&polls] { ++polls; });
    EXPECT_TRUE(scope.installed());
    ASSERT_EQ(profiling::thread_runtime_state().progress_observer, &scope);
    profiling::thread_runtime_state().progress_observer->on_stage("query");
    profiling::thread_runtime_state().progress_observer->on_heartbeat();
    UiRuntimeDiagnosticScope inner([&polls] { polls += 100; });
    EXPECT_FALSE(inner.installed());
  }
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(profiling::thread_runtime_state().progress_observer, nullptr);
}

TEST_F(CardRuntimeState, APendingLineStartsWithTheEmptyValuesOfItsColumnTypes) {
  application::MetadataObject& receipt = demo.model->objects[0];
  auto date_column = testing::attribute(u"П.Срок", u"Срок", u"D", true);
  auto goods_column = testing::attribute(u"П.Номенклатура", u"Номенклатура", u"", true);
  goods_column.reference_kind = u"catalog";
  goods_column.reference_target = u"Товары";
  receipt.attributes.push_back(date_column);
  receipt.attributes.push_back(goods_column);
  demo.universe->rebind_model(demo.model.get());
  auto card = demo.card("document", u"Приход", "");
  card->column_types[u"П.Товар"] = u"Справочник.Товары";  // the form shows it as a reference
  construct_card_module_runtime(*card);
  CardLine* line = ensure_pending_document_line(*card->runtime);
  ASSERT_NE(line, nullptr);
  struct Case {
    const char16_t* column;
    int32_t kind;
  };
  const Case cases[] = {{u"П.Количество", value::kind::number},
                        {u"П.Срок", value::kind::date},
                        {u"П.Номенклатура", value::kind::catalog_reference},
                        {u"П.Товар", value::kind::catalog_reference}};
  for (const Case& c : cases) {
    const CardField* cell = nullptr;
    for (const CardField& field : line->fields) {
      if (field.field == field::LogicalFieldRef::attribute_field(c.column)) cell = &field;
    }
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value.value_kind(), c.kind) << static_cast<int>(c.column[2]);
  }
}

TEST_F(CardRuntimeState, ChangedPeriodicAttributesNameTheChangedOnes) {
  auto card = demo.card("catalog", u"Товары", "");
  const field::LogicalFieldRef price = field::LogicalFieldRef::attribute_field(u"Т.Цена");
  const field::LogicalFieldRef rate = field::LogicalFieldRef::attribute_field(u"Т.Ставка");
  card->header_fields = {{price, RuntimeValue::from_integer(12)},
                         {rate, RuntimeValue::from_integer(5)}};
  card->saved_periodic_values = {{u"Цена", {price, RuntimeValue::from_integer(10)}},
                                 {u"Ставка", {rate, RuntimeValue::from_integer(5)}}};
  construct_card_module_runtime(*card);
  struct Case {
    int32_t saving_state;
    std::optional<std::u16string> explicit_list;
    std::u16string changed;
  };
  const Case cases[] = {{0, std::nullopt, u""},
                        {2, std::nullopt, u"Цена"},
                        {2, std::u16string(u"Ставка,Цена"), u"Ставка,Цена"}};
  for (const Case& c : cases) {
    card->periodic_saving_state = c.saving_state;
    card->changed_periodic_list = c.explicit_list;
    EXPECT_EQ(changed_periodic_attributes(*card->runtime), c.changed);
  }
  card->header_fields[1].value = RuntimeValue::from_integer(6);
  card->changed_periodic_list.reset();
  EXPECT_EQ(changed_periodic_attributes(*card->runtime), u"Ставка,Цена") << "in name order";
}

TEST_F(CardRuntimeState, WindowHandlesFocusSnapshotsAndListColumns) {
  auto card = demo.card("document", u"Приход", "");
  int told = 0;
  card->notify_shell_of_card = [&told](ApplicationCardContext&) { ++told; };
  card->window_handle_count = 2;
  release_card_window_handle(*card);
  card->window_destroyed = true;
  EXPECT_EQ(told, 0);
  release_card_window_handle(*card);
  EXPECT_EQ(told, 1) << "the last handle of a destroyed window";

  CardApplicationServices application;
  uint64_t generation = 4;
  int window = 0;
  void* foreground = &window;
  bool closing = false;
  application.window_registry_count = [] { return uint64_t{3}; };
  application.window_registry_generation = [&generation] { return generation; };
  application.foreground_window = [&foreground] { return foreground; };
  application.closing = [&closing] { return closing; };
  const FocusSnapshot snapshot = capture_focus_snapshot(&application);
  EXPECT_TRUE(is_focus_snapshot_current(&application, snapshot));
  foreground = nullptr;  // the user switched to another window
  EXPECT_FALSE(is_focus_snapshot_current(&application, snapshot));
  foreground = &window;
  ++generation;
  EXPECT_FALSE(is_focus_snapshot_current(&application, snapshot));
  --generation;
  closing = true;
  EXPECT_FALSE(is_focus_snapshot_current(&application, snapshot));
  EXPECT_FALSE(is_focus_snapshot_current(nullptr, snapshot));

  const std::map<std::string, bool> hidden = {{"Товар.Код", false}, {"Цена", false}};
  const auto set_visibility = [&hidden](std::string_view key) -> std::optional<bool> {
    const auto found = hidden.find(std::string(key));
    if (found == hidden.end()) return std::nullopt;
    return found->second;
  };
  struct Case {
    ListColumnVisibility column;
    bool visible;
  };
  const Case cases[] = {{{"Код", "Товар.Код", true}, false},
                        {{"Цена", "Строка.Цена", true}, false},
                        {{"Сумма", "Сумма", true}, true},
                        {{"Сумма", "Сумма", false}, false}};
  for (const Case& c : cases)
    EXPECT_EQ(list_column_visibility(set_visibility, c.column), c.visible) << c.column.data_path;
}

}  // namespace
}  // namespace pelmora77::forms
