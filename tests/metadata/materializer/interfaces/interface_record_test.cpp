#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/materializer/interfaces/interface_record.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/metadata/materializer/userdef_stream_builder.h"

namespace pelmora77::configuration_materializer {
namespace {

using test::crlf_lines;
using test::UserDefStream;
using test_probe::materializer_failure_of;
using Bytes = std::vector<uint8_t>;

// A document of loose streams and its index; the document must outlive the index.
struct InterfaceStreams {
  compound_document::Document document;
  StreamIndex index;

  void add(const std::u16string& path, Bytes data) {
    compound_document::Entry entry;
    entry.type = compound_document::kStreamEntry;
    entry.path = u"/" + path;
    entry.size = data.size();
    entry.data = std::move(data);
    document.entries.push_back(std::move(entry));
  }
  const StreamIndex& build() {
    index = build_stream_index(document);
    return index;
  }
};

struct CommandSpec {
  uint32_t id = 0;
  std::u16string command{};
  std::u16string parameter{};
  std::u16string param1{};
  std::u16string hint{};
  uint8_t modifiers = 0;
  uint16_t key = 0;
};

Bytes main_commands_stream(const std::vector<CommandSpec>& commands,
                           const std::u16string& description = u"", uint32_t flag1 = 0,
                           uint32_t flag2 = 0) {
  UserDefStream stream;
  stream.u32(8).text(description).u32(flag1).u32(flag2).u32(static_cast<uint32_t>(commands.size()));
  for (const auto& c : commands) {
    stream.u32(c.id)
        .text(c.param1)
        .text(c.hint)
        .u8(c.modifiers)
        .u16(c.key)
        .text(c.command)
        .text(c.parameter);
  }
  return stream;
}

Bytes empty_menu_stream() { return UserDefStream().i32(1).u32(0); }
Bytes empty_panels_stream() { return UserDefStream().i32(-3).u32(0).u32(0).u32(0); }

ContainerEntry main_entry(const std::u16string& name = u"Бухгалтер") {
  return {u"UsersInterfaceType", u"UI1", name, u""};
}

InterfaceRecord decode_main(const Bytes& commands, Bytes menu = empty_menu_stream(),
                            Bytes panels = empty_panels_stream()) {
  InterfaceStreams streams;
  streams.add(u"UserDef/Page.1/UI1/Commands", commands);
  streams.add(u"UserDef/Page.1/UI1/Page.1", std::move(menu));
  streams.add(u"UserDef/Page.1/UI1/Page.2", std::move(panels));
  return decode_interface_record(streams.build(), main_entry());
}

TEST(InterfaceRecord, EmptyMainInterfaceRendersHeaderAndBraces) {
  const InterfaceRecord record = decode_main(main_commands_stream({}));
  EXPECT_FALSE(record.subordinate);
  EXPECT_EQ(render_interface_commands(record),
            u"Контейнер: UI1\r\nТип: Основной\r\nИмяИнтерфейса: Бухгалтер\r\n{\r\n}");
  EXPECT_EQ(record.menu_bytes, empty_menu_stream());
}

TEST(InterfaceRecord, CommandsTextWritesEveryFieldOfACommand) {
  const InterfaceRecord record = decode_main(main_commands_stream(
      {{0x1A, u"ОткрытьФорму", u"a\r\nb\nc", u"Справочник.Товары", u"Открыть товары", 0x0B, 0x74},
       {0xC351, u"Отчет", u"", u"", u"", 0x03, 0}},
      u"Главный", 1, 1));
  EXPECT_EQ(
      render_interface_commands(record),
      crlf_lines(
          {u"Контейнер: UI1", u"Тип: Основной", u"ИмяИнтерфейса: Бухгалтер", u"Описание: Главный",
           u"ОтключитьМенюОперация: Да", u"ИспользоватьПриОтключеннойАвторизации: Да", u"{",
           u"\t0000001a:", u"\t{", u"\t\tПарам1: Справочник.Товары", u"\t\tHint: Открыть товары",
           u"\t\tHotKey: 0b:0074", u"\t\tКоманда: ОткрытьФорму", u"\t\tПараметр: a~~b~~c", u"\t}",
           // Modifiers without a key write no hot-key line.
           u"\t0000c351:", u"\t{", u"\t\tКоманда: Отчет", u"\t}"}) +
          u"}");
}

TEST(InterfaceRecord, SubordinateInterfaceRendersParentAndMasks) {
  InterfaceStreams streams;
  streams.add(u"UserDef/Page.1/UI2/Commands", UserDefStream()
                                                  .u32(8)
                                                  .text(u"Бухгалтер")
                                                  .u32(0)
                                                  .u32(0)
                                                  .text(u"Кассир")
                                                  .u32(2)
                                                  .text(u"Отчет")
                                                  .text(u"a\nb")
                                                  .text(u"Отчет")
                                                  .text(u"")
                                                  .bytes());
  const auto record =
      decode_interface_record(streams.build(), {u"SubUsersInterfaceType", u"UI2", u"Касса", u""});
  EXPECT_TRUE(record.subordinate);
  EXPECT_EQ(record.parent, u"Бухгалтер");
  EXPECT_EQ(render_interface_commands(record),
            crlf_lines({u"Контейнер: UI2", u"Тип: Подчинённый", u"ИмяИнтерфейса: Касса",
                        u"Родитель: Бухгалтер", u"Описание: Кассир", u"{", u"\tОтчет: a~~b",
                        u"\tОтчет: "}) +
                u"}");
}

TEST(InterfaceRecord, DamagedContainersGiveTheirCodes) {
  const Bytes good = main_commands_stream({{1, u"A"}});
  Bytes cut = good;
  cut.pop_back();
  Bytes tail = good;
  tail.push_back(0);
  Bytes too_many = good;
  too_many[4 + 1 + 4 + 4] = 2;  // the count after version, description and flags
  struct Case {
    const char* what;
    Bytes commands;
    std::u16string type;
    std::u16string code;
    std::u16string message;
  };
  const std::u16string main_type = u"UsersInterfaceType";
  const std::vector<Case> cases = {
      {"unknown record type", good, u"FormType", u"interface_type_unsupported",
       u"Unsupported UserDef interface record type: FormType"},
      {"version other than 8", UserDefStream().u32(7).bytes(), main_type,
       u"interface_commands_schema", u"Бухгалтер: unsupported Commands type."},
      {"count past the stream", too_many, main_type, u"interface_commands_schema",
       u"Бухгалтер: command count exceeds the stream."},
      {"empty command", main_commands_stream({{1, u""}}), main_type, u"interface_commands_schema",
       u"Бухгалтер: empty command name."},
      {"repeated id", main_commands_stream({{1, u"A"}, {1, u"B"}}), main_type,
       u"interface_command_duplicate", u"UserDef/Page.1/UI1"},
      {"repeated command and parameter", main_commands_stream({{1, u"A", u"p"}, {2, u"A", u"p"}}),
       main_type, u"interface_command_duplicate", u"UserDef/Page.1/UI1"},
      {"byte after the last command", tail, main_type, u"interface_commands_tail",
       u"Бухгалтер: unsupported Commands tail."},
      {"stream cut short", cut, main_type, u"archive_truncated",
       u"UserDef/Page.1/UI1/Commands: binary stream is truncated."},
  };
  for (const auto& c : cases) {
    InterfaceStreams streams;
    streams.add(u"UserDef/Page.1/UI1/Commands", c.commands);
    streams.add(u"UserDef/Page.1/UI1/Page.1", empty_menu_stream());
    streams.add(u"UserDef/Page.1/UI1/Page.2", empty_panels_stream());
    const auto& index = streams.build();
    const auto failure = materializer_failure_of([&] {
      decode_interface_record(index, {c.type, u"UI1", u"Бухгалтер", u""});
    });
    EXPECT_EQ(failure.first, c.code) << c.what;
    EXPECT_EQ(failure.second, c.message) << c.what;
  }
  // Two commands of one name with different parameters are two commands.
  EXPECT_EQ(decode_main(main_commands_stream({{1, u"A", u"p"}, {2, u"A", u"q"}})).commands.size(),
            2u);
}

TEST(InterfaceRecord, SubordinateMasksAndLayoutsAreChecked) {
  const auto subordinate = [](const Bytes& masks, bool with_menu) {
    InterfaceStreams streams;
    UserDefStream commands;
    commands.u32(8).text(u"Бухгалтер").u32(0).u32(0).text(u"").raw(masks);
    streams.add(u"UserDef/Page.1/UI2/Commands", commands);
    if (with_menu) streams.add(u"UserDef/Page.1/UI2/Page.2", empty_panels_stream());
    const auto& index = streams.build();
    return materializer_failure_of([&] {
      decode_interface_record(index, {u"SubUsersInterfaceType", u"UI2", u"Касса", u""});
    });
  };
  const Bytes one_mask = UserDefStream().u32(1).text(u"A").text(u"x");
  EXPECT_EQ(subordinate(one_mask, false).first, u"no failure");
  EXPECT_EQ(subordinate(UserDefStream().u32(1).text(u"").text(u"x"), false).first,
            u"interface_mask_duplicate");
  EXPECT_EQ(subordinate(UserDefStream().u32(2).text(u"A").text(u"x").text(u"A").text(u"x"), false),
            std::make_pair(std::u16string(u"interface_mask_duplicate"),
                           std::u16string(u"UserDef/Page.1/UI2")));
  EXPECT_EQ(
      subordinate(UserDefStream().u32(2).text(u"A").text(u"x").text(u"A").text(u"y"), false).first,
      u"no failure");
  EXPECT_EQ(subordinate(one_mask, true), std::make_pair(std::u16string(u"child_layout_forbidden"),
                                                        std::u16string(u"UserDef/Page.1/UI2")));

  // A main interface needs both layout streams.
  InterfaceStreams streams;
  streams.add(u"UserDef/Page.1/UI1/Commands", main_commands_stream({}));
  streams.add(u"UserDef/Page.1/UI1/Page.1", empty_menu_stream());
  const auto& index = streams.build();
  EXPECT_EQ(materializer_failure_of([&] { decode_interface_record(index, main_entry()); }).first,
            u"stream_missing");
}

TEST(InterfaceRecord, MenuTextFollowsTheTreeOfElements) {
  const Bytes menu = UserDefStream()
                         .i32(1)
                         .u32(2)
                         .i32(-1)
                         .text(u"Файл")
                         .u32(3)
                         .i32(0x1A)
                         .text(u"Товары")
                         .i32(0)
                         .i32(0xC351)
                         .text(u"Неизвестно")
                         .i32(-1)
                         .text(u"Сервис")
                         .u32(1)
                         .i32(-1)
                         .text(u"Вложенное")
                         .u32(1)
                         .i32(1)  // a main menu inside a submenu starts again at the margin
                         .u32(1)
                         .i32(0)
                         .bytes();
  const auto record = decode_main(main_commands_stream({{0x1A, u"Открыть", u"Товары"}}), menu);
  EXPECT_EQ(render_interface_menu(record), crlf_lines({u"ГлавноеМеню:",
                                                       u"{",
                                                       u"\tСубменю: Файл",
                                                       u"\t{",
                                                       u"\t\tЭлемент: Товары",
                                                       u"\t\t\tОткрыть:Товары",
                                                       u"\t\tРазделитель: >----------<",
                                                       u"\t\tЭлемент: Неизвестно",
                                                       u"\t\t\tc351",
                                                       u"\t}",
                                                       u"\tСубменю: Сервис",
                                                       u"\t{",
                                                       u"\t\tСубменю: Вложенное",
                                                       u"\t\t{",
                                                       u"ГлавноеМеню:",
                                                       u"{",
                                                       u"\tРазделитель: >----------<",
                                                       u"}",
                                                       u"\t\t}",
                                                       u"\t}",
                                                       u"}"}));
}

TEST(InterfaceRecord, DamagedMenusGiveTheirCodes) {
  struct Case {
    const char* what;
    Bytes menu;
    std::u16string code;
  };
  const std::vector<Case> cases = {
      {"second top element", UserDefStream().i32(1).u32(0).i32(0), u"interface_menu_tail"},
      {"children past the stream", UserDefStream().i32(1).u32(3).i32(0).i32(0),
       u"interface_menu_count"},
      {"caption with CR LF", UserDefStream().i32(-1).text(u"a\r\nb").u32(0),
       u"interface_multiline_value_unsupported"},
      {"cut inside a caption", UserDefStream().i32(5).u8(4).u8('a'), u"archive_truncated"},
      {"empty stream", Bytes{}, u"archive_truncated"},
  };
  for (const auto& c : cases) {
    const auto record = decode_main(main_commands_stream({}), c.menu);
    EXPECT_EQ(materializer_failure_of([&] { render_interface_menu(record); }).first, c.code)
        << c.what;
  }
}

Bytes panels_stream(uint32_t placement, const std::vector<uint32_t>& pictures,
                    const Bytes& bitmap) {
  UserDefStream stream;
  stream.i32(-3).u32(1).text(u"Основная").u32(3).u32(placement).u32(1).u32(0);
  stream.u32(0x1A).u32(0).u32(0x77);
  stream.u32(1).text(u"Товары").u32(0x1A);
  stream.u32(static_cast<uint32_t>(pictures.size()));
  for (const uint32_t id : pictures) stream.u32(id);
  return stream.raw(bitmap);
}

TEST(InterfaceRecord, PanelsTextListsToolbarsButtonsAndKeepsTheBitmap) {
  const Bytes bitmap = test::small_bitmap_file(32, 16);
  const auto record = decode_main(main_commands_stream({{0x1A, u"Открыть"}}), empty_menu_stream(),
                                  panels_stream(0xE81D, {0x1A, 0x77}, bitmap));
  const PanelsRendering panels = render_interface_panels(record);
  EXPECT_EQ(panels.text, crlf_lines({u"Панель: Основная",
                                     u"{",
                                     u"\tРасположение: Слева",
                                     u"\tВидимость: Да",
                                     u"\tСНовойСтроки: Нет",
                                     u"\tКнопок: 3",
                                     u"}",
                                     u"Кнопки:",
                                     u"{",
                                     u"\tОткрыть",
                                     u"\t>----------<",
                                     u"\t77",
                                     u"}",
                                     u"ТекстовыеКнопки:",
                                     u"{",
                                     u"\tОткрыть",
                                     u"\t\tТовары",
                                     u"}",
                                     u"КнопкиСПиктограммами:",
                                     u"{",
                                     u"\tОткрыть",
                                     u"\t77",
                                     u"}"}));
  EXPECT_EQ(panels.bitmap, bitmap);
}

TEST(InterfaceRecord, DamagedPanelsGiveTheirCodes) {
  const Bytes bitmap = test::small_bitmap_file(32, 16);
  Bytes short_tail(13, 0);
  short_tail[0] = 'B';
  short_tail[1] = 'M';
  struct Case {
    const char* what;
    Bytes panels;
    std::u16string code;
    std::u16string message;
  };
  const std::vector<Case> cases = {
      {"no bitmap and no picture buttons", panels_stream(0xE81B, {}, {}), u"no failure", u""},
      {"wrong type", UserDefStream().i32(-2), u"interface_panels_schema",
       u"Бухгалтер: unsupported Page.2 type."},
      {"panels past the stream", UserDefStream().i32(-3).u32(1).u32(0), u"interface_panels_schema",
       u"Бухгалтер: panel count exceeds the stream."},
      {"buttons past the stream",
       UserDefStream().i32(-3).u32(1).text(u"").u32(5).u32(0xE81B).u32(1).u32(1).u32(0).u32(0),
       u"interface_panels_schema", u"Бухгалтер: button count exceeds the stream."},
      {"text buttons past the stream", UserDefStream().i32(-3).u32(0).u32(2).u32(0),
       u"interface_panels_schema", u"Invalid text-button count."},
      {"picture buttons past the stream", UserDefStream().i32(-3).u32(0).u32(0).u32(1),
       u"interface_panels_schema", u"Invalid picture-button count."},
      {"unknown placement", panels_stream(0xE81F, {}, {}), u"interface_panel_placement",
       u"Unsupported toolbar placement."},
      {"picture buttons without bitmap", panels_stream(0xE81B, {1, 2, 3}, {}),
       u"interface_bitmap_missing", u"Бухгалтер"},
      {"thirteen bytes after the buttons", panels_stream(0xE81B, {}, short_tail),
       u"interface_bitmap_schema", u"Page.2 bitmap tail has an unsupported signature."},
      {"bitmap narrower than its slots", panels_stream(0xE81B, {1, 2, 3}, bitmap),
       u"interface_bitmap_schema", u"Бухгалтер"},
      {"bytes after the bitmap", panels_stream(0xE81B, {1}, UserDefStream().raw(bitmap).u8(0)),
       u"interface_bitmap_schema", u"Бухгалтер"},
  };
  for (const auto& c : cases) {
    const auto record = decode_main(main_commands_stream({}), empty_menu_stream(), c.panels);
    EXPECT_EQ(materializer_failure_of([&] { render_interface_panels(record); }),
              std::make_pair(c.code, c.message))
        << c.what;
  }
}

// A lone CR or LF would end the line in the tree, whose reader refuses a bare one: it becomes a
// space; a parameter's line breaks become "~~" (read back as LF), so no bare CR stays either.
TEST(InterfaceRecord, LineValuesRefuseOnlyTheCrLfPair) {
  EXPECT_EQ(require_line_value(u"a\rb\nc"), u"a b c");
  EXPECT_EQ(escape_line_feeds(u"a\r\nb\nc\rd"), u"a~~b~~c d");
  EXPECT_EQ(
      materializer_failure_of([] { require_line_value(u"a\r\nb"); }),
      std::make_pair(
          std::u16string(u"interface_multiline_value_unsupported"),
          std::u16string(u"A line-oriented interface value contains an unsupported newline.")));
  const auto record = decode_main(main_commands_stream({{1, u"A", u"", u"", u"x\r\ny"}}));
  EXPECT_EQ(materializer_failure_of([&] { render_interface_commands(record); }).first,
            u"interface_multiline_value_unsupported");
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
