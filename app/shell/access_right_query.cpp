// Access rights of module code: the object path's kind word and the right's name (Russian or
// English) select one flag of the session's object rights.
#include "app/shell/access_right_query.h"

#include <string>

#include "app/launcher/login/session_rights.h"
#include "app/launcher/state/application_state.h"
#include "core/text/text.h"

namespace pelmora77 {
namespace {

std::u16string canonical_right_kind(std::string_view word) {
  if (word == "Справочник") return u"catalog";
  if (word == "Документ") return u"document";
  if (word == "Журнал") return u"journal";
  if (word == "Отчет") return u"report";
  if (word == "Обработка") return u"processing";
  return {};
}

// The flag of the right name; -1 for an unknown name.
int right_flag(std::string_view right) {
  if (right == "Чтение" || right == "Read") return 0;
  if (right == "Корректировка" || right == "Update") return 2;
  if (right == "ПометкаНаУдаление" || right == "Пометканаудаление" || right == "MarkDelete")
    return 3;
  if (right == "Удаление" || right == "Delete") return 5;
  return -1;
}

// The user's named right: the rights profiles' named rights are not read yet, so only a base
// without users (where everything is allowed) grants one.
bool has_named_right(const State& state, std::u16string_view) { return !state.user_logged_in; }

// Rights profiles name an object by its identifier in the model; a name the model does not
// know is looked up as it is.
std::u16string rights_identifier(const State& state, const std::u16string& kind,
                                 const std::u16string& name) {
  for (const application::MetadataObject& object : state.model->objects) {
    if (object.kind == kind && object.name == name) return object.id;
  }
  return name;
}

}  // namespace

bool query_access_right(const State& state, std::string_view right, std::string_view object_path) {
  if (!state.model) return false;
  if (object_path.empty()) {
    return (right == "Монитор" || right == "Monitor") && has_named_right(state, u"Монитор");
  }
  const size_t dot = object_path.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= object_path.size() ||
      object_path.find('.', dot + 1) != std::string_view::npos) {
    return false;
  }
  const std::u16string kind = canonical_right_kind(object_path.substr(0, dot));
  if (kind.empty()) return false;
  const int flag = right_flag(right);
  if (flag < 0) return false;
  const std::u16string name = utf8_to_utf16(object_path.substr(dot + 1));
  if (name.empty()) return false;
  uint8_t flags[8] = {};
  application::copy_object_rights(
      query_object_rights(state, kind, rights_identifier(state, kind, name)), flags);
  return flags[flag] != 0;
}

std::function<bool(std::string_view, std::string_view)> make_access_right_query(
    const State& state) {
  return [&state](std::string_view right, std::string_view object_path) {
    return query_access_right(state, right, object_path);
  };
}

}  // namespace pelmora77
