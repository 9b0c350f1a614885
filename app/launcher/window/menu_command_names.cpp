#include "app/launcher/window/menu_command_names.h"

#include <array>
#include <utility>

namespace pelmora77 {
namespace {

bool is_white_space(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

}  // namespace

std::u16string menu_command_object_name(std::u16string_view command_text) {
  const size_t dot = command_text.rfind(u'.');
  if (dot == std::u16string_view::npos) return std::u16string();
  std::u16string_view name = command_text.substr(dot + 1);
  const size_t cut = name.find_first_of(u":(;\r\n");
  if (cut != std::u16string_view::npos) name = name.substr(0, cut);
  while (!name.empty() && is_white_space(name.back())) name.remove_suffix(1);
  return std::u16string(name);
}

std::u16string metadata_kind_for_word(std::u16string_view word) {
  static const std::array<std::pair<std::u16string_view, std::u16string_view>, 10> kinds = {{
      {u"Справочник", u"catalog"},
      {u"Справочники", u"catalog"},
      {u"Документ", u"document"},
      {u"Документы", u"document"},
      {u"Журнал", u"journal"},
      {u"Журналы", u"journal"},
      {u"Отчет", u"report"},
      {u"Отчеты", u"report"},
      {u"Обработка", u"processing"},
      {u"Обработки", u"processing"},
  }};
  for (const auto& [kind_word, kind] : kinds) {
    if (kind_word == word) return std::u16string(kind);
  }
  return std::u16string();
}

}  // namespace pelmora77
