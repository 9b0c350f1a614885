#include "app/launcher/src_state_check.h"

#include "app/launcher/base_list.h"
#include "app/launcher/launcher_internal.h"
#include "platform/path_status.h"

namespace pelmora77 {

SrcStateCheck check_database_src_state(std::u16string_view base_folder) {
  using platform::PathKind;
  const platform::PathStatus folder = platform::path_status(base_folder);
  if (folder.kind != PathKind::directory) {
    return {false, "database_invalid", u"Выбранный каталог базы недоступен."};
  }
  if (folder.reparse_point) {
    return {false, "database_reparse", u"Каталог базы является точкой повторного анализа."};
  }
  const platform::PathStatus md = platform::path_status(join_path(base_folder, u"1Zu7.MD"));
  if (md.kind != PathKind::file || md.reparse_point) {
    return {false, "md_missing", u"В выбранной базе нет обычного файла 1Zu7.MD."};
  }
  const platform::PathStatus src = platform::path_status(join_path(base_folder, u"Src"));
  if (src.kind == PathKind::unknown) {
    return {false, "src_status_unknown", u"Не удалось надёжно проверить наличие Src."};
  }
  if (src.kind != PathKind::missing) {
    return {false, "src_exists", u"Src уже существует; замена запрещена."};
  }
  return {true, "ready", u"Можно создать Src из 1Zu7.MD."};
}

}  // namespace pelmora77
