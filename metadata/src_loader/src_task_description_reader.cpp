// The task description file: identifier, comment and rounding mode, each located by line number.
#include "metadata/src_loader/src_tree_files.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {

bool read_src_task_description(source::SrcWorkspace& tree, ApplicationModel* model) {
  if (model == nullptr) return false;
  std::u16string text;
  std::u16string resource;
  if (!source::read_src_resource(tree, u"ОписаниеКонфигурации.mdp", &text, &resource)) {
    model->add_diagnostic(u"src-task-settings-unavailable",
                          u"Описание задачи отсутствует; применяется совместимый режим округления.",
                          {u"ОписаниеКонфигурации.mdp", 0});
    return true;
  }
  TaskDescription& task = model->task;
  bool rounding_seen = false;
  int32_t number = 0;
  for (const auto& line : split_src_lines(text)) {
    ++number;
    const size_t colon = line.content.find(u':');
    if (line.content.empty() || colon == std::u16string::npos) continue;
    const std::u16string key = trim_src_text(line.content.substr(0, colon));
    const std::u16string value = decode_src_value(line.content.substr(colon + 1));
    const SrcLocation location{resource, number};
    if (key == u"Идентификатор") {
      if (!value.empty() && task.identifier.empty()) {
        task.identifier = value;
        task.identifier_location = location;
      }
    } else if (key == u"Комментарий") {
      if (task.comment.empty()) {
        task.comment = value;
        task.comment_location = location;
      }
    } else if (key == u"Способ округления") {
      rounding_seen = true;
      if (value == u"Округлять 1.5 до 1" || value == u"Округлять 1.5 до 2") {
        task.rounding_declared = true;
        task.round_half_up = value == u"Округлять 1.5 до 2";
        task.rounding_location = location;
      } else {
        model->add_diagnostic(
            u"src-task-rounding-mode-unavailable",
            u"Способ округления не распознан; применяется совместимый режим по умолчанию.",
            location);
      }
    }
  }
  if (!rounding_seen) {
    model->add_diagnostic(
        u"src-task-rounding-mode-unavailable",
        u"Способ округления не указан; применяется совместимый режим по умолчанию.", {resource, 0});
  }
  return true;
}

}  // namespace pelmora77::application
