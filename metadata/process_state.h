// Every piece of state of the metadata library that outlives a call: what it is, where it lives,
// who uses it and how it goes back to its start.
//
// Process-wide:
// - open-model provider: the function through which the type comparisons reach the model of the
//   open base, null at start (metadata/model/metadata_type_compare.cpp, g_provider). Installed
//   by the session start-up; used by resolve_account_chart_name and same_metadata_type. Reset:
//   set_open_model_provider(nullptr).
// - designation sequence: the counter that makes each form designation key unique in the
//   process (metadata/model/object_list_traits.cpp, g_designation_sequence). Never reset: keys
//   of models read earlier must not be handed out again.
// - session policy registry: the access policy of each information base by its normalised
//   folder (metadata/rights/session_access.cpp, registry()). Filled by publish_session_policy,
//   flagged by revoke_session_policy; used by evaluate_session_access. Never reset: a closed
//   session's policy must keep answering "session_revoked" until the base is entered again.
// - IR header check: the IR decoder's check that IR found beside a module was made from the
//   module's current text, empty at start (metadata/source/module_inventory.cpp, header_check,
//   under its mutex). Installed by the library that decodes IR; used by read_module_with_ir.
//   Reset: set_ir_header_check(nullptr).
//
// Per-thread:
// - denial scope chain: the innermost open DenialScope of the thread
//   (metadata/rights/session_access.cpp, innermost_scope). Each scope unlinks itself when it
//   closes, so the chain is empty whenever no operation runs.
//
// The library's tables (code pages, deflate tables) are constants built on first use.
#pragma once

namespace pelmora77 {

// Every process-wide piece above back to its start, the designation sequence and the session
// policy registry excepted.
void reset_metadata_process_state();

}  // namespace pelmora77
