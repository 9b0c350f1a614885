// One object's structure and form file read into its result slot, and the worker loop around it.
#include "metadata/src_loader/structure_phase.h"

#include <exception>

#include "metadata/model/name_keys.h"
#include "metadata/source/zentak_project.h"
#include "metadata/src_loader/object_structure_reader.h"
#include "metadata/src_model/src_text.h"
#include "platform/file_system.h"

namespace pelmora77::application {
namespace {

// The status of a "/"-separated relative path of the tree, read where the workspace reads it;
// false when the path cannot be mapped or its status cannot be told.
bool path_info_in_tree(const source::SrcWorkspace& tree, const std::u16string& relative,
                       platform::PathInfo* info) {
  std::u16string path;
  try {
    source::resolve_src_read_path(tree, &path, relative);
  } catch (const std::exception&) {
    return false;
  }
  return platform::path_info(path, info);
}

}  // namespace

void parse_object_structure(size_t object_index, source::SrcWorkspace& tree,
                            StructurePhaseContext& context) {
  SrcObjectParse& slot = (*context.slots)[object_index];
  slot.object = context.model->objects[object_index];
  MetadataObject& object = slot.object;
  if (object.location.resource == u"1Zu7.MD:Metadata/Main MetaData Stream") return;

  const std::u16string form_path = object_form_path(object);
  platform::PathInfo form_info;
  if (!form_path.empty() && path_info_in_tree(tree, form_path, &form_info) &&
      form_info.kind == platform::PathKind::file) {
    object.main_form_id = object.id;
  }

  const std::u16string structure_path = object_structure_path(object);
  platform::PathInfo structure_info;
  const bool available =
      !structure_path.empty() && path_info_in_tree(tree, structure_path, &structure_info) &&
      structure_info.kind == platform::PathKind::file && structure_info.size != 0;
  if (!available) {
    slot.diagnostics.push_back(
        {u"src-object-structure-unavailable",
         u"Объект объявлен без структуры; identity и доступные реквизиты сохранены.",
         {structure_path, 0}});
  }

  std::optional<std::u16string> journal;
  if (!read_object_structure(*context.index, tree, object, true, &journal)) {
    slot.error =
        u"Src: отсутствует или повреждена структура объекта " + object.kind + u"." + object.name;
    return;
  }
  if (journal.has_value()) {
    slot.journal_name = *journal;
    slot.has_journal_name = true;
  }

  source::ObjectFormResource form;
  if (!read_object_form_bindings(tree, &object, &form)) {
    slot.error =
        u"Src: противоречивый стандартный alias формы объекта " + object.kind + u"." + object.name;
    return;
  }
  if (!form.object_id.empty() && form.description.valid) {
    slot.form = std::move(form);
    slot.has_form = true;
  }
}

void run_structure_worker(std::atomic<size_t>& next, size_t worker, StructurePhaseContext& context,
                          std::vector<source::SrcWorkspace>& contexts) {
  const size_t count = context.model->objects.size();
  for (;;) {
    const size_t index = next.fetch_add(1);
    if (index >= count) return;
    parse_object_structure(index, contexts[worker], context);
  }
}

std::optional<std::vector<source::SrcWorkspace>> open_structure_contexts(
    size_t count, const source::SrcWorkspace& main) {
  std::vector<source::SrcWorkspace> contexts(count);
  for (auto& context : contexts) {
    if (!source::check_src_root(context, main.root)) return std::nullopt;
  }
  return contexts;
}

}  // namespace pelmora77::application
