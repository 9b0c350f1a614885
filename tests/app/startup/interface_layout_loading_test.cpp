// The user's interface chosen and read at session start: from the demo base's source tree (the
// storekeeper's interface and profile, a base without users, a user without an interface, a
// damaged interface) and from the configuration file's "UserDef" storage through a stand-in for
// the runtime library's snapshot.
#include "app/startup/interface_layout_loading.h"

#include <gtest/gtest.h>

#include <map>

#include "core/text/cp1251.h"
#include "tests/app/startup/demo_session_fixture.h"

namespace pelmora77 {
namespace {

using test::DemoSession;
using test::utf8_text;

TEST(InterfaceLayoutLoading, TheStorekeeperGetsTheDemoInterfaceAndProfile) {
  DemoSession session;
  State& state = session.state;
  std::u16string error;
  ASSERT_TRUE(load_user_interface_layout(state, &error)) << utf8_text(error);
  EXPECT_TRUE(state.user_layout.valid);
  EXPECT_EQ(state.user_layout.name, u"Общий");
  EXPECT_EQ(state.layout_source, u"src-user-layout");
  EXPECT_NE(state.layout_loaded_at, 0u);
  EXPECT_EQ(state.user_layout.layout.commands.size(), 7u);
  ASSERT_EQ(state.rights_profiles.size(), 1u);
  EXPECT_EQ(state.active_rights_profile, 0);

  // A second load finds the loaded profile instead of reading it again.
  ASSERT_TRUE(load_user_interface_layout(state, &error)) << utf8_text(error);
  EXPECT_EQ(state.rights_profiles.size(), 1u);
}

TEST(InterfaceLayoutLoading, AProjectedTreeIsNamedAsSuch) {
  DemoSession session;
  session.state.configuration_authority = 2;
  ASSERT_TRUE(load_user_interface_layout(session.state, nullptr));
  EXPECT_EQ(session.state.layout_source, u"md-projected-user-layout");
}

TEST(InterfaceLayoutLoading, ABaseWithoutUsersReadsTheDefaultInterface) {
  DemoSession session(u"", u"", u"");
  std::u16string error;
  ASSERT_TRUE(load_user_interface_layout(session.state, &error)) << utf8_text(error);
  EXPECT_EQ(session.state.user_layout.name, u"Общий");
  EXPECT_TRUE(session.state.rights_profiles.empty());
}

TEST(InterfaceLayoutLoading, SourceTreeFailures) {
  struct Case {
    const char* name;
    const char16_t* interface_name;
    const char16_t* rights;
    const char16_t* damaged_file;  // written with the text when not null
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"user without interface", u"", u"Кладовщик", nullptr, "",
       "Для пользователя не задан интерфейс Src."},
      {"missing profile", u"Общий", u"Бухгалтер", nullptr, "",
       "В Src отсутствует профиль прав «Бухгалтер»."},
      {"damaged interface", u"Общий", u"Кладовщик", u"Интерфейсы/Общий/Команды.txt",
       "Контейнер: Интерфейсы\nТип: Основной\n{\n", nullptr},
      {"unknown interface", u"Бухгалтерия", u"Кладовщик", nullptr, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoSession session(u"Кладовщик", c.rights, c.interface_name);
    if (c.damaged_file != nullptr) session.put(c.damaged_file, c.text);
    std::u16string error;
    EXPECT_FALSE(load_user_interface_layout(session.state, &error));
    EXPECT_FALSE(error.empty());
    if (c.expected != nullptr) {
      EXPECT_EQ(utf8_text(error), c.expected);
    }
    EXPECT_TRUE(session.state.layout_source.empty());
  }
}

// A snapshot of named streams; a size given apart from the bytes lists the stream with it.
class FakeSnapshot {
 public:
  void add(const std::u16string& name, std::vector<uint8_t> bytes) {
    const uint64_t size = bytes.size();
    add(name, std::move(bytes), size);
  }
  void add(const std::u16string& name, std::vector<uint8_t> bytes, uint64_t listed_size) {
    entries_.push_back({name, listed_size, static_cast<uint32_t>(entries_.size())});
    bytes_.push_back(std::move(bytes));
  }
  ConfigurationSnapshotAccess access() const {
    ConfigurationSnapshotAccess access;
    access.list_streams = [this](std::vector<ConfigurationStreamEntry>* streams) {
      *streams = entries_;
      return true;
    };
    access.read = [this](uint32_t index, uint64_t) { return std::optional(bytes_.at(index)); };
    return access;
  }

 private:
  std::vector<ConfigurationStreamEntry> entries_;
  std::vector<std::vector<uint8_t>> bytes_;
};

std::vector<uint8_t> cp1251(const std::u16string& text) {
  const std::string bytes = text::encode_cp1251_strict(text).value();
  return {bytes.begin(), bytes.end()};
}

class StreamBuilder {
 public:
  StreamBuilder& u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return *this;
  }
  StreamBuilder& text(const std::u16string& value) {
    const std::vector<uint8_t> encoded = cp1251(value);
    bytes.push_back(static_cast<uint8_t>(encoded.size()));
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    return *this;
  }
  StreamBuilder& zeros(size_t count) {
    bytes.insert(bytes.end(), count, 0);
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// A main interface with one command and an empty menu.
std::vector<uint8_t> commands_stream(bool default_interface) {
  return StreamBuilder()
      .u32(8)
      .text(u"")
      .u32(0)
      .u32(default_interface ? 1 : 0)
      .u32(1)
      .u32(1)
      .text(u"")
      .text(u"Открыть товары")
      .zeros(3)
      .text(u"Справочник.Товары.Открыть")
      .text(u"")
      .bytes;
}

void add_user_def(FakeSnapshot& snapshot, bool garbled_panels_size) {
  snapshot.add(u"UserDef/Container.Contents",
               cp1251(u"{{\"Container.Contents\",{\"WorkPlaceType\",\"Page.1\",\"Место\",\"\"}}}"));
  snapshot.add(
      u"UserDef/Page.1/Container.Contents",
      cp1251(u"{{\"Container.Contents\",{\"UsersInterfaceType\",\"UI1\",\"Склад\",\"\"}}}"));
  snapshot.add(u"UserDef/Page.1/UI1/Commands", commands_stream(true));
  snapshot.add(u"UserDef/Page.1/UI1/Page.1", StreamBuilder().u32(1).u32(0).bytes);
  std::vector<uint8_t> panels = {0xFF, 0xFF, 0xFF};
  if (garbled_panels_size) {
    snapshot.add(u"UserDef/Page.1/UI1/Page.2", panels, 40);
  } else {
    snapshot.add(u"UserDef/Page.1/UI1/Page.2", panels);
  }
}

TEST(InterfaceLayoutLoading, ConfigurationFileInterfaceWithAnUnreadableSecondPage) {
  DemoSession session(u"Кладовщик", u"", u"склад");
  session.state.configuration_authority = 2;
  session.state.source_root_accepted = false;
  session.state.pending_source_adoptions = 3;
  FakeSnapshot snapshot;
  add_user_def(snapshot, true);
  std::u16string error;
  ASSERT_TRUE(load_user_interface_layout(session.state, &error, snapshot.access()))
      << utf8_text(error);
  EXPECT_EQ(session.state.user_layout.name, u"Склад");
  EXPECT_EQ(session.state.user_interface_name, u"Склад");
  EXPECT_EQ(session.state.user_layout.path, u"UserDef/Page.1/UI1");
  EXPECT_EQ(session.state.user_layout.request_count, 3u);
  EXPECT_EQ(session.state.layout_source, u"md-userdef-layout");
  ASSERT_EQ(session.state.user_layout.layout.commands.size(), 1u);
  EXPECT_TRUE(session.state.user_layout.layout.toolbars.empty());
}

TEST(InterfaceLayoutLoading, ConfigurationFileFailures) {
  struct Case {
    const char* name;
    const char16_t* interface_name;
    int damage;  // 0 none, 1 no listing, 2 no root container, 3 work place missing, 4 bad panels
    const char* expected;
  };
  const Case cases[] = {
      {"no listing API", u"Склад", 1,
       "Не доступен API чтения разметки пользовательского интерфейса."},
      {"no root container", u"Склад", 2, "Не распознан граф UserDef/Container.Contents."},
      {"work place container missing", u"Склад", 3, "interface_container_invalid"},
      {"unknown interface", u"Бухгалтер", 0, "interface_missing"},
      {"damaged second page", u"Склад", 4,
       "Бинарная разметка интерфейса повреждена или имеет неподдерживаемую версию."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoSession session(u"Кладовщик", u"", c.interface_name);
    session.state.configuration_authority = 2;
    session.state.source_root_accepted = false;
    FakeSnapshot snapshot;
    if (c.damage == 3) {
      snapshot.add(u"UserDef/Container.Contents",
                   cp1251(u"{{\"Container.Contents\",{\"WorkPlaceType\",\"Page.1\",\"М\",\"\"}}}"));
    } else if (c.damage != 2) {
      add_user_def(snapshot, false);
    }
    ConfigurationSnapshotAccess access = snapshot.access();
    if (c.damage == 1) access.list_streams = nullptr;
    std::u16string error;
    EXPECT_FALSE(load_user_interface_layout(session.state, &error, access));
    EXPECT_EQ(utf8_text(error), c.expected);
    EXPECT_EQ(session.state.user_interface_name, c.interface_name);
  }
}

TEST(InterfaceLayoutLoading, WithoutARuntimeLibraryTheListingIsUnavailable) {
  DemoSession session(u"Кладовщик", u"", u"Склад");
  session.state.source_root_accepted = false;
  std::u16string error;
  EXPECT_FALSE(load_user_interface_layout(session.state, &error));
  EXPECT_EQ(error, u"Не доступен API чтения разметки пользовательского интерфейса.");
}

TEST(InterfaceLayoutLoading, CommandStream) {
  interface_layout::InterfaceLayout layout;
  layout.commands.resize(2);
  layout.commands[0].name = u"Справочник.Товары.Открыть";
  layout.commands[1].name = u"Отчет.Остатки.Открыть";
  InterfaceCommandStream stream = compose_interface_command_stream(layout);
  EXPECT_EQ(stream.text, u"Команда: Справочник.Товары.Открыть\nКоманда: Отчет.Остатки.Открыть\n");
  EXPECT_EQ(stream.declared_size, stream.text.size() * 2);
  std::vector<std::u16string> commands;
  std::u16string error;
  ASSERT_TRUE(apply_interface_command_stream(stream, u"Src/x", &commands, &error));
  EXPECT_EQ(commands,
            (std::vector<std::u16string>{u"Справочник.Товары.Открыть", u"Отчет.Остатки.Открыть"}));
  stream.declared_size += 2;
  EXPECT_FALSE(apply_interface_command_stream(stream, u"Src/x", nullptr, &error));
  EXPECT_EQ(error, u"interface-command-stream-truncated");
  stream.declared_size -= 4;
  EXPECT_FALSE(apply_interface_command_stream(stream, u"Src/x", nullptr, &error));
  EXPECT_EQ(error, u"interface-command-stream-size-mismatch");
}

}  // namespace
}  // namespace pelmora77
