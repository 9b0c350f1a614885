#include "metadata/model/type_names.h"

#include <gtest/gtest.h>

#include "metadata/model/application_model.h"

namespace pelmora77::application {
namespace {

TEST(TypeNames, QualifiedTypePrefixes) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Справочник.Товары", u"catalog"},
      {u"Document.Invoice", u"document"},
      {u" документ .Приход", u"document"},
      {u"Перечисление.Статусы", u"enumeration"},
      {u"Справочник", u""},  // no qualified name
      {u"Строка.Длинная", u""},
      {u".Товары", u""},
  };
  for (const auto& [type, kind] : cases) EXPECT_EQ(qualified_type_prefix(type), kind);
}

TEST(TypeNames, ClassesOfTypeTexts) {
  const std::pair<std::u16string, int32_t> cases[] = {
      {u"Строка", type_class::string},
      {u"STRING", type_class::string},
      {u" s ", type_class::string},
      {u"Число", type_class::number},
      {u"N", type_class::number},
      {u"дата", type_class::date},
      {u"Date", type_class::date},
      {u"Булево", type_class::boolean},
      {u"B", type_class::boolean},
      {u"Справочник", type_class::reference},
      {u"Справочник.Товары", type_class::reference},
      {u"Документ", type_class::reference},
      {u"Перечисление.Статусы", type_class::reference},
      {u"Неопределенный", type_class::other},
      {u"", type_class::other},
      {u"Строка.Длинная", type_class::other},
  };
  for (const auto& [type, expected] : cases) {
    EXPECT_EQ(classify_type_name(type), expected) << std::string(type.begin(), type.end());
  }
  MetadataParameter attribute;
  attribute.type_code = u"N";
  EXPECT_EQ(classify_type_name(attribute), type_class::number);
  ConstantDefinition constant;
  constant.type_code = u"Справочник";
  EXPECT_EQ(classify_type_name(constant), type_class::reference);
}

}  // namespace
}  // namespace pelmora77::application
