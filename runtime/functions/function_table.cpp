// The registration table of the built-in string, number, date, conversion, format and spelling
// functions, Пропись, and their entry into a global context.
#include "runtime/functions/function_table.h"

#include <map>
#include <mutex>

#include "core/text/text.h"
#include "core/value/runtime/runtime_responses.h"
#include "platform/file_system.h"
#include "runtime/functions/conversions.h"
#include "runtime/functions/function_bodies.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/string_functions.h"
#include "runtime/registry/global_context.h"
#include "runtime/system/runtime_session_state.h"

namespace pelmora77::module {

namespace {

constexpr uint32_t kAny = 0xFFFFFFFFu;

void replace_spelling_tables(const FunctionServices& services, SpellingTables tables) {
  if (!services.session) return;
  std::lock_guard<std::recursive_mutex> lock(services.session->mutex);
  services.session->functions.spelling = std::move(tables);
}

bool is_absolute_path(std::string_view path) {
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return true;
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

RuntimeResponse load_spelling_file(const FunctionServices& services, std::string_view path_text) {
  std::string path(path_text);
  if (!is_absolute_path(path)) {
    if (services.database_directory.empty())
      return make_error_response("spelling-relative-path-unavailable");
    std::string joined = services.database_directory;
    if (joined.back() != '\\' && joined.back() != '/') joined.push_back('/');
    path = joined + path;
  }
  const std::u16string wide = utf8_to_utf16(path);
  platform::PathInfo info;
  const bool known = platform::path_info(wide, &info);
  if (!known || info.kind != platform::PathKind::file || info.size == 0) {
    const size_t slash = path.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (text::utf8_fold_case(name) == "1zu7.spl") {
      replace_spelling_tables(services, SpellingTables::built_in());
      return make_value_response(RuntimeValue());
    }
    return make_error_response("spelling-file-not-found");
  }
  if (info.size > 65536) return make_error_response("spelling-file-too-large");
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(wide, 65536, &bytes))
    return make_error_response("spelling-file-open-failed");
  if (bytes.size() < info.size) return make_error_response("spelling-file-invalid");
  SpellingTables tables;
  if (!parse_spelling_file(
          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), tables))
    return make_error_response("spelling-file-invalid");
  replace_spelling_tables(services, std::move(tables));
  return make_value_response(RuntimeValue());
}

}  // namespace

RuntimeResponse spelling(const FunctionCall& call) {
  if (call.arguments.empty() ||
      (call.arguments[0].kind() == runtime_kind::text && call.arguments[0].text().empty() &&
       call.arguments[0].value_kind() != value::kind::date)) {
    replace_spelling_tables(call.services, SpellingTables::built_in());
    return make_value_response(RuntimeValue());
  }
  const RuntimeValue& source = call.arguments[0];
  if (is_string_value(source)) return load_spelling_file(call.services, source.text());
  if (source.value_kind() == value::kind::value_list)
    return make_error_response("spelling-value-list-service-unavailable");
  return make_error_response("spelling-string-or-value-list-required");
}

namespace {

template <RuntimeResponse (*Body)(const Arguments&)>
RuntimeResponse plain(const FunctionCall& call) {
  return Body(call.arguments);
}

RuntimeResponse upper(const FunctionCall& c) { return change_case(c.arguments, true); }
RuntimeResponse lower(const FunctionCall& c) { return change_case(c.arguments, false); }
RuntimeResponse left(const FunctionCall& c) { return edge_substring(c.arguments, true); }
RuntimeResponse right(const FunctionCall& c) { return edge_substring(c.arguments, false); }
RuntimeResponse trim_left(const FunctionCall& c) { return trim_text(c.arguments, true, false); }
RuntimeResponse trim_right(const FunctionCall& c) { return trim_text(c.arguments, false, true); }
RuntimeResponse trim_all(const FunctionCall& c) { return trim_text(c.arguments, true, true); }
RuntimeResponse to_string(const FunctionCall& c) {
  return present_value_as_string(c.arguments[0], c.services.value_resolver);
}
RuntimeResponse to_number(const FunctionCall& c) { return convert_value_to_number(c.arguments[0]); }
RuntimeResponse type_name(const FunctionCall& c) {
  return make_value_response(
      make_runtime_value_from_text(value::kind::scalar, value_type_name(c.arguments[0])));
}
RuntimeResponse type_code(const FunctionCall& c) { return value_type_code(c.arguments[0]); }
RuntimeResponse minimum(const FunctionCall& c) { return extreme_value(c.arguments, false); }
RuntimeResponse maximum(const FunctionCall& c) { return extreme_value(c.arguments, true); }

}  // namespace

const std::vector<FunctionRow>& core_function_rows() {
  static const std::vector<FunctionRow> rows = {
      // Strings.
      {"Врег", {"Upper", "UpРег"}, 1, 1, false, upper},
      {"Нрег", {"Lower"}, 1, 1, false, lower},
      {"КодСимв", {"Asc", "Asс"}, 1, 1, false, plain<character_code>},
      {"Лев", {"Left"}, 2, 2, false, left},
      {"Прав", {"Right"}, 2, 2, false, right},
      {"Найти", {"Find"}, 2, 2, false, plain<find_substring>},
      {"СтрЧислоВхождений", {"StrCountOccur"}, 2, 2, false, plain<count_occurrences>},
      {"СтрЗаменить", {"StrReplace"}, 3, 3, false, plain<replace_substrings>},
      {"СтрКоличествоСтрок", {"StrLineCount"}, 1, 1, false, plain<line_count>},
      {"СтрПолучитьСтроку", {"StrGetLine"}, 2, 2, false, plain<get_line>},
      {"СокрЛ", {"TrimL"}, 1, 1, false, trim_left},
      {"СокрП", {"TrimR"}, 1, 1, false, trim_right},
      {"СокрЛП", {"TrimAll"}, 1, 1, false, trim_all},
      {"Сред", {"Mid"}, 2, 3, false, plain<middle_substring>},
      {"СтрДлина", {"StrLen"}, 1, 1, false, plain<string_length>},
      {"Симв", {"Chr"}, 1, 1, false, plain<character_of_code>},
      // Conversions.
      {"Строка", {"String"}, 1, 1, false, to_string},
      {"Число", {"Number"}, 1, 1, false, to_number},
      {"ТипЗначенияСтр", {"ValueTypeStr"}, 1, 1, false, type_name},
      {"ТипЗначения", {"ValueType"}, 1, 1, false, type_code},
      {"Мин", {"Min"}, 1, kAny, false, minimum},
      {"Макс", {"Max", "Мах"}, 1, kAny, false, maximum},
      // Numbers.
      {"Окр", {"Round"}, 1, 3, false, round_number},
      {"Цел", {"Int"}, 1, 1, false, integer_part},
      // Dates and periods.
      {"НачМесяца", {"BegOfMonth"}, 1, 1, false, begin_of_month},
      {"КонМесяца", {"EndOfMonth"}, 1, 1, false, end_of_month},
      {"КонКвартала", {"EndOfQuart"}, 1, 1, false, end_of_quarter},
      {"Дата", {"Date"}, 1, 3, false, make_date},
      {"НомерДняНедели", {"GetDayOfWeek"}, 1, 1, false, day_of_week_number},
      {"НомерНеделиГода", {"GetWeekOfYear"}, 1, 1, false, week_of_year},
      {"ДобавитьМесяц", {"AddMonth"}, 2, 2, false, add_month},
      {"ДатаГод", {"GetYear"}, 1, 1, false, date_year},
      {"ПериодСтр", {"PeriodStr", "Рег1odStr"}, 2, 2, false, period_string},
      {"НачалоСтандартногоИнтервала",
       {"BegOfStandardRange", "BegOfStandrdRange"},
       0,
       1,
       true,
       begin_of_standard_range},
      {"КонецСтандартногоИнтервала", {"EndOfStandardRange"}, 0, 1, true, end_of_standard_range},
      {"РабочаяДата", {"WorkingDate"}, 0, 2, true, working_date},
      {"НачалоПериодаБИ",
       {"BeginOfPeriodBT", "BeginOfРег1odBT"},
       0,
       0,
       false,
       begin_of_accounting_period},
      {"КонецПериодаБИ", {"EndOfPeriodBT", "EndOfРег1odBT"}, 0, 0, false, end_of_accounting_period},
      // Format and spelling.
      {"Формат", {"Format"}, 2, 2, false, format_value},
      {"Пропись", {"Spelling"}, 0, 1, true, spelling},
  };
  return rows;
}

const FunctionRow* find_core_function(std::string_view name) {
  static const std::map<std::string, const FunctionRow*> index = [] {
    std::map<std::string, const FunctionRow*> names;
    for (const FunctionRow& row : core_function_rows()) {
      names.emplace(text::utf8_fold_case(row.russian), &row);
      for (const std::string_view alias : row.aliases) {
        if (!alias.empty()) names.emplace(text::utf8_fold_case(alias), &row);
      }
    }
    return names;
  }();
  const auto found = index.find(text::utf8_fold_case(name));
  return found == index.end() ? nullptr : found->second;
}

RuntimeResponse call_core_function(const FunctionRow& row, const RuntimeRequest& request,
                                   const FunctionServices& services) {
  const FunctionCall call{request, request.arguments, services};
  return row.body(call);
}

bool register_core_functions(GlobalContext& global, const FunctionServices& services) {
  global.add_group(kCoreLanguageGroup);
  RuntimeMethodRegistry& registry = global.registry();
  bool all = true;
  for (const FunctionRow& row : core_function_rows()) {
    RuntimeMethodRegistry::MethodEntry entry;
    entry.kind = request_kind::global_name;
    entry.owner = std::string(row.russian);
    entry.member = std::string(row.russian);
    entry.min_arguments = row.min_arguments;
    entry.max_arguments = row.max_arguments;
    entry.changes_state = row.changes_state;
    entry.group = std::string(kCoreLanguageGroup);
    const FunctionRow* target = &row;
    entry.handler = [target, services](const RuntimeRequest& request) {
      return call_core_function(*target, request, services);
    };
    if (!registry.add_method(std::move(entry))) {
      all = false;
      continue;
    }
    for (const std::string_view alias : row.aliases) {
      if (alias.empty()) continue;
      RuntimeMethodRegistry::MemberDeclaration declaration;
      declaration.kind = request_kind::global_name;
      declaration.owner = declaration.member = std::string(alias);
      declaration.target_owner = declaration.target_member = std::string(row.russian);
      all = registry.declare_member(declaration) && all;
    }
  }
  return all;
}

}  // namespace pelmora77::module
