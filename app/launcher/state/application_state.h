// The one application state of the process (State) and what the runner does to it before any
// window exists: the settings read from the per-user key, the launch options and the
// environment switches. The state is portable so that these rules are tested on both builds;
// window handles are kept as opaque pointers and converted only by window code.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/launcher/login/protected_text.h"
#include "app/launcher/state/launch_options.h"
#include "app/launcher/state/session_clock.h"
#include "app/launcher/state/session_interface.h"
#include "app/launcher/state/startup_background_tasks.h"
#include "app/shell/base_file_snapshot.h"
#include "app/shell/operation_notices.h"
#include "app/shell/runtime_windows.h"
#include "app/startup/configuration_source.h"
#include "app/startup/global_module_preparation.h"
#include "app/startup/native_worker/native_worker_session.h"
#include "app/startup/runtime_library_binding.h"
#include "language/source/business_code_checker.h"
#include "metadata/compound/users_file.h"
#include "metadata/forms/object_form.h"
#include "metadata/interfaces/resource_module.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "platform/shared_library.h"
#include "runtime/functions/system_parameters.h"

namespace pelmora77 {

class IUserRegistry;
class WorkspaceWindowManager;
struct CompiledModuleBundle;
struct LanguageSessionStatus;
struct PolicyEvaluatorContext;
namespace configuration {
class BundlePublisher;
}
namespace platform {
class DirectoryChangeWatch;
}
namespace security {
struct SessionPolicy;
}

namespace data {
class DbfApplicationDataProvider;
}
namespace object_runtime {
class IObjectRuntime;
}
namespace application {
class IFormGateway;
}
namespace forms {
class ApplicationCardContext;
class ShellWindowPort;
struct RuntimeWindowsState;
}  // namespace forms
namespace metadata {
class MetadataUniverse;
}
namespace module {
struct RuntimeLanguageServices;
}

using WindowHandle = void*;

struct BaseEntry {
  std::u16string path;   // folder of the base; the value name in the legacy list
  std::u16string title;  // display name
};

struct LauncherControls {
  WindowHandle base_list = nullptr;                 // 1001
  WindowHandle hint_line = nullptr;                 // 1009
  WindowHandle diagnostic_check = nullptr;          // 1011
  WindowHandle exclusive_check = nullptr;           // 1004
  WindowHandle fast_runtime_check = nullptr;        // 1012
  WindowHandle force_md_check = nullptr;            // 1017
  WindowHandle collapse_tray_check = nullptr;       // 1091
  WindowHandle keep_authorization_check = nullptr;  // 1094
  WindowHandle create_src_button = nullptr;         // 1014
  WindowHandle src_status_line = nullptr;           // 1015
};

// What the Src creation worker leaves for the launcher.
struct SrcCreationResult {
  bool success = false;
  std::u16string text;
  std::u16string base_path;
};

// Orders base paths ordinally, ignoring case (Latin and Cyrillic letters).
struct PathLessIgnoringCase {
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};

// The Src creation job of launcher command 1014: the worker runs on its own thread, announces its
// result to the launcher window and leaves it in the pending-result slot under the mutex; the
// launcher takes it on the announcement, or on timer 126 when the announcement was lost.
struct SrcCreationJob {
  bool running = false;
  std::u16string base_path;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::thread worker;
  std::mutex mutex;
  std::unique_ptr<SrcCreationResult> result;  // the pending-result slot, guarded by mutex
  std::map<std::u16string, std::u16string, PathLessIgnoringCase> results;
};

class State {
 public:
  // Reads the settings of the per-user key; every other field starts at its default.
  explicit State(IUserRegistry& registry);
  // Cancels and joins a Src creation worker that is still running.
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  bool use_main_window = false;
  // "UseMainWindow" as the saved interface settings hold it; the session's use_main_window
  // follows it only while no shell window exists.
  bool saved_use_main_window = false;

  // windows
  WindowHandle launcher_window = nullptr;
  WindowHandle shell_window = nullptr;
  LauncherControls controls;

  // launch
  int32_t renderer = 0;
  bool exclusive = false;
  bool external_report_mode = false;
  std::deque<std::u16string> pending_external_reports;
  std::u16string program_folder;
  std::u16string legacy_platform_folder;
  int32_t standard_mode_requested = 0;
  bool legacy_platform_enabled = false;
  bool api_own_session = false;
  AcceptanceTestOptions acceptance;
  // A runtime API exit deadline (milliseconds of the tick count); 0 when none is armed.
  uint64_t api_exit_deadline = 0;

  // the legacy executable started in standard mode
  WindowHandle legacy_process = nullptr;  // process handle
  uint32_t legacy_process_id = 0;
  bool standard_mode = false;

  // settings ("Software\Pelmora77\Dovoruzudi\Settings")
  bool extract_mxl_as_is = true;
  bool check_src_md = false;
  bool business_code_control = false;
  bool fast_runtime = false;
  bool force_md_authority = false;
  // The business-code checker, switched with the business-code control.
  module::BusinessCodeControlState business_code_checker;

  // base
  std::vector<BaseEntry> bases;
  BaseEntry selected_base;
  std::u16string mode = u"DOVORUZUDI";

  // status
  std::string phase = "initialization";
  std::string failure_code;
  std::u16string failure_message;
  int32_t failure_number = 0;
  std::u16string failure_area;
  bool start_failed = false;

  // user
  bool credentials_from_command_line = false;
  std::u16string login;
  // The session's password: held only here, encrypted for this process, wiped when the
  // session ends (end_session) and never logged or shown.
  ProtectedText password;
  // The user who entered the base: the user list's interface and rights profile names; both
  // empty when the base has no user list (authorization off).
  std::u16string user_interface_name;
  std::u16string user_rights_name;

  // rights of the session
  bool src_registration_active = false;  // a source tree, own or projected, is registered
  bool user_logged_in = false;
  // The model's rights_loaded at hand-over: false when the configuration's rights profiles could
  // not be read, and then a logged-in user is refused everything.
  bool configuration_rights_loaded = false;
  std::optional<application::RightsDefinition> current_rights;

  // configuration of the open base beside the model hand-over's fields below
  // The session started on a starting model; the detailed one is loaded on first need
  // (demand_detailed_model). Stage 0 idle, 1 loading, 2 ready, 3 failed.
  bool detailed_model_pending = false;
  int32_t detailed_model_stage = 0;
  // A configuration-file session whose model was read from 1Zu7.MD at the hand-over.
  bool md_snapshot_ready = false;
  uint32_t pending_source_adoptions = 0;

  // user, rights and interface of the session
  std::vector<LoadedRightsProfile> rights_profiles;
  bool rights_profiles_rebinding = false;
  int32_t active_rights_profile = -1;  // index into rights_profiles
  UserInterfaceLayout user_layout;
  std::u16string layout_source;     // shown after " Источник интерфейса: "
  std::u16string layout_source_id;  // set when the interface entries are prepared
  std::u16string layout_status;
  uint64_t layout_loaded_at = 0;
  std::vector<InterfaceObjectRef> main_menu_entries;
  std::vector<InterfaceCommandBinding> interface_bindings;
  std::unordered_map<std::u16string, size_t> interface_binding_index;  // command text -> entry
  std::vector<NavigatorEntry> navigator_entries;
  PanelPictures panel_pictures;
  bool diagnostic_contour = false;
  int32_t interface_style = 0;  // 0 classic, 1 modern, 2 integrated
  bool toolbar_labels = false;
  bool exclusive_session = false;  // the session holds the base exclusively
  // The language session's start-up status (null until the language session exists), the
  // session's access policy and what its evaluator is given.
  std::shared_ptr<LanguageSessionStatus> language_session;
  // The business session's start-up runtime (a headless card) once the session started.
  std::shared_ptr<forms::ApplicationCardContext> startup_runtime;
  // The business session's object runtime over the session's data provider and the form gateway
  // over it with the user's rights: what cards, lists and the shell's commands read and change
  // applied data through (made with the start-up runtime, released with the session).
  std::shared_ptr<object_runtime::IObjectRuntime> object_runtime;
  std::shared_ptr<application::IFormGateway> form_gateway;
  // The windows collection of module code ("Окна", not the shell's registry below) and the port
  // over the shell window, which the shell sets when its window exists; the system caption module
  // code set.
  std::shared_ptr<forms::RuntimeWindowsState> module_windows;
  std::shared_ptr<forms::ShellWindowPort> shell_window_port;
  // Fills the language services of module code in the shell (the text editor, the status line,
  // idle processing); set by the shell when its window exists.
  std::function<void(module::RuntimeLanguageServices&)> make_shell_language_services;
  std::u16string system_caption;
  std::shared_ptr<security::SessionPolicy> session_policy;
  std::shared_ptr<const PolicyEvaluatorContext> session_policy_context;

  // external reports and lifecycle
  bool external_session_authorized = false;
  bool keep_authorization = false;
  bool collapse_to_tray = false;
  bool tray_icon_shown = false;
  bool exit_requested = false;
  bool closing = false;
  // Set while a base is being prepared for launch; the splash controller lives in the
  // preparation scope.
  bool launch_preparing = false;
  void* splash_controller = nullptr;
  // The current start-up stage as the launcher shows it ("Подготовка запуска...", ...).
  std::u16string launcher_status;
  bool session_ending = false;
  int32_t exit_code = 0;
  int32_t modal_depth = 0;

  SrcCreationJob src_creation;

  // background data session of the base being entered
  std::shared_ptr<BackgroundDataSessionTask> background_data_session;
  std::future<BackgroundDataSessionResult> background_data_session_future;

  // entering a base
  // The lock file "1zu7.lck" of the open base (a system handle), held from the lock until the
  // session closes or the attempt fails.
  void* lock_file = nullptr;
  bool locked_exclusively = false;
  std::u16string current_base_path;
  int32_t configuration_authority = kConfigurationSourceNone;  // 1 Src, 2 MD
  int32_t startup_state = 0;  // 1 started, 2 model handed over, 3 model failed
  // Advanced by every invalidation and once more by each successful lock; results of another
  // generation belong to an earlier entry.
  uint64_t startup_generation = 0;
  std::future<StartupPreloadResult> preload_future;
  std::future<StartupGlobalModuleResult> global_module_future;
  bool global_module_future_taken = false;
  uint64_t entry_start_tick = 0;
  uint64_t preload_start_tick = 0;
  uint64_t model_handed_over_tick = 0;
  uint64_t business_session_start_tick = 0;
  uint64_t business_session_end_tick = 0;
  bool defer_business_session = false;
  bool eager_business_session = false;
  // 0 not decided, 1 no users in the base (authorization off), 3 logged in.
  int32_t authorization_state = 0;
  UserRecord logged_in_user;
  // The stage texts of the current entry in the order they were shown.
  std::vector<std::u16string> stage_history;

  // the configuration model of the open session
  std::shared_ptr<const application::ApplicationModel> model;
  std::shared_ptr<metadata::MetadataUniverse> metadata_index;
  bool model_index_ready = false;
  std::u16string model_index_error;
  std::u16string model_identity;  // identifies the loaded model (the runtime binding key)
  std::shared_ptr<source::SrcWorkspace> source_root;  // the validated Src root, kind 1
  bool source_root_accepted = false;
  // The Src registration's binding key (set with src_registration_active at the hand-over), the
  // session's publisher into the source tree with its validators, and the session's bundle of
  // compiled modules (a new, empty one for every source-tree session; none otherwise).
  std::u16string src_registration_binding_key;
  std::shared_ptr<configuration::BundlePublisher> source_publisher;
  std::shared_ptr<const CompiledModuleBundle> compiled_module_bundle;
  std::u16string runtime_note;
  // Prepared global module and the other start-up programs shared by the session's forms.
  std::shared_ptr<SessionRuntimeRecord> session_runtime = std::make_shared<SessionRuntimeRecord>();
  // The outcome of the global module's preparation at the session start: "ok" or its error.
  std::string global_module_outcome;

  // data of the open session, made on first use
  std::shared_ptr<ApplicationDataSession> data_session;
  std::shared_ptr<data::DbfApplicationDataProvider> data_provider;
  // The native worker of the session, while one was started (the legacy platform installed);
  // attached to the provider as its backend hooks while it runs.
  std::shared_ptr<native_worker::INativeWorkerSession> native_worker;
  std::u16string user_settings_folder;  // "Настройки" of the base, made when first needed
  bool user_settings_watched = false;
  // The session clock, opened with the settings folder: the session's system parameters and
  // their loaded flag, the date last seen, the watch on the base folder's files, the tick of the
  // last poll and the last snapshot of the base's data files.
  module::SystemParameters session_system_parameters;
  bool system_parameters_loaded = false;
  LocalDate date_last_seen;
  std::shared_ptr<platform::DirectoryChangeWatch> base_change_watch;
  uint64_t last_poll_tick = 0;
  BaseFileSnapshot data_files_snapshot;
  bool on_demand_startup = false;
  int32_t on_demand_stage = 0;  // 0 none, 1 running, 2 done, 3 failed

  // interface of the session beside the layout and commands above (the user's interface and
  // rights names are user_interface_name and user_rights_name)
  int32_t interface_object_kind = 0;  // 0 none, 1 catalogs, 2 documents, 3 journals
  int32_t interface_diagnostics = 0;
  bool menus_built = false;

  // start-up identity
  uint64_t session_identity = 0;
  uint64_t process_start_tick = 0;

  // runtime services of the open base
  // The runtime library bound by the session start-up (bind_runtime_library): its handle, entry
  // points, detail text and configuration entries; its snapshot exports serve the entries.
  RuntimeLibrarySession runtime_binding;
  // The legacy platform's resource library, held for the session.
  form::ResourceModule resource_module;
  // The last form read out of the configuration file by read_md_form_dialog_stream.
  form::ObjectFormDescription md_form;

  // the runtime shell of the session (app/shell/): its children, the runtime windows and the
  // workspace that holds them in the classic mode; closing (above) is set while the session
  // shuts down
  WindowHandle shell_toolbar = nullptr;
  WindowHandle shell_content = nullptr;
  WindowHandle shell_tabs = nullptr;
  WindowHandle shell_close_all = nullptr;
  WindowHandle shell_status = nullptr;
  WindowHandle shell_message_edit = nullptr;
  // The message log: the separate log window of a session without a shell panel (its edit is
  // then shell_message_edit), whether the language session's output is connected to the log, and
  // the freeze of informational output (information and clearing are dropped while it is set).
  WindowHandle external_message_window = nullptr;
  bool session_messages_connected = false;
  bool informational_output_frozen = false;
  std::u16string window_title;
  std::vector<RuntimeWindowEntry> runtime_windows;
  WindowHandle active_runtime_window = nullptr;
  std::shared_ptr<WorkspaceWindowManager> workspace;
  // Both clear before a new window is adopted into the workspace.
  bool workspace_adoption_blocked = false;
  uint32_t workspace_adoption_holds = 0;
  bool first_paint_seen = false;
  bool api_driven_start = false;
  // Running module and editor operations; the shell closes when the depth returns to 0.
  int32_t busy_depth = 0;
  bool deferred_close = false;
  std::vector<DeferredRelease> deferred_releases;
  bool background_data_session_acknowledged = false;
  uint64_t activation_generation = 0;
  // The business session (global module) still has to start in the shell (WM_APP+0x88).
  bool global_module_pending = false;
  bool ai_start_pending = false;
  bool ai_start_running = false;
  bool ai_start_failed = false;
  // The configuration object that the last interface command opened.
  NavigatorEntry current_interface_object;
  // What the session cannot do yet, and the notices already shown (operation, line feed, reason).
  OperationNotices operation_notices;
  std::set<std::string> shown_operation_notices;
};

// Reads one environment variable; empty optional when it is not set.
using EnvironmentReader = std::function<std::optional<std::u16string>(std::u16string_view)>;

// The process environment.
EnvironmentReader process_environment();

// Applies the launch options and the environment switches to the state: the API own session,
// the authority override, the fast-runtime switches, the external report and the copied fields.
// The password is protected in the state and wiped from the options.
void apply_launch_options(State& state, LaunchOptions& options,
                          const EnvironmentReader& environment);
inline void apply_launch_options(State& state, LaunchOptions&& options,
                                 const EnvironmentReader& environment) {
  apply_launch_options(state, options, environment);
}

// True when start-up timing traces are asked for: never with fast runtime; otherwise exactly
// when "PELMORA77_STARTUP_TIMING" is the one character "1". Read anew on every call.
bool startup_timing_enabled(const State& state, const EnvironmentReader& environment);
bool startup_timing_enabled(const State& state);

// The process-wide acceptance flag: under it the built-in question and warning dialogs answer
// at once without showing. Raised by apply_launch_options when an acceptance switch is on.
bool acceptance_flag();

// The last used base: the settings text "LauncherLastDatabasePath", empty when absent.
std::u16string read_last_database_path(IUserRegistry& registry);

// The root folder of the session's accepted source tree; empty without one.
std::u16string src_root_folder(const State& state);

// The 64-bit session identity from a tick count and the process id.
uint64_t make_session_identity(uint64_t tick, uint32_t process_id);

}  // namespace pelmora77
