// The binary interface streams read into layouts, their codes for damaged streams, and the
// binary interface header.
#include "metadata/interfaces/interface_streams.h"

#include "core/failure.h"

#include "tests/metadata/interfaces/interface_stream_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace pelmora77::interface_layout {
namespace {

using stream_fixture::Bytes;
using stream_fixture::command;
using stream_fixture::commands_head;
using stream_fixture::toolbar_bitmap;

constexpr uint32_t kSubmenu = 0xFFFFFFFFu;
constexpr uint32_t kToolbarVersion = 0xFFFFFFFDu;
const std::u16string kDamaged =
    u"Бинарная разметка интерфейса повреждена или имеет неподдерживаемую версию.";

struct StreamMenuRow {
  std::u16string caption, command;
  uint32_t parent;
  bool submenu, separator, visible;
  bool operator==(const StreamMenuRow&) const = default;
};

std::vector<StreamMenuRow> stream_rows_of(const InterfaceLayout& layout) {
  std::vector<StreamMenuRow> rows;
  for (const MenuEntry& e : layout.menu) {
    rows.push_back({e.caption, e.command, e.parent, e.submenu, e.separator, e.visible});
  }
  return rows;
}

struct StreamButtonRow {
  std::u16string command;
  bool separator, has_icon, visible;
  bool operator==(const StreamButtonRow&) const = default;
};

std::vector<StreamButtonRow> stream_buttons_of(const Toolbar& toolbar) {
  std::vector<StreamButtonRow> rows;
  for (const ToolbarButton& b : toolbar.buttons) {
    rows.push_back({b.command, b.separator, b.has_icon, b.visible});
  }
  return rows;
}

const StreamMenuRow kRoot{u"", u"", kNoMenuParent, true, false, true};

InterfaceSource binary_source(std::vector<uint8_t> commands, std::vector<uint8_t> menu,
                              std::vector<uint8_t> panels = {}, bool has_panels = false) {
  InterfaceSource source;
  source.name = u"Общий";
  source.commands_location = u"Общий/Commands";
  source.menu_location = u"Общий/Page.1";
  source.panels_location = u"Общий/Page.2";
  source.binary = true;
  source.commands_stream = std::move(commands);
  source.menu_stream = std::move(menu);
  source.panels_stream = std::move(panels);
  source.has_commands = true;
  source.has_menu = true;
  source.has_panels = has_panels;
  return source;
}

// Three commands (two share a name), a menu with a filled and an empty submenu, a separator and
// an entry whose command the stream lacks; two toolbars sharing one command, with two icons.
std::vector<uint8_t> rich_commands() {
  Bytes bytes = commands_head(u"", 1, 0);
  bytes.u32(3);
  command(bytes, 0x10, u"Приход", u"", u"Новый приход");
  command(bytes, 0x11, u"Отчет", u"Год");
  command(bytes, 0xAB, u"Отчет", u"Месяц");
  return bytes.data;
}

std::vector<uint8_t> rich_menu() {
  Bytes bytes;
  bytes.u32(1).u32(4);
  bytes.u32(kSubmenu).str(u"Документы").u32(2);
  bytes.u32(0x10).str(u"Приход");
  bytes.u32(kSubmenu).str(u"Отчеты").u32(2);
  bytes.u32(0x11).str(u"За год");
  bytes.u32(0).raw({});
  bytes.u32(kSubmenu).str(u"Пусто").u32(0);
  bytes.u32(0xAB).str(u"За месяц");
  bytes.u32(0x99).str(u"Нет такой");
  return bytes.data;
}

std::vector<uint8_t> rich_panels(bool with_bitmap = true) {
  Bytes bytes;
  bytes.u32(kToolbarVersion).u32(2);
  bytes.str(u"Основная").u32(3).u32(0).u32(1).u32(0);
  bytes.str(u"Отчеты").u32(3).u32(0).u32(0).u32(1);
  bytes.u32(0x10).u32(0).u32(0x11);
  bytes.u32(0xAB).u32(0x10).u32(0x77);
  bytes.u32(1).str(u"Текст").u32(0x10);
  bytes.u32(2).u32(0xAB).u32(0x10);
  if (with_bitmap) bytes.append(toolbar_bitmap(2));
  return bytes.data;
}

InterfaceSource rich_source() {
  return binary_source(rich_commands(), rich_menu(), rich_panels(), true);
}

std::string stream_code_of(const std::function<void()>& read) {
  try {
    read();
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), failure.code());
    return failure.code();
  }
  return "accepted";
}

TEST(InterfaceStreams, SmallestValidSet) {
  Bytes commands = commands_head();
  commands.u32(0);
  Bytes menu;
  menu.u32(1).u32(0);
  const InterfaceLayout bare = read_interface_layout(binary_source(commands.data, menu.data));
  EXPECT_EQ(bare.error, u"");
  EXPECT_EQ(bare.name, u"Общий");
  EXPECT_EQ(bare.commands_location, u"Общий/Commands");
  EXPECT_EQ(bare.panels_location, u"Общий/Page.2");
  EXPECT_TRUE(bare.commands.empty());
  EXPECT_EQ(stream_rows_of(bare), std::vector<StreamMenuRow>{kRoot});
  EXPECT_TRUE(bare.has_menu);
  EXPECT_FALSE(bare.has_bitmap);

  // Toolbars with no icon end right after the icon list and have no bitmap.
  Bytes panels;
  panels.u32(kToolbarVersion).u32(1).str(u"П").u32(1).u32(0).u32(1).u32(0).u32(0).u32(0).u32(0);
  const InterfaceLayout with_panels =
      read_interface_layout(binary_source(commands.data, menu.data, panels.data, true));
  EXPECT_EQ(with_panels.error, u"");
  ASSERT_EQ(with_panels.toolbars.size(), 1u);
  EXPECT_EQ(stream_buttons_of(with_panels.toolbars[0]),
            (std::vector<StreamButtonRow>{{u"", true, false, true}}));
  EXPECT_FALSE(with_panels.has_bitmap);
}

TEST(InterfaceStreams, SeveralCommandsSubmenusAndTwoPanels) {
  const InterfaceLayout layout = read_interface_layout(rich_source());
  ASSERT_EQ(layout.error, u"");
  EXPECT_TRUE(layout.disable_operations_menu);
  EXPECT_FALSE(layout.use_when_authorization_disabled);

  ASSERT_EQ(layout.commands.size(), 3u);
  EXPECT_EQ(layout.commands[0].id, u"10");
  EXPECT_EQ(layout.commands[0].name, u"Приход");
  EXPECT_EQ(layout.commands[0].hint, u"Новый приход");
  EXPECT_EQ(layout.commands[0].param1, u"п1");
  EXPECT_EQ(layout.commands[2].id, u"ab");
  EXPECT_EQ(command_key(layout.commands[1]), u"Отчет:Год");
  EXPECT_EQ(command_key(layout.commands[2]), u"Отчет:Месяц");

  const std::vector<StreamMenuRow> menu = {
      kRoot,
      {u"Документы", u"", 0, true, false, true},
      {u"Приход", u"Приход", 1, false, false, true},
      {u"Отчеты", u"", 1, true, false, true},
      {u"За год", u"Отчет:Год", 3, false, false, true},
      {u"", u"", 3, false, true, true},
      {u"Пусто", u"", 0, true, false, true},
      {u"За месяц", u"Отчет:Месяц", 0, false, false, true},
      {u"Нет такой", u"99", 0, false, false, false},
  };
  EXPECT_EQ(stream_rows_of(layout), menu);
  EXPECT_TRUE(layout.has_menu);

  ASSERT_EQ(layout.toolbars.size(), 2u);
  EXPECT_EQ(layout.toolbars[0].name, u"Основная");
  EXPECT_TRUE(layout.toolbars[0].visible);
  EXPECT_FALSE(layout.toolbars[0].new_row);
  EXPECT_FALSE(layout.toolbars[1].visible);
  EXPECT_TRUE(layout.toolbars[1].new_row);
  EXPECT_EQ(stream_buttons_of(layout.toolbars[0]),
            (std::vector<StreamButtonRow>{{u"Приход", false, true, true},
                                          {u"", true, false, true},
                                          {u"Отчет:Год", false, false, true}}));
  EXPECT_EQ(stream_buttons_of(layout.toolbars[1]),
            (std::vector<StreamButtonRow>{{u"Отчет:Месяц", false, true, true},
                                          {u"Приход", false, true, true},
                                          {u"77", false, false, false}}));
  EXPECT_EQ(layout.icon_commands, (std::vector<std::u16string>{u"Отчет:Месяц", u"Приход"}));
  // An icon belongs to the toolbar where its command first occurs.
  EXPECT_EQ(layout.toolbars[0].icon_commands, std::vector<std::u16string>{u"Приход"});
  EXPECT_EQ(layout.toolbars[1].icon_commands, std::vector<std::u16string>{u"Отчет:Месяц"});
  EXPECT_TRUE(layout.has_bitmap);

  const std::vector<std::u16string> unavailable = {u"99", u"77"};
  ASSERT_EQ(layout.diagnostics.size(), unavailable.size());
  for (size_t i = 0; i < unavailable.size(); ++i) {
    EXPECT_EQ(layout.diagnostics[i].code, u"command-unavailable");
    EXPECT_EQ(layout.diagnostics[i].message, unavailable[i]);
  }
}

TEST(InterfaceStreams, IncompleteOrDamagedSourcesGiveOneMessage) {
  InterfaceSource no_menu = rich_source();
  no_menu.has_menu = false;
  EXPECT_EQ(read_interface_layout(no_menu).error,
            u"Бинарная разметка интерфейса неполная: отсутствуют Commands или объявленное меню.");

  InterfaceSource damaged = rich_source();
  damaged.menu_stream.push_back(0);
  const InterfaceLayout failed = read_interface_layout(damaged);
  EXPECT_EQ(failed.error, kDamaged);
  EXPECT_EQ(failed.name, u"Общий");
  EXPECT_EQ(failed.commands_location, u"Общий/Commands");
  EXPECT_EQ(failed.panels_location, u"");
  EXPECT_TRUE(failed.commands.empty());
  EXPECT_TRUE(failed.menu.empty());
  EXPECT_FALSE(failed.has_menu);

  // A toolbar bitmap one pixel too narrow for its two icons.
  InterfaceSource narrow = rich_source();
  narrow.panels_stream[rich_panels(false).size() + 18] = 31;
  EXPECT_EQ(read_interface_layout(narrow).error, kDamaged);
}

// Every proper prefix of every stream of the rich set is refused with a code of its own reader,
// and so is every stream with one byte too many; nothing is read past the end.
TEST(InterfaceStreams, TruncatedAndOverLongStreamsAreRefused) {
  const InterfaceSource rich = rich_source();
  const std::vector<uint8_t> no_bitmap = rich_panels(false);
  struct Stream {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(const std::vector<uint8_t>&)> read;
    const char* over_long_code;
  };
  const CommandIdMap ids;
  const std::vector<Stream> streams = {
      {"commands", rich.commands_stream,
       [](const std::vector<uint8_t>& bytes) {
         InterfaceLayout layout;
         ArchiveReader reader(bytes);
         read_commands_stream(reader, layout);
       },
       "unsupported Commands tail"},
      {"menu", rich.menu_stream,
       [&](const std::vector<uint8_t>& bytes) {
         InterfaceLayout layout;
         read_menu_stream(bytes, layout, ids);
       },
       "unsupported menu tail"},
      {"panels without bitmap", rich_panels(false),
       [&](const std::vector<uint8_t>& bytes) {
         InterfaceLayout layout;
         read_panels_stream(bytes, layout, ids);
       },
       "interface_bitmap_missing"},
  };
  const std::vector<std::string> known = {"truncated archive stream",
                                          "unsupported Commands header",
                                          "invalid command count",
                                          "unsupported menu version",
                                          "invalid menu count",
                                          "invalid submenu item count",
                                          "unsupported toolbar version",
                                          "invalid toolbar count",
                                          "invalid total toolbar button count",
                                          "invalid toolbar text count",
                                          "invalid toolbar icon count",
                                          "interface_bitmap_missing"};
  for (const Stream& stream : streams) {
    EXPECT_EQ(stream_code_of([&] { stream.read(stream.bytes); }),
              stream.bytes == no_bitmap ? "interface_bitmap_missing" : "accepted")
        << stream.name;
    for (size_t size = 0; size < stream.bytes.size(); ++size) {
      const std::vector<uint8_t> prefix(stream.bytes.begin(), stream.bytes.begin() + size);
      const std::string code = stream_code_of([&] { stream.read(prefix); });
      EXPECT_NE(std::find(known.begin(), known.end(), code), known.end())
          << stream.name << " cut at " << size << ": " << code;
    }
  }
  // One byte too many after a complete stream.
  for (const Stream& stream : {streams[0], streams[1]}) {
    std::vector<uint8_t> over_long = stream.bytes;
    over_long.push_back(0);
    EXPECT_EQ(stream_code_of([&] { stream.read(over_long); }), stream.over_long_code)
        << stream.name;
  }

  // The whole layout reports its one message for every cut of every stream.
  for (int which = 0; which < 3; ++which) {
    InterfaceSource source = rich;
    std::vector<uint8_t>& bytes = which == 0   ? source.commands_stream
                                  : which == 1 ? source.menu_stream
                                               : source.panels_stream;
    const size_t full = bytes.size();
    for (size_t size = 0; size < full; size += 7) {
      bytes.resize(size);
      EXPECT_EQ(read_interface_layout(source).error, kDamaged) << which << " cut at " << size;
      bytes = which == 0   ? rich.commands_stream
              : which == 1 ? rich.menu_stream
                           : rich.panels_stream;
    }
  }
}

TEST(InterfaceStreams, StreamCodesTable) {
  auto commands = [](const Bytes& bytes) {
    return stream_code_of([&] {
      InterfaceLayout layout;
      ArchiveReader reader(bytes.data);
      read_commands_stream(reader, layout);
    });
  };
  auto menu = [](const Bytes& bytes) {
    return stream_code_of([&] {
      InterfaceLayout layout;
      read_menu_stream(bytes.data, layout, {});
    });
  };
  auto panels = [](const Bytes& bytes) {
    return stream_code_of([&] {
      InterfaceLayout layout;
      read_panels_stream(bytes.data, layout, {});
    });
  };
  auto with_commands = [](std::initializer_list<std::function<void(Bytes&)>> records) {
    Bytes bytes = commands_head();
    bytes.u32(static_cast<uint32_t>(records.size()));
    for (const auto& record : records) record(bytes);
    return bytes;
  };
  auto one = [](uint32_t id, std::u16string name, std::u16string parameter = {}) {
    return [=](Bytes& bytes) { command(bytes, id, name, parameter); };
  };
  // A toolbar stream head with one toolbar of the given button ids.
  auto toolbar = [](std::initializer_list<uint32_t> buttons) {
    Bytes bytes;
    bytes.u32(kToolbarVersion).u32(1).str(u"П").u32(static_cast<uint32_t>(buttons.size()));
    bytes.u32(0).u32(1).u32(0);
    for (uint32_t id : buttons) bytes.u32(id);
    return bytes;
  };

  struct Case {
    const char* what;
    std::string code;
    std::string expected;
  };
  Bytes long_string = commands_head();
  long_string.u32(1).u32(5).raw({20}).raw({'a', 'b', 'c', 'd', 'e', 'f', 'g'});
  Bytes bad_byte = commands_head();
  bad_byte.u32(0);
  bad_byte.data[4] = 1;
  bad_byte.data.insert(bad_byte.data.begin() + 5, 0x98);
  Bytes header_seven;
  header_seven.u32(7).str(u"").u32(0).u32(0).u32(0);
  Bytes huge_count = commands_head();
  huge_count.u32(0xFFFFFFFFu);
  Bytes count_over_bytes = commands_head();
  count_over_bytes.u32(2);
  command(count_over_bytes, 1, u"А");

  Bytes menu_count;
  menu_count.u32(1).u32(2).u32(0);
  Bytes submenu_count;
  submenu_count.u32(1).u32(1).u32(kSubmenu).str(u"С").u32(1);
  Bytes caption_cut;
  caption_cut.u32(1).u32(1).u32(5).raw({4, 'a'});
  Bytes deep_cut;
  deep_cut.u32(1).u32(1).u32(kSubmenu).str(u"С").u32(1).u32(kSubmenu).raw({9, 'x', 'y', 'z', 'w'});

  Bytes toolbars_over;
  toolbars_over.u32(kToolbarVersion)
      .u32(1)
      .raw({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  Bytes button_sum;
  button_sum.u32(kToolbarVersion).u32(2);
  button_sum.str(u"").u32(0x80000000u).u32(0).u32(0).u32(0);
  button_sum.str(u"").u32(0x80000000u).u32(0).u32(0).u32(0);
  button_sum.u32(0).u32(0);
  Bytes text_count = toolbar({});
  text_count.u32(1).raw({0, 0, 0});
  Bytes icon_count = toolbar({});
  icon_count.u32(0).u32(1).raw({0, 0, 0});
  Bytes icon_no_bitmap = toolbar({5});
  icon_no_bitmap.u32(0).u32(1).u32(5);
  Bytes short_tail = toolbar({});
  short_tail.u32(0).u32(0).raw({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Bytes foreign_tail = toolbar({});
  foreign_tail.u32(0).u32(0).raw({'P', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Bytes bitmap_tail = toolbar({5});
  bitmap_tail.u32(0).u32(1).u32(5).append(toolbar_bitmap(1));
  // One icon, and an image 15 pixels wide.
  Bytes narrow_bitmap = toolbar({5});
  narrow_bitmap.u32(0).u32(1).u32(5).append(toolbar_bitmap(1));
  narrow_bitmap.data[narrow_bitmap.data.size() - toolbar_bitmap(1).size() + 18] = 15;
  Bytes toolbar_version;
  toolbar_version.u32(0xFFFFFFFEu).u32(0).u32(0).u32(0);

  const std::vector<Case> cases = {
      {"commands header", commands(header_seven), "unsupported Commands header"},
      {"empty commands stream", commands(Bytes{}), "truncated archive stream"},
      {"string longer than the stream", commands(long_string), "truncated archive stream"},
      {"undefined code page byte", commands(bad_byte), "interface_cp1251_invalid"},
      {"command count of 2^32-1", commands(huge_count), "invalid command count"},
      {"command count over the bytes", commands(count_over_bytes), "invalid command count"},
      {"repeated id", commands(with_commands({one(1, u"А"), one(1, u"Б")})),
       "invalid or duplicate command id"},
      {"repeated name and parameter",
       commands(with_commands({one(1, u"А", u"x"), one(2, u"А", u"x")})),
       "invalid or duplicate command id"},
      {"empty name", commands(with_commands({one(1, u"")})), "invalid or duplicate command id"},
      {"same name, other parameter", commands(with_commands({one(1, u"А"), one(2, u"А", u"x")})),
       "accepted"},
      {"menu version", menu(Bytes{}.u32(2).u32(0)), "unsupported menu version"},
      {"menu count", menu(menu_count), "invalid menu count"},
      {"submenu count", menu(submenu_count), "invalid submenu item count"},
      {"caption cut", menu(caption_cut), "truncated archive stream"},
      {"nested caption cut", menu(deep_cut), "truncated archive stream"},
      {"menu tail", menu(Bytes{}.u32(1).u32(0).raw({1})), "unsupported menu tail"},
      {"empty submenu", menu(Bytes{}.u32(1).u32(1).u32(kSubmenu).str(u"С").u32(0)), "accepted"},
      {"toolbar version", panels(toolbar_version), "unsupported toolbar version"},
      {"toolbar count", panels(toolbars_over), "invalid toolbar count"},
      {"button count sum over 32 bits", panels(button_sum), "invalid total toolbar button count"},
      {"button count over the bytes",
       panels(Bytes{}.u32(kToolbarVersion).u32(1).str(u"").u32(9).u32(0).u32(0).u32(0).u32(0)),
       "invalid total toolbar button count"},
      {"text count", panels(text_count), "invalid toolbar text count"},
      {"icon count", panels(icon_count), "invalid toolbar icon count"},
      {"icons without bitmap", panels(icon_no_bitmap), "interface_bitmap_missing"},
      {"tail too short for a bitmap", panels(short_tail), "unsupported toolbar tail"},
      {"tail that is no bitmap", panels(foreign_tail), "unsupported toolbar tail"},
      {"bitmap tail", panels(bitmap_tail), "accepted"},
      {"bitmap too narrow for its icons", panels(narrow_bitmap), "bitmap_atlas_slots_invalid"},
      {"bytes after the bitmap", panels(Bytes(bitmap_tail).raw({0})), "bitmap_span_invalid"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
}

TEST(InterfaceStreams, DeepMenuNestingCostsNoCallStack) {
  constexpr uint32_t kDepth = 200000;
  Bytes bytes;
  bytes.u32(1).u32(1);
  for (uint32_t i = 0; i < kDepth; ++i) bytes.u32(kSubmenu).raw({0}).u32(1);
  bytes.u32(0);
  InterfaceLayout layout;
  read_menu_stream(bytes.data, layout, {});
  ASSERT_EQ(layout.menu.size(), kDepth + 2);
  EXPECT_EQ(layout.menu.back().parent, kDepth);
  EXPECT_TRUE(layout.menu.back().separator);
}

InterfaceSource subordinate_source(std::vector<uint8_t> commands) {
  InterfaceSource source;
  source.name = u"Кассир";
  source.binary = true;
  source.subordinate = true;
  source.commands_stream = std::move(commands);
  source.has_commands = true;
  return source;
}

TEST(InterfaceStreams, BinaryHeaders) {
  InterfaceSource main = rich_source();
  const InterfaceHeader main_header = read_interface_header(main);
  EXPECT_EQ(main_header.name, u"Общий");
  EXPECT_FALSE(main_header.subordinate);
  EXPECT_EQ(main_header.parent, u"");
  EXPECT_TRUE(main_header.disable_operations_menu);
  EXPECT_TRUE(main_header.masks.empty());

  Bytes sub = commands_head(u"Общий", 0, 1);
  sub.str(u"резерв").u32(2).str(u"Отчет").str(u"Год").str(u"Приход").str(u"");
  const InterfaceHeader header = read_interface_header(subordinate_source(sub.data));
  EXPECT_TRUE(header.subordinate);
  EXPECT_EQ(header.name, u"Кассир");
  EXPECT_EQ(header.parent, u"Общий");
  EXPECT_TRUE(header.use_when_authorization_disabled);
  ASSERT_EQ(header.masks.size(), 2u);
  EXPECT_EQ(header.masks[0].command, u"Отчет");
  EXPECT_EQ(header.masks[0].parameter, u"Год");
  EXPECT_EQ(header.masks[1].command, u"Приход");

  auto code = [](const Bytes& bytes) {
    return stream_code_of([&] { read_interface_header(subordinate_source(bytes.data)); });
  };
  Bytes no_parent = commands_head();
  no_parent.str(u"").u32(0);
  Bytes masks_over = commands_head(u"Общий");
  masks_over.str(u"").u32(3).str(u"А").str(u"");
  Bytes repeated = commands_head(u"Общий");
  repeated.str(u"").u32(2).str(u"А").str(u"").str(u"А").str(u"");
  Bytes empty_mask = commands_head(u"Общий");
  empty_mask.str(u"").u32(1).str(u"").str(u"x");
  Bytes tail = commands_head(u"Общий");
  tail.str(u"").u32(0).raw({0});
  Bytes schema;
  schema.u32(9).str(u"").u32(0).u32(0);
  EXPECT_EQ(code(schema), "interface_commands_schema");
  EXPECT_EQ(code(no_parent), "interface_child_schema");
  EXPECT_EQ(code(masks_over), "interface_child_schema");
  EXPECT_EQ(code(repeated), "interface_mask_duplicate");
  EXPECT_EQ(code(empty_mask), "interface_mask_duplicate");
  EXPECT_EQ(code(tail), "interface_commands_tail");
  EXPECT_EQ(code(commands_head(u"Общий")), "truncated archive stream");
}

}  // namespace
}  // namespace pelmora77::interface_layout
