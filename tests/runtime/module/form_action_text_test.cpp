// Form action texts: the classes of button actions and the display-format rewrite of formulas.
#include "runtime/module/form_action_text.h"

#include <gtest/gtest.h>

#include "core/text/text.h"

namespace pelmora77::application {
namespace {

TEST(FormActionText, ClassifiesActions) {
  struct Case {
    std::u16string input;
    FormActionKind kind;
    std::u16string text;
  };
  const Case cases[] = {
      {u"  Записать();;  ", FormActionKind::CallExpression, u"Записать()"},
      {u"ОбработкаНажатия", FormActionKind::ProcedureName, u"ОбработкаНажатия"},
      {u"#Закрыть", FormActionKind::None, u"#Закрыть"},
      {u";", FormActionKind::None, u""},
      {u"", FormActionKind::None, u""},
      {u"Реквизит = Количество * Цена", FormActionKind::Assignment,
       u"Реквизит = Количество * Цена"},
      {u"Док.Сумма = 1", FormActionKind::Assignment, u"Док.Сумма = 1"},
      {u"А <= Б", FormActionKind::None, u""},
      {u"А == Б", FormActionKind::None, u""},
      {u"А = Б = В", FormActionKind::None, u""},
      {u"= 5", FormActionKind::None, u""},
      {u"Сообщить(\"а;б\")", FormActionKind::CallExpression, u"Сообщить(\"а;б\")"},
      {u"Сообщить(\"а\"\")\")", FormActionKind::CallExpression, u"Сообщить(\"а\"\")\")"},
      {u"Ф(a;b)", FormActionKind::None, u""},
      {u"Name(a)+Other(b)", FormActionKind::CallExpression, u"Name(a)+Other(b)"},
      {u"(a)", FormActionKind::None, u""},
      {u"Ф(а))", FormActionKind::None, u""},
      {u"Х = Ф(а = 1)", FormActionKind::Assignment, u"Х = Ф(а = 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf16_to_utf8(c.input));
    const ClassifiedFormAction action = classify_form_action(c.input);
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_TRUE(action.text == c.text);
  }
}

TEST(FormActionText, RewritesDisplayFormats) {
  struct Case {
    std::u16string input;
    std::u16string text;
  };
  const Case cases[] = {
      {u"Сумма #Ч15.2", u"Формат(Сумма,\"Ч15.2\")"},
      {u"Сумма#Ч15.2", u"Сумма#Ч15.2"},
      {u"Сумма # ", u"Сумма #"},
      {u"Имя #С\"1\"", u"Формат(Имя,\"С\"\"1\"\"\")"},
      {u"Ф(a #b)", u"Ф(a #b)"},
      {u"\"a #b\"", u"\"a #b\""},
      {u"Цена * 2;", u"Цена * 2"},
  };
  for (const Case& c : cases) {
    const ClassifiedFormAction formula = normalize_form_formula(c.input);
    EXPECT_EQ(formula.kind, FormActionKind::CallExpression);
    EXPECT_TRUE(formula.text == c.text) << utf16_to_utf8(c.input);
  }
  EXPECT_EQ(normalize_form_formula(u"#Действие").kind, FormActionKind::None);
}

TEST(FormActionText, ProcedureNameOfACall) {
  EXPECT_TRUE(form_action_procedure_name(u"Записать \t(1)") == u"Записать");
  EXPECT_TRUE(form_action_procedure_name(u"Имя") == u"Имя");
}

}  // namespace
}  // namespace pelmora77::application
