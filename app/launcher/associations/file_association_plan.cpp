// Commands and prompt of the file association registration.
#include "app/launcher/associations/file_association_plan.h"

namespace pelmora77 {

AssociationCommands association_commands(std::u16string_view executable_path) {
  AssociationCommands commands;
  if (executable_path.empty() || executable_path.find(u'"') != std::u16string_view::npos) {
    commands.error = u"register_handler requires a non-empty executable path without quotes";
    return commands;
  }
  const size_t separator = executable_path.find_last_of(u"\\/");
  const std::u16string_view name = separator == std::u16string_view::npos
                                       ? executable_path
                                       : executable_path.substr(separator + 1);
  if (name.empty() || name == u"." || name == u"..") {
    commands.error = u"register_handler could not derive an executable name";
    return commands;
  }
  const std::u16string quoted = u"\"" + std::u16string(executable_path) + u"\"";
  commands.ok = true;
  commands.file_name = std::u16string(name);
  commands.icon = quoted + u",0";
  commands.external_report_command = quoted + u" --ert \"%1\"";
  commands.table_document_command = quoted + u" --mxl \"%1\"";
  commands.open_command = quoted + u" \"%1\"";
  return commands;
}

std::u16string association_prompt_text(const std::vector<ExtensionAssociation>& extensions) {
  std::u16string lines;
  for (const ExtensionAssociation& extension : extensions) {
    if (extension.handled_by_program) continue;
    const bool described = extension.has_handler && !extension.handler_text.empty();
    lines += extension.extension + u": " +
             (described ? extension.handler_text : u"приложение не назначено") + u"\n";
  }
  if (lines.empty()) return {};
  return u"Сейчас файлы открываются так:\n\n" + lines +
         u"\nДобавить Pelmora для ERT и MXL и открыть выбор приложений по умолчанию в "
         u"Windows?\n\nПроверку можно отключить флажком «Проверять регистрацию ERT и MXL» в окне "
         u"выбора базы.";
}

}  // namespace pelmora77
