#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "metadata/compound/compound_document.h"
#include "metadata/materializer/interfaces/interface_export.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/metadata/materializer/userdef_stream_builder.h"
#include "tests/support/compound_file_writer.h"

namespace pelmora77::configuration_materializer {
namespace {

using test::crlf_lines;
using test::UserDefStream;
using test_probe::materializer_failure_of;
using Bytes = std::vector<uint8_t>;

struct UiEntry {
  std::u16string type;
  std::u16string container;
  std::u16string name;
};

// A configuration file holding interfaces; parsed and indexed like the real one.
class InterfaceConfiguration {
 public:
  void contents(const std::vector<UiEntry>& entries) {
    std::u16string text = u"{{\"Container.Contents\"";
    for (const auto& e : entries) {
      text += u",{\"" + e.type + u"\",\"" + e.container + u"\",\"" + e.name + u"\",\"\"}";
    }
    text += u"}}";
    writer_.add_stream(u"UserDef/Page.1/Container.Contents", *text::encode_cp1251_strict(text));
  }
  void main_interface(const std::u16string& container, const Bytes& commands,
                      const Bytes& menu = UserDefStream().i32(1).u32(0),
                      const Bytes& panels = UserDefStream().i32(-3).u32(0).u32(0).u32(0)) {
    writer_.add_stream(u"UserDef/Page.1/" + container + u"/Commands", commands);
    writer_.add_stream(u"UserDef/Page.1/" + container + u"/Page.1", menu);
    writer_.add_stream(u"UserDef/Page.1/" + container + u"/Page.2", panels);
  }
  void subordinate(const std::u16string& container, const std::u16string& parent,
                   const Bytes& masks = UserDefStream().u32(0)) {
    writer_.add_stream(u"UserDef/Page.1/" + container + u"/Commands",
                       UserDefStream().u32(8).text(parent).u32(0).u32(0).text(u"").raw(masks));
  }
  const StreamIndex& index() {
    parsed_ = compound_document::parse(writer_.write().bytes);
    EXPECT_TRUE(parsed_.ok) << parsed_.code;
    index_ = build_stream_index(parsed_.document);
    return index_;
  }

 private:
  test::CompoundFileWriter writer_;
  compound_document::ParseResult parsed_;
  StreamIndex index_;
};

Bytes one_command(const std::u16string& command, const std::u16string& parameter = u"") {
  return UserDefStream()
      .u32(8)
      .text(u"")
      .u32(0)
      .u32(0)
      .u32(1)
      .u32(0x1A)
      .text(u"")
      .text(u"")
      .u8(0)
      .u16(0)
      .text(command)
      .text(parameter);
}

Bytes cp1251(const std::u16string& text) {
  const std::string bytes = *text::encode_cp1251_strict(text);
  return Bytes(bytes.begin(), bytes.end());
}

TEST(InterfaceExport, MainAndSubordinateInterfacesArePlannedInNestedFolders) {
  InterfaceConfiguration md;
  md.contents({{u"UsersInterfaceType", u"UI1", u"Бухгалтер"},
               {u"SubUsersInterfaceType", u"UI2", u"Кассир-1"}});
  const Bytes bitmap = test::small_bitmap_file(16, 15);
  md.main_interface(u"UI1", one_command(u"Справочник.Товары.Открыть"),
                    UserDefStream().i32(1).u32(1).i32(0x1A).text(u"Товары"),
                    UserDefStream().i32(-3).u32(0).u32(0).u32(1).u32(0x1A).raw(bitmap));
  md.subordinate(u"UI2", u"Бухгалтер",
                 UserDefStream().u32(1).text(u"Справочник.Товары.Открыть").text(u""));
  CandidateSet candidates;
  application::ApplicationModel model;
  InterfacePlanList plans;
  const auto names = export_user_interfaces(md.index(), candidates, true, &model, true, &plans);

  EXPECT_EQ(names, (std::vector<std::u16string>{u"Бухгалтер", u"Кассир-1"}));
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_TRUE(plans[0].second.accepted);
  EXPECT_TRUE(plans[1].second.accepted);

  const struct {
    std::u16string relpath;
    std::u16string kind;
    std::u16string source;
    std::u16string transformation;
    Bytes bytes;
  } expected[] = {
      {u"Интерфейсы\\Бухгалтер\\Команды.txt", u"interface-commands", u"UserDef/Page.1/UI1/Commands",
       u"ui-commands-v1",
       cp1251(
           crlf_lines({u"Контейнер: UI1", u"Тип: Основной", u"ИмяИнтерфейса: Бухгалтер", u"{",
                       u"\t0000001a:", u"\t{", u"\t\tКоманда: Справочник.Товары.Открыть", u"\t}"}) +
           u"}")},
      {u"Интерфейсы\\Бухгалтер\\Меню.txt", u"interface-menu", u"UserDef/Page.1/UI1/Page.1",
       u"ui-menu-v1",
       cp1251(crlf_lines(
           {u"ГлавноеМеню:", u"{", u"\tЭлемент: Товары", u"\t\tСправочник.Товары.Открыть", u"}"}))},
      {u"Интерфейсы\\Бухгалтер\\Панели.txt", u"interface-panels", u"UserDef/Page.1/UI1/Page.2",
       u"ui-panels-v1",
       cp1251(crlf_lines({u"Кнопки:", u"{", u"}", u"ТекстовыеКнопки:", u"{", u"}",
                          u"КнопкиСПиктограммами:", u"{", u"\tСправочник.Товары.Открыть", u"}"}))},
      {u"Интерфейсы\\Бухгалтер\\Панели.bmp", u"interface-bitmap", u"UserDef/Page.1/UI1/Page.2",
       u"page2-bitmap-tail-v1", bitmap},
      {u"Интерфейсы\\Бухгалтер\\Кассир_1\\Команды.txt", u"interface-commands",
       u"UserDef/Page.1/UI2/Commands", u"ui-commands-v1",
       cp1251(crlf_lines({u"Контейнер: UI2", u"Тип: Подчинённый", u"ИмяИнтерфейса: Кассир-1",
                          u"Родитель: Бухгалтер", u"{", u"\tСправочник.Товары.Открыть: "}) +
              u"}")},
  };
  ASSERT_EQ(candidates.files.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const PlannedFile& file = candidates.files[i];
    EXPECT_EQ(file.relpath, expected[i].relpath) << i;
    EXPECT_EQ(file.kind, expected[i].kind) << i;
    EXPECT_EQ(file.source_stream, expected[i].source) << i;
    EXPECT_EQ(file.transformation, expected[i].transformation) << i;
    EXPECT_EQ(file.bytes, expected[i].bytes) << i;
  }

  ASSERT_EQ(model.interfaces.size(), 2u);
  EXPECT_EQ(model.interfaces[0].name, u"Бухгалтер");
  EXPECT_EQ(model.interfaces[0].caption, u"Бухгалтер");
  EXPECT_EQ(model.interfaces[0].location.resource, u"1Zu7.MD:UserDef/Page.1/UI1/Commands");
  // The command reader recognised the command of the main interface.
  EXPECT_FALSE(model.interfaces[0].groups.empty());
  for (const auto& diagnostic : model.diagnostics) {
    EXPECT_NE(diagnostic.code, u"md-interface-command-unclassified");
  }
}

TEST(InterfaceExport, UnrecognisedCommandsLeaveADiagnosticNotAFailure) {
  InterfaceConfiguration md;
  md.contents({{u"UsersInterfaceType", u"UI1", u"Склад"}});
  md.main_interface(u"UI1", one_command(u"НечтоНепонятное"));
  CandidateSet candidates;
  application::ApplicationModel model;
  export_user_interfaces(md.index(), candidates, false, &model, false, nullptr);
  ASSERT_EQ(model.interfaces.size(), 1u);
  EXPECT_TRUE(model.interfaces[0].groups.empty());
  ASSERT_EQ(model.diagnostics.size(), 1u);
  EXPECT_EQ(model.diagnostics[0].code, u"md-interface-command-unclassified");
  EXPECT_EQ(model.diagnostics[0].location.resource, u"1Zu7.MD:UserDef/Page.1/UI1/Commands");
  EXPECT_TRUE(candidates.files.empty());
}

TEST(InterfaceExport, BrokenGraphsAndLayoutsFailBeforeAnyFileIsPlanned) {
  struct Case {
    const char* what;
    std::function<void(InterfaceConfiguration&)> build;
    bool validate;
    std::u16string code;
    std::u16string message;
  };
  const auto main_a = [](InterfaceConfiguration& md) {
    md.main_interface(u"A", one_command(u"X"));
  };
  const std::vector<Case> cases = {
      {"two interfaces of one name",
       [&](InterfaceConfiguration& md) {
         md.contents(
             {{u"UsersInterfaceType", u"A", u"Один"}, {u"UsersInterfaceType", u"B", u"Один"}});
         main_a(md);
         md.main_interface(u"B", one_command(u"X"));
       },
       true, u"interface_identity_conflict", u"Duplicate or empty interface identity."},
      {"subordinate of itself",
       [&](InterfaceConfiguration& md) {
         md.contents(
             {{u"UsersInterfaceType", u"A", u"Один"}, {u"SubUsersInterfaceType", u"B", u"Два"}});
         main_a(md);
         md.subordinate(u"B", u"Два");
       },
       true, u"interface_parent_missing", u"Два: parent interface is missing."},
      {"subordinates naming each other",
       [&](InterfaceConfiguration& md) {
         md.contents({{u"UsersInterfaceType", u"A", u"Один"},
                      {u"SubUsersInterfaceType", u"B", u"Два"},
                      {u"SubUsersInterfaceType", u"C", u"Три"}});
         main_a(md);
         md.subordinate(u"B", u"Три");
         md.subordinate(u"C", u"Два");
       },
       true, u"interface_orphan", u"Interface graph contains an orphaned child."},
      {"malformed menu without validation",
       [&](InterfaceConfiguration& md) {
         md.contents({{u"UsersInterfaceType", u"A", u"Один"}});
         md.main_interface(u"A", one_command(u"X"), UserDefStream().i32(1).u32(0).i32(0));
       },
       false, u"interface_menu_tail", u"Один: unsupported menu tail."},
      {"mask of a command the parent lacks",
       [&](InterfaceConfiguration& md) {
         md.contents(
             {{u"UsersInterfaceType", u"A", u"Один"}, {u"SubUsersInterfaceType", u"B", u"Два"}});
         main_a(md);
         md.subordinate(u"B", u"Один", UserDefStream().u32(1).text(u"Y").text(u""));
       },
       true, u"interface_plan_rejected",
       u"Два: Маска подчинённого интерфейса ссылается на неизвестную команду."},
      {"names sharing one folder",
       [&](InterfaceConfiguration& md) {
         md.contents({{u"UsersInterfaceType", u"A", u"Прайс-лист"},
                      {u"UsersInterfaceType", u"B", u"Прайс лист"}});
         main_a(md);
         md.main_interface(u"B", one_command(u"X"));
       },
       false, u"canonical_name_collision", u"Интерфейсы\\Прайс_лист\\Команды.txt"},
      {"no contents list", [](InterfaceConfiguration&) {}, true, u"stream_missing",
       u"Required CFB stream is absent: UserDef/Page.1/Container.Contents"},
  };
  for (const auto& c : cases) {
    InterfaceConfiguration md;
    c.build(md);
    const auto& index = md.index();
    CandidateSet candidates;
    const auto failure = materializer_failure_of(
        [&] { export_user_interfaces(index, candidates, c.validate, nullptr, true, nullptr); });
    EXPECT_EQ(failure, std::make_pair(c.code, c.message)) << c.what;
    if (c.code != u"canonical_name_collision") {
      EXPECT_TRUE(candidates.files.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
