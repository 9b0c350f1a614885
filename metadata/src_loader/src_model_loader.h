// Loading an application model from the unpacked source tree of an information base: the object
// list "ОбъектыМетаданных.txt" declares every object, attribute and list form with its metadata id
// and dotted identity; the other files of the tree are read by their readers in a fixed order.
// The object structure files are read on 1, 2 or 4 workers; the model does not depend on the
// worker count.
//
// Nothing is thrown for bad input: success is the model's `indexable`, a failure leaves it false
// with one message (beginning "Src: ") in `status_text`. Warnings are model diagnostics.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "metadata/model/application_model.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_loader/object_form_bindings.h"
#include "metadata/src_model/src_text.h"

namespace pelmora77::application {

struct SrcLoadOptions {
  uint32_t worker_count = 1;  // 2 and 4 are honoured; anything else means 1
  bool collect_forms = false;
  bool build_module_inventory = false;
};

// What an earlier preload of the same tree left; reused only when valid and made from the same
// root and revision.
struct SrcPreloadResult {
  std::u16string root;
  std::u16string revision;
  bool valid = false;
  TaskDescription task;
  std::vector<ModuleEntry> modules;
  bool modules_complete = false;
  std::vector<ModelDiagnostic> diagnostics;
};

// A reader of the tree called at its step of the load: true when it succeeded; on false it may
// leave a message. The accounting reader's false ends the load; the rights binder's false (or an
// exception it raises) only adds the "src-rights-unavailable" diagnostic.
using SrcLoadStep = std::function<bool(source::SrcWorkspace& tree, ApplicationModel& model,
                                       std::u16string* message)>;

// The readers of the accounting part and of the rights profiles. A step left empty is not run:
// without a rights binder the model keeps `rights_loaded` false, so rights questions are refused.
struct SrcLoadSteps {
  SrcLoadStep read_accounting;
  SrcLoadStep bind_rights;
};

// The steps of a full load: the accounting part ("ПараметрыБухгалтерии") read with this folder's
// attribute, presentation-field and journal-object readers, and the rights profiles bound.
SrcLoadSteps standard_src_load_steps();

// A caller that names no steps gets the standard ones: a model without accounting and rights
// must be asked for explicitly (an empty SrcLoadSteps), never obtained by leaving them out.
void load_src_application_model(ApplicationModel& model, source::SrcWorkspace& context,
                                const SrcPreloadResult* preload, const SrcLoadOptions& options,
                                SrcLoadTimings* timings,
                                std::vector<source::ObjectFormResource>* forms,
                                const SrcLoadSteps& steps = standard_src_load_steps());

// The class of an identity rooted at "Бухгалтерия" (0 chart ... 9 anything else).
int32_t classify_accounting_identity(const std::vector<std::u16string>& segments);

// True for an identity rooted at "Регистр" (the line is skipped); a two-segment one adds the
// "src-register-unsupported" diagnostic at (display_path, ordinal).
bool skip_unsupported_identity(const std::vector<std::u16string>& segments,
                               const std::u16string& display_path, int32_t ordinal,
                               ApplicationModel& model);

}  // namespace pelmora77::application
