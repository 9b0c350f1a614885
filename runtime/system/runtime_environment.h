// The two records on which the core functions of the language are built: the session facts and
// callbacks of the module context being assembled (RuntimeEnvironment), and the services of the
// runtime shell and of the data side that the functions call (RuntimeLanguageServices). Both are
// passed by value to register_core_language_methods; every handler captures copies of the fields
// it uses, so nothing refers back to the records afterwards.
//
// Promises: an empty callback means the service is absent; the functions built on it then answer
// their "-service-unavailable" code (or "capability-unavailable" when their group depends on it)
// and never block. Nothing here touches a window: the shell fills the services.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_call.h"
#include "runtime/collections/collection_services.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {

// A line for the message window, or the request to clear it.
struct MessageWindowRequest {
  bool clear = false;
  std::string text;  // UTF-8
  // 0 the markers "I"/"i", 1 "!", 2 "!!", 3 "!!!", 4 "." (the default), 5 " ".
  uint8_t kind = 4;
};

struct MessageWindowResult {
  bool ok = true;
  std::string code;  // may be empty
};

struct WarningDialogRequest {
  std::string text;
  uint64_t timeout_milliseconds = 0;  // 0: none
};

struct WarningDialogResult {
  bool ok = true;
  std::string message;
};

struct QuestionDialogRequest {
  std::string text;
  uint8_t buttons = 0;  // 0..5
  uint64_t timeout_milliseconds = 0;
};

struct QuestionDialogResult {
  bool ok = true;
  // -1 timeout, 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
  int8_t answer = 1;
  std::string message;
};

// A list of text lines shown, or offered for editing, in the shell's modal text editor.
struct TextEditorRequest {
  std::string title;               // UTF-8; the editor shows "Текст" when empty
  std::string file_path;           // when set, closing the editor asks whether to save to this file
  std::vector<std::string> lines;  // UTF-8, one entry per line
  bool read_only = false;
  uint32_t option = 0;  // carried along unchanged
};

struct TextEditorResult {
  bool accepted = false;           // closed through its close path
  bool changed = false;            // the text differs from the one shown (never when read-only)
  bool save_to_file = false;       // the user chose to save the text to the request's file path
  std::vector<std::string> lines;  // UTF-8, filled when changed
  // "ok" after a normal close; "text-editor-class-unavailable" or
  // "text-editor-window-create-failed" when the editor could not open; empty when the window went
  // away otherwise.
  std::string code;
};

using ServiceCall = std::function<RuntimeResponse(const RuntimeRequest&)>;

// Writes rows of values under the named columns into the value table the target value names;
// false with an error text (may be empty) when it cannot.
using ReferenceTableWriter =
    std::function<bool(const RuntimeValue& target, const std::vector<std::string>& columns,
                       const std::vector<std::vector<RuntimeValue>>& rows, std::string& error)>;

struct RuntimeEnvironment {
  std::string database_directory;  // UTF-8
  std::string saved_values_path;
  std::shared_ptr<RuntimeSessionState> session_state;
  std::function<value::V7Date()> clock;  // local date and time; empty: the computer's clock
  std::string user_name;
  std::string interface_name;
  std::string program_directory;
  std::string temporary_directory;
  std::function<bool(std::string_view caption)> system_caption;
  std::string rights_set_name;
  std::function<bool(std::string_view, std::string_view)> access_right_check;
  std::string module_file_path;
  int32_t default_two_digit_year_beginning = 1950;
  std::string user_directory;
  std::string computer_name;
  bool exclusive_mode = false;
  bool module_file_path_known = false;
  ServiceCall file_dialogs;
  std::function<bool(std::string_view path)> file_write_allowed;  // empty: every write allowed
  std::string full_user_name;
  uint32_t http_timeout_ms = 30000;
  // The accounting period's begin and end, or an error text (empty: read from the saved values).
  std::function<bool(value::V7Date& begin, value::V7Date& end, std::string& error)>
      accounting_period_source;
  // The shared value behind a language value the bridge cannot restore (metadata items, legacy
  // catalog and document objects, references without presentation, accounting operations);
  // consulted by "Строка" and "Формат". Empty: those values fail as unpresentable.
  std::function<value::SharedV7Value(const RuntimeValue&)> value_resolver;
};

struct RuntimeLanguageServices {
  ServiceCall trim_value_presentation;
  ServiceCall template_renderer;
  std::function<TextEditorResult(const TextEditorRequest&)> text_editor;
  ServiceCall transactions;
  // The string presentation of a value (the request's first argument).
  ServiceCall value_presentation;
  ServiceCall empty_value_type_resolver;
  ServiceCall empty_value_factory;
  ServiceCall saved_value_writer;
  ServiceCall saved_value_reader;
  ServiceCall value_file_reader;
  ServiceCall value_file_writer;
  ServiceCall value_to_internal_string;
  ServiceCall value_from_internal_string;
  // The data side of the reference functions. The list reader answers a value list's items as
  // the response's out-arguments; the two searches answer their findings as out-arguments too,
  // the reference search in rows of three (object, reference, comment); the list writer gets
  // the list and the objects to add as the request's arguments.
  ServiceCall value_list_reader;
  ServiceCall reference_list_writer;
  ServiceCall marked_object_search;
  ReferenceTableWriter value_list_writer;
  ServiceCall reference_search;
  ServiceCall physical_delete;
  std::function<QuestionDialogResult(const QuestionDialogRequest&)> question_dialog;
  ServiceCall value_input;
  ServiceCall subconto_kind_input;
  ServiceCall chart_of_accounts_input;
  ServiceCall period_input;
  std::function<WarningDialogResult(const WarningDialogRequest&)> warning_dialog;
  // The choice of a row or value of a value table or value list, and the marks of a list.
  std::function<SelectionDialogResult(const SelectionDialogRequest&)> selection_dialog;
  // The runtime's message output: "Сообщить" and "ОчиститьОкноСообщений" reach it.
  std::function<MessageWindowResult(const MessageWindowRequest&)> message_window;
  ServiceCall registration_journal;
  std::function<MessageWindowResult(std::string_view)> status_line;
  std::function<RuntimeResponse(
      const std::optional<RuntimeSessionState::IdleCallbackRegistration>&)>
      idle_processing_host;
  std::function<bool(std::string_view file, std::string& error)> external_component_loader;
  ServiceCall application_runner;
  ServiceCall form_opener;
  ServiceCall modal_form_opener;
  ServiceCall choice_form_opener;
  ServiceCall choice_value_setter;
  ServiceCall choice_value_getter;
  ServiceCall choice_form_context;
};

// The current directory of the "filesystem" object, shared by its handlers of one registration.
struct FilesystemWorkingDirectory {
  std::mutex mutex;
  std::string current;  // UTF-8
};

}  // namespace pelmora77::module
