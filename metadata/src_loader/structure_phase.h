// The per-object structure phase of a source-tree load: every declared object is read (structure
// file, form file) into a private copy in its own result slot, on the loader's thread or on up to
// four workers that share one atomic next-object counter. The loader merges the slots in object
// order, so the model does not depend on the worker count or on scheduling.
//
// Nothing here throws for bad content; an object that fails leaves its message in its slot.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_loader/object_form_bindings.h"
#include "metadata/src_loader/src_identity_index.h"

namespace pelmora77::application {

// The result of one object, written only by the worker that parsed it.
struct SrcObjectParse {
  MetadataObject object;
  std::vector<ModelDiagnostic> diagnostics;
  source::ObjectFormResource form;
  bool has_form = false;
  std::u16string journal_name;
  bool has_journal_name = false;
  std::u16string error;
};

// What the workers share: read-only model and index, one slot per object.
struct StructurePhaseContext {
  const ApplicationModel* model = nullptr;
  const SrcIdentityIndex* index = nullptr;
  std::vector<SrcObjectParse>* slots = nullptr;
};

// Fills the slot of object `object_index`, reading through `tree`.
void parse_object_structure(size_t object_index, source::SrcWorkspace& tree,
                            StructurePhaseContext& context);

// One worker's loop: takes indexes from `next` until they run out.
void run_structure_worker(std::atomic<size_t>& next, size_t worker, StructurePhaseContext& context,
                          std::vector<source::SrcWorkspace>& contexts);

// `count` workspaces opened on the main one's root; nullopt when one does not open.
std::optional<std::vector<source::SrcWorkspace>> open_structure_contexts(
    size_t count, const source::SrcWorkspace& main);

}  // namespace pelmora77::application
