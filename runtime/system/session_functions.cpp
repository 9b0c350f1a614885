// The catalogue's functions of the session and its environment (the user, the computer, the
// directories, rights, transactions, the caption, the numbering prefixes, external components,
// applications, templates and empty values), and the date family of one date argument.
#include <memory>
#include <utility>

#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/text_helpers.h"
#include "runtime/registry/call_conventions.h"
#include "runtime/system/core_catalogue.h"

namespace pelmora77::module {

namespace {

using Handler = RuntimeMethodRegistry::Handler;

CoreFunction session_function(std::string name, uint32_t min_arguments, uint32_t max_arguments,
                              Handler handler, std::vector<std::string> aliases = {},
                              std::vector<std::string> entries = {}) {
  CoreFunction row;
  row.name = std::move(name);
  row.min_arguments = min_arguments;
  row.max_arguments = max_arguments;
  row.handler = std::move(handler);
  row.aliases = std::move(aliases);
  row.entries = std::move(entries);
  return row;
}

RuntimeResponse text_response(std::string_view text) {
  return make_value_response(RuntimeValue::from_text(text));
}

RuntimeResponse tagged_text_response(std::string_view text) {
  return make_value_response(make_runtime_value_from_text(value::kind::string, text));
}

std::string with_trailing_separator(std::string directory) {
  if (!directory.empty() && directory.back() != '\\' && directory.back() != '/')
    directory.push_back('\\');
  return directory;
}

// Calls a service that answers a request; the prefix names its codes.
Handler service_call(ServiceCall service, std::string prefix, bool unhandled_code) {
  return [service = std::move(service), prefix = std::move(prefix),
          unhandled_code](const RuntimeRequest& request) {
    if (!service) return make_error_response(prefix + "-service-unavailable");
    RuntimeResponse response = service(request);
    if (!response.handled && unhandled_code)
      return make_error_response(prefix + "-service-unhandled");
    return response;
  };
}

std::string file_name_part(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

value::V7Date current_local_date_time(const std::function<value::V7Date()>& clock) {
  if (clock) return clock();
  return local_date_time();
}

std::vector<CoreFunction> session_functions(const CoreCatalogueInputs& inputs) {
  const RuntimeEnvironment& environment = inputs.environment;
  const RuntimeLanguageServices& services = inputs.services;
  const std::shared_ptr<RuntimeSessionState> session = environment.session_state;
  std::vector<CoreFunction> rows;

  rows.push_back(session_function(
      "ПравоДоступа", 2, 2,
      [check = environment.access_right_check](const RuntimeRequest& request) {
        const RuntimeValue& right = request.arguments[0];
        const RuntimeValue& object = request.arguments[1];
        if (right.kind() != runtime_kind::text || object.kind() != runtime_kind::text)
          return make_error_response("access-right-arguments-invalid");
        return make_number_response(check && check(right.text(), object.text()) ? 1 : 0);
      },
      {}, {"AccessRight"}));
  rows.push_back(
      session_function("НачатьТранзакцию", 0, 0,
                       service_call(services.transactions, "database-transaction", false), {},
                       {"ЗафиксироватьТранзакцию", "ОтменитьТранзакцию", "BeginTransaction",
                        "CommitTransaction", "CoinmitTransation", "RollBackTransaction"}));
  rows.push_back(session_function(
      "КаталогПрограммы", 0, 0,
      [directory = with_trailing_separator(environment.program_directory)](const RuntimeRequest&) {
        return text_response(directory);
      },
      {}, {"BinDir"}));
  if (!environment.module_file_path.empty() || environment.module_file_path_known) {
    CoreFunction path = session_function(
        "РасположениеФайла", 2, 2,
        [path = environment.module_file_path](const RuntimeRequest& request) {
          if (request.arguments.size() != 2) return make_error_response("arity-mismatch");
          if (path.empty()) return make_error_response("file-location-unavailable");
          const size_t separator = path.find_last_of("\\/");
          if (separator == std::string::npos || separator + 1 == path.size())
            return make_error_response("file-location-invalid");
          RuntimeResponse response = make_undefined_response();
          response.out_arguments.resize(2);
          response.out_arguments[0] =
              make_runtime_value_from_text(value::kind::string, path.substr(0, separator) + "\\");
          response.out_arguments[1] =
              make_runtime_value_from_text(value::kind::string, path.substr(separator + 1));
          response.out_arguments_set = true;
          return response;
        },
        {}, {"FilePath"});
    path.changes_state = true;
    rows.push_back(std::move(path));
  }
  rows.push_back(
      session_function("ЗаголовокСистемы", 1, 1,
                       [caption = environment.system_caption](const RuntimeRequest& request) {
                         const RuntimeValue& text = request.arguments[0];
                         if (text.kind() != runtime_kind::text)
                           return make_error_response("system-caption-required");
                         if (!caption) return make_error_response("system-caption-unavailable");
                         if (!caption(text.text()))
                           return make_error_response("system-caption-failed");
                         return make_value_response(text);
                       },
                       {}, {"SystemCaption"}));
  CoreFunction prefix = session_function(
      "ПрефиксАвтоНумерации", 2, 2,
      [session](const RuntimeRequest& request) {
        const RuntimeValue& object = request.arguments[0];
        const RuntimeValue& text = request.arguments[1];
        const std::string folded =
            object.kind() == runtime_kind::text ? text::utf8_copy_or_empty(object.text()) : "";
        const bool named = [&] {
          for (const std::string_view head : {"справочник.", "документ."}) {
            if (folded.size() > head.size() && folded.compare(0, head.size(), head) == 0)
              return true;
          }
          return false;
        }();
        if (!named) return make_error_response("auto-number-prefix-object-name-invalid");
        if (text.kind() != runtime_kind::text)
          return make_error_response("auto-number-prefix-string-required");
        std::lock_guard<std::recursive_mutex> lock(session->mutex);
        session->auto_number_prefixes[folded] = std::string(text.text());
        return make_undefined_response();
      },
      {"AutoNumPrefix"});
  prefix.changes_state = true;
  rows.push_back(std::move(prefix));

  // One adaptor answers each captured text.
  const std::pair<const char*, std::pair<const char*, std::string>> facts[] = {
      {"ИмяПользователя", {"UserName", environment.user_name}},
      {"ПолноеИмяПользователя", {"UserFullName", environment.full_user_name}},
      {"ИмяКомпьютера", {"ComputerName", environment.computer_name}},
      {"НазваниеИнтерфейса", {"UserInterfaceName", environment.interface_name}},
  };
  for (const auto& [russian, english_and_text] : facts) {
    rows.push_back(session_function(
        russian, 0, 0,
        [text = english_and_text.second](const RuntimeRequest&) { return text_response(text); }, {},
        {english_and_text.first}));
  }
  rows.push_back(session_function("МонопольныйРежим", 0, 0,
                                  [exclusive = environment.exclusive_mode](const RuntimeRequest&) {
                                    return make_number_response(exclusive ? 1 : 0);
                                  },
                                  {}, {"ExclusiveMode"}));
  rows.push_back(
      session_function("НазваниеНабораПрав", 0, 1,
                       [name = environment.rights_set_name](const RuntimeRequest& request) {
                         if (request.arguments.size() > 1)
                           return make_error_response("rights-name-arity-mismatch");
                         int64_t option = 0;
                         if (!request.arguments.empty()) {
                           const RuntimeValue& argument = request.arguments[0];
                           if (argument.kind() != runtime_kind::integer ||
                               (argument.integer() != 0 && argument.integer() != 1))
                             return make_error_response("rights-name-option-required");
                           option = argument.integer();
                         }
                         return text_response(option == 1 ? std::string() : name);
                       },
                       {"RightName"}));
  CoreFunction load = session_function(
      "ЗагрузитьВнешнююКомпоненту", 1, 1,
      [loader = services.external_component_loader,
       registry = inputs.registry](const RuntimeRequest& request) {
        const RuntimeValue& file = request.arguments[0];
        if (file.kind() != runtime_kind::text || file.text().empty())
          return make_error_response("external-component-file-name-required");
        if (registry && registry->is_external_component_ready(file.text()))
          return make_number_response(1);
        const std::string name = ascii_lower(file_name_part(file.text()));
        if (name != "skiff.dll") {
          RuntimeResponse skipped = make_number_response(0);
          skipped.code = "external-component-skipped-policy";
          return skipped;
        }
        if (!loader) return make_error_response("external-component-native-host-unavailable");
        std::string error;
        if (!loader(file.text(), error))
          return make_error_response(error.empty() ? "external-component-load-failed" : error);
        return make_number_response(1);
      },
      {"LoadAddIn"});
  load.changes_state = true;
  rows.push_back(std::move(load));
  rows.push_back(
      session_function("ЗапуститьПриложение", 1, 1,
                       [runner = services.application_runner](const RuntimeRequest& request) {
                         if (request.arguments[0].kind() != runtime_kind::text)
                           return make_error_response("run-application-command-required");
                         if (!runner)
                           return make_error_response("run-application-service-unavailable");
                         RuntimeResponse response = runner(request);
                         if (!response.handled)
                           return make_error_response("run-application-service-unhandled");
                         return response;
                       },
                       {"RunApp"}));
  rows.push_back(
      session_function("Шаблон", 1, 1,
                       [renderer = services.template_renderer](const RuntimeRequest& request) {
                         if (request.arguments[0].kind() != runtime_kind::text)
                           return make_error_response("template-source-required");
                         if (!renderer) return make_error_response("template-renderer-unavailable");
                         RuntimeResponse response = renderer(request);
                         if (!response.handled || !response.ok)
                           return make_error_response("template-render-failed");
                         return response;
                       },
                       {}, {"Template"}));
  rows.push_back(
      session_function("ПолучитьПустоеЗначение", 0, 1,
                       [resolver = services.empty_value_type_resolver,
                        factory = services.empty_value_factory](const RuntimeRequest& request) {
                         if (!resolver || !factory)
                           return make_error_response("empty-value-type-unresolved");
                         RuntimeResponse type = resolver(request);
                         if (!type.handled || !type.ok)
                           return make_error_response("empty-value-type-unresolved");
                         RuntimeRequest make = request;
                         make.arguments.assign(1, type.value);
                         RuntimeResponse made = factory(make);
                         if (!made.handled)
                           return make_error_response("empty-value-type-unresolved");
                         return made;
                       },
                       {"GetEmptyValue"}));

  // The environment group.
  auto environment_row = [&](CoreFunction row) {
    row.group = kEnvironmentGroup;
    rows.push_back(std::move(row));
  };
  environment_row(
      session_function("КаталогИБ", 0, 0,
                       [directory = environment.database_directory](const RuntimeRequest&) {
                         if (directory.empty())
                           return make_error_response("database-directory-unavailable");
                         return tagged_text_response(directory);
                       },
                       {"IBDir", "КаталогБазыДанных"}));
  environment_row(session_function("ТекущаяИБКод", 0, 0,
                                   [](const RuntimeRequest&) { return tagged_text_response(""); },
                                   {}, {"CurrentIBCode"}));
  environment_row(session_function(
      "КаталогВременныхФайлов", 0, 0,
      [directory =
           with_trailing_separator(environment.temporary_directory)](const RuntimeRequest&) {
        if (directory.empty()) return make_error_response("temporary-directory-unavailable");
        return tagged_text_response(directory);
      },
      {}, {"TempDir", "TempFilesDir"}));
  environment_row(session_function("КаталогПользователя", 0, 0,
                                   [directory = environment.user_directory](const RuntimeRequest&) {
                                     std::string folder = directory;
                                     while (!folder.empty() &&
                                            (folder.back() == '\\' || folder.back() == '/'))
                                       folder.pop_back();
                                     if (folder.empty())
                                       return make_error_response("user-directory-unavailable");
                                     return tagged_text_response(folder + "\\");
                                   },
                                   {}, {"UserDir"}));
  return rows;
}

std::vector<CoreFunction> date_family_functions(const CoreCatalogueInputs& inputs) {
  std::vector<CoreFunction> rows;
  rows.push_back(session_function("ТекущаяДата", 0, 0,
                                  [clock = inputs.environment.clock](const RuntimeRequest&) {
                                    value::V7Date today = current_local_date_time(clock);
                                    today.hour = today.minute = today.second = 0;
                                    return make_date_response(today);
                                  },
                                  {"CurDate"}));

  // The functions of one date argument: a date result (time 00:00:00) or a number result.
  using DateStep = value::V7Date (*)(value::V7Date);
  using DateNumber = int64_t (*)(const value::V7Date&);
  struct DateRow {
    const char* russian;
    std::vector<std::string> english;
    const char* code;
    DateStep step;
    DateNumber number;
  };
  const DateRow family[] = {
      {"НачКвартала",
       {"BegOfQuart"},
       "begin-of-quarter-date-invalid",
       [](value::V7Date d) {
         d.month = static_cast<uint8_t>(3 * ((d.month - 1) / 3) + 1);
         d.day = 1;
         return d;
       },
       nullptr},
      {"НачГода",
       {"BegOfYear"},
       "begin-of-year-date-invalid",
       [](value::V7Date d) {
         d.month = 1;
         d.day = 1;
         return d;
       },
       nullptr},
      {"КонГода",
       {"EndOfYear"},
       "end-of-year-date-invalid",
       [](value::V7Date d) {
         d.month = 12;
         d.day = 31;
         return d;
       },
       nullptr},
      {"НачНедели",
       {"BegOfWeek"},
       "begin-of-week-date-invalid",
       [](value::V7Date d) { return step_date_days(d, -value::day_of_week(d)); },
       nullptr},
      {"КонНедели",
       {"EndOfWeek"},
       "end-of-week-date-invalid",
       [](value::V7Date d) { return step_date_days(d, 6 - value::day_of_week(d)); },
       nullptr},
      {"ДатаЧисло",
       {"GetDay"},
       "date-day-value-invalid",
       nullptr,
       [](const value::V7Date& d) -> int64_t { return d.day; }},
      {"ДатаМесяц",
       {"GetMonth", "GetMonbh"},
       "date-month-value-invalid",
       nullptr,
       [](const value::V7Date& d) -> int64_t { return d.month; }},
      {"НомерДняГода",
       {"GetDayOfYear"},
       "day-of-year-value-invalid",
       nullptr,
       [](const value::V7Date& d) -> int64_t { return value::day_of_year(d); }},
  };
  for (const DateRow& row : family) {
    rows.push_back(session_function(
        row.russian, 1, 1,
        [code = row.code, step = row.step, number = row.number](const RuntimeRequest& request) {
          if (number && is_empty_date_argument(request.arguments[0]))
            return make_number_response(0);
          value::V7Date date;
          if (!read_date_argument(request, date) || !value::is_valid_date(date))
            return make_error_response_cstr(code);
          if (number) return make_number_response(number(date));
          value::V7Date result = step(date);
          result.hour = result.minute = result.second = 0;
          return make_date_response(result);
        },
        row.english));
  }
  return rows;
}

}  // namespace pelmora77::module
