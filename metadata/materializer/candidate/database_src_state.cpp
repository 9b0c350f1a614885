// The Src state check of a chosen base and the closing event of the creation job. Links are
// never followed past the test that reports them, so a base reached through a link or junction
// is refused rather than examined behind it.
#include "metadata/materializer/candidate/database_src_state.h"

#include <exception>

#include "metadata/source/windows_path.h"
#include "platform/path_status.h"

namespace pelmora77::configuration_materializer {
namespace {

DatabaseSrcState state_of(const char16_t* code, const char16_t* message) {
  return DatabaseSrcState{std::u16string_view(code) == u"ready", code, message};
}

DatabaseSrcState check_state(std::u16string_view database) {
  using platform::PathKind;
  if (database.empty()) return state_of(u"database_invalid", u"Выбранный каталог базы недоступен.");
  const platform::PathStatus folder = platform::path_status(database);
  if (folder.kind != PathKind::directory) {
    return state_of(u"database_invalid", u"Выбранный каталог базы недоступен.");
  }
  if (folder.reparse_point) {
    return state_of(u"database_reparse", u"Каталог базы является точкой повторного анализа.");
  }
  const platform::PathStatus md = platform::path_status(source::join_path(database, {u"1Zu7.MD"}));
  if (md.kind != PathKind::file || md.reparse_point) {
    return state_of(u"md_missing", u"В выбранной базе нет обычного файла 1Zu7.MD.");
  }
  const platform::PathStatus src = platform::path_status(source::join_path(database, {u"Src"}));
  if (src.kind == PathKind::unknown) {
    return state_of(u"src_status_unknown", u"Не удалось надёжно проверить наличие Src.");
  }
  // A link named Src counts as an existing Src even when its target is gone: creating the tree
  // there would either fail or follow the link out of the base.
  if (src.kind != PathKind::missing || src.reparse_point) {
    return state_of(u"src_exists", u"Src уже существует; замена запрещена.");
  }
  return state_of(u"ready", u"Можно создать Src из 1Zu7.MD.");
}

}  // namespace

DatabaseSrcState check_database_src_state(std::u16string_view database) {
  try {
    return check_state(database);
  } catch (const std::exception&) {
    return state_of(u"eligibility_failed", u"Не удалось проверить выбранную базу.");
  }
}

SrcCreationResult run_src_creation(const std::u16string& database, const std::atomic<bool>*, bool) {
  SrcCreationResult result;
  result.code = u"Закрыто";
  result.message = u"Закрыто";
  result.database = database;
  return result;
}

}  // namespace pelmora77::configuration_materializer
