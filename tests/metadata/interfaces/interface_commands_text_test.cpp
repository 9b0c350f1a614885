// The strict header reader and the lenient commands reader of an interface's commands file.
#include "metadata/interfaces/interface_commands_text.h"

#include "core/failure.h"

#include "tests/metadata/interfaces/interface_text_fixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace pelmora77::interface_layout {
namespace {

using text_fixture::crlf_text;

const std::vector<std::u16string> kMainHead = {u"Контейнер: Интерфейсы", u"Тип: Основной",
                                               u"ИмяИнтерфейса: Общий"};
const std::vector<std::u16string> kSubHead = {u"Контейнер: Интерфейсы", u"Тип: Подчинённый",
                                              u"ИмяИнтерфейса: Кассир", u"Родитель: Общий"};

std::vector<std::u16string> operator+(std::vector<std::u16string> left,
                                      const std::vector<std::u16string>& right) {
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

const std::vector<std::u16string> kTwoRecords = {u"{",
                                                 u"0000000A:",
                                                 u"{",
                                                 u"Команда: Отчет",
                                                 u"Параметр: a~~b",
                                                 u"Hint: Подсказка",
                                                 u"Парам1: п",
                                                 u"HotKey: Ctrl+R",
                                                 u"Видимость: Нет",
                                                 u"}",
                                                 u"0000000b:",
                                                 u"{",
                                                 u"Команда: Отчет",
                                                 u"}",
                                                 u"}"};

std::string code_of(const std::u16string& text) {
  try {
    read_interface_header_text(text);
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()), failure.code());
    return failure.code();
  }
  return "accepted";
}

TEST(InterfaceCommandsText, HeaderOfMainInterface) {
  const InterfaceHeader header = read_interface_header_text(
      crlf_text(kMainHead +
                std::vector<std::u16string>{u"Описание: что угодно", u"ОтключитьМенюОперация: Да"} +
                kTwoRecords));
  EXPECT_EQ(header.name, u"Общий");
  EXPECT_TRUE(header.parent.empty());
  EXPECT_FALSE(header.subordinate);
  EXPECT_TRUE(header.disable_operations_menu);
  EXPECT_FALSE(header.use_when_authorization_disabled);  // absent reads as false
  EXPECT_TRUE(header.masks.empty());
}

TEST(InterfaceCommandsText, HeaderOfSubordinateInterfaceWithMasks) {
  const InterfaceHeader header = read_interface_header_text(
      crlf_text(kSubHead + std::vector<std::u16string>{u"ИспользоватьПриОтключеннойАвторизации: Да",
                                                       u"{", u"Отчет : a~~b ", u"Отчет:",
                                                       u"Журнал:x:y", u"}"}) +
      u"\r\n\r\n");
  EXPECT_TRUE(header.subordinate);
  EXPECT_EQ(header.parent, u"Общий");
  EXPECT_TRUE(header.use_when_authorization_disabled);
  ASSERT_EQ(header.masks.size(), 3u);
  EXPECT_EQ(header.masks[0].command, u"Отчет");
  EXPECT_EQ(header.masks[0].parameter, u"a\nb");
  EXPECT_EQ(header.masks[1].parameter, u"");
  EXPECT_EQ(header.masks[2].command, u"Журнал");
  EXPECT_EQ(header.masks[2].parameter, u"x:y");
}

TEST(InterfaceCommandsText, HeaderCodesTable) {
  using Lines = std::vector<std::u16string>;
  const Lines empty_body = {u"{", u"}"};
  struct Case {
    Lines lines;
    std::string code;
  };
  const Case cases[] = {
      {kMainHead + empty_body, "accepted"},
      {Lines{u"Тип: Основной", u"Контейнер: И", u"ИмяИнтерфейса: Общий"} + empty_body,
       "interface_header_order_or_duplicate"},
      {kMainHead + Lines{u"Комментарий: x"} + empty_body, "interface_header_order_or_duplicate"},
      {kMainHead + Lines{u"ИмяИнтерфейса: Другой"} + empty_body,
       "interface_header_order_or_duplicate"},
      {Lines{u"Контейнер: И", u"ИмяИнтерфейса: Общий"} + empty_body, "interface_header_missing"},
      {Lines{u"Контейнер:", u"Тип: Основной", u"ИмяИнтерфейса: Общий"} + empty_body,
       "interface_header_missing"},
      {kMainHead, "interface_header_missing"},
      {kMainHead + Lines{u"Родитель: Общий"} + empty_body, "interface_header_missing"},
      {Lines{u"Контейнер: И", u"Тип: Подчинённый", u"ИмяИнтерфейса: К"} + empty_body,
       "interface_header_missing"},
      {Lines{u"Контейнер: И", u"Тип: основной", u"ИмяИнтерфейса: К"} + empty_body,
       "interface_type_invalid"},
      {kMainHead + Lines{u"ОтключитьМенюОперация: да"} + empty_body, "interface_flag_invalid"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда: A", u"}", u"0000000a:", u"{",
                         u"Команда: B", u"}", u"}"},
       "interface_command_id_invalid_or_duplicate"},
      {kMainHead + Lines{u"{", u"0000000A :", u"{", u"Команда: A", u"}", u"}"},
       "interface_command_id_invalid_or_duplicate"},
      {kMainHead + Lines{u"{", u"0000000A:", u"Команда: A", u"}", u"}"},
       "interface_command_block_missing"},
      {kMainHead + Lines{u"{", u"0000000A:"}, "interface_command_block_missing"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда A", u"}", u"}"},
       "interface_command_field_invalid"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда: A", u"Команда: B", u"}", u"}"},
       "interface_command_field_duplicate"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда : A", u"}", u"}"},
       "interface_command_field_unknown"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда: A", u"Видимость: нет", u"}", u"}"},
       "interface_flag_invalid"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Hint: A", u"}", u"}"},
       "interface_command_pair_invalid_or_duplicate"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда: A"},
       "interface_command_pair_invalid_or_duplicate"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда: A", u"Параметр: a~~b", u"}",
                         u"0000000B:", u"{", u"Команда: A", u"Параметр:a~~b  ", u"}", u"}"},
       "interface_command_pair_invalid_or_duplicate"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда: A", u"}", u"}", u"лишнее"},
       "interface_commands_tail"},
      {kMainHead + Lines{u"{", u"0000000A:", u"{", u"Команда: A", u"}"}, "interface_commands_tail"},
      {kSubHead + Lines{u"{", u":A", u"}"}, "interface_mask_invalid"},
      {kSubHead + Lines{u"{", u"A", u"}"}, "interface_mask_invalid"},
      {kSubHead + Lines{u"{", u"A:x~~y", u"A : x~~y", u"}"}, "interface_mask_duplicate"},
      {kSubHead + Lines{u"{", u"A:1", u"}", u"}"}, "interface_commands_tail"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(code_of(crlf_text(cases[i].lines)), cases[i].code) << "case " << i;
  }
}

TEST(InterfaceCommandsText, CommandsReaderFillsCommandsAndFlags) {
  InterfaceLayout layout;
  read_commands_text(
      layout, crlf_text(kMainHead +
                        std::vector<std::u16string>{u"ОтключитьМенюОперация: Да",
                                                    u"ИспользоватьПриОтключеннойАвторизации: Нет"} +
                        kTwoRecords));
  EXPECT_EQ(layout.name, u"Общий");
  EXPECT_TRUE(layout.disable_operations_menu);
  EXPECT_FALSE(layout.use_when_authorization_disabled);
  EXPECT_TRUE(layout.diagnostics.empty());
  ASSERT_EQ(layout.commands.size(), 2u);
  const InterfaceCommand& first = layout.commands[0];
  EXPECT_EQ(first.id, u"0000000A");
  EXPECT_EQ(first.name, u"Отчет");
  EXPECT_EQ(first.parameter, u"a~~b");  // stored as written
  EXPECT_EQ(first.hint, u"Подсказка");
  EXPECT_EQ(first.param1, u"п");
  EXPECT_FALSE(first.visible);
  EXPECT_EQ(layout.commands[1].id, u"0000000b");
  EXPECT_TRUE(layout.commands[1].visible);
}

TEST(InterfaceCommandsText, CommandsReaderRecordsRemarksAndGoesOn) {
  InterfaceLayout layout;
  read_commands_text(layout, crlf_text(kMainHead + std::vector<std::u16string>{
                                                       u"{",
                                                       u"00000001:",
                                                       u"{",
                                                       u"",
                                                       u"Команда: Отчет",
                                                       u"Видимость: нет",
                                                       u"}",
                                                       u"00000002:",
                                                       u"{",
                                                       u"Hint: без команды",
                                                       u"}",
                                                       u"00000003:",
                                                       u"{",
                                                       u"Команда: Отчет",
                                                       u"}",
                                                       u"00000004:",
                                                       u"{",
                                                       u"Команда: Журнал",
                                                       u"}",
                                                       u"}",
                                                   }));
  ASSERT_EQ(layout.commands.size(), 2u);
  EXPECT_EQ(layout.commands[0].name, u"Отчет");
  EXPECT_TRUE(layout.commands[0].visible);  // only "Нет" hides
  EXPECT_EQ(layout.commands[1].name, u"Журнал");
  ASSERT_EQ(layout.diagnostics.size(), 3u);
  EXPECT_EQ(layout.diagnostics[0].code, u"command-unknown-field");
  EXPECT_EQ(layout.diagnostics[0].message, u"Неизвестное поле записи команды.");
  EXPECT_EQ(layout.diagnostics[1].code, u"command-missing-name");
  EXPECT_EQ(layout.diagnostics[2].code, u"command-duplicate");
  EXPECT_EQ(layout.diagnostics[2].message, u"Повтор команды пропущен: Отчет");
}

}  // namespace
}  // namespace pelmora77::interface_layout
