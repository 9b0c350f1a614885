// The language's own objects: the file system object and its shared working directory, the text
// object kept in the session state, the legacy HTTP add-in, and the HTTP and DOM automation
// names. Files, HTTP and dialogs are not served by this library yet: their entries exist and
// answer "capability-unavailable", and the refused members answer "Закрыто".
#include <mutex>
#include <utility>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/registry/call_conventions.h"
#include "runtime/system/core_catalogue.h"
#include "runtime/system/interaction_helpers.h"

namespace pelmora77::module {

namespace {

using Handler = RuntimeMethodRegistry::Handler;
using TextRecord = RuntimeSessionState::TextObjectRecord;

CoreFunction entry(int32_t kind, std::string owner, std::string name, uint32_t min_arguments,
                   uint32_t max_arguments, bool changes_state, Handler handler,
                   std::vector<std::string> entries = {}, std::vector<std::string> aliases = {}) {
  CoreFunction row;
  row.kind = kind;
  row.owner = std::move(owner);
  row.name = std::move(name);
  row.min_arguments = min_arguments;
  row.max_arguments = max_arguments;
  row.changes_state = changes_state;
  row.handler = std::move(handler);
  row.entries = std::move(entries);
  row.aliases = std::move(aliases);
  return row;
}

Handler unavailable() {
  return [](const RuntimeRequest&) { return make_error_response("capability-unavailable"); };
}

// Runs `body` on the text record of the request's receiver, under the session mutex.
template <class Body>
Handler text_member(std::shared_ptr<RuntimeSessionState> session, Body body) {
  return [session = std::move(session), body](const RuntimeRequest& request) {
    std::lock_guard<std::recursive_mutex> lock(session->mutex);
    const auto found = session->text_objects.find(request.owner);
    if (request.name != "text" || found == session->text_objects.end())
      return make_scope_mismatch_response();
    return body(found->second, request);
  };
}

// Reads or sets a switch of a text: no argument reads it, 0 or 1 sets it.
template <class Field>
Handler text_switch(std::shared_ptr<RuntimeSessionState> session, Field field,
                    const char* invalid_code) {
  return text_member(
      std::move(session), [field, invalid_code](TextRecord& record, const RuntimeRequest& request) {
        const bool before = record.*field;
        if (!request.arguments.empty()) {
          const RuntimeValue& flag = request.arguments[0];
          if (flag.kind() != runtime_kind::integer || (flag.integer() != 0 && flag.integer() != 1))
            return make_error_response(invalid_code);
          record.*field = flag.integer() == 1;
        }
        return make_number_response(before ? 1 : 0);
      });
}

}  // namespace

std::vector<CoreFunction> core_object_functions(const CoreCatalogueInputs& inputs) {
  const std::shared_ptr<RuntimeSessionState> session = inputs.environment.session_state;
  const std::shared_ptr<FilesystemWorkingDirectory> directory = inputs.working_directory;
  const ServiceCall renderer = inputs.services.template_renderer;
  std::vector<CoreFunction> rows;
  constexpr int32_t create = request_kind::create_object;
  constexpr int32_t member = request_kind::object_member;

  rows.push_back(entry(create, "", "ФС", 0, 0, true,
                       [](const RuntimeRequest&) {
                         return make_value_response(
                             RuntimeValue::from_text_with_context("filesystem", "filesystem"));
                       },
                       {"Файловая система", "FS"}));
  rows.push_back(entry(member, "filesystem", "ТекКаталог", 0, 0, false,
                       [directory](const RuntimeRequest& request) {
                         if (request.owner != "filesystem") return make_scope_mismatch_response();
                         std::lock_guard<std::mutex> lock(directory->mutex);
                         return make_value_response(RuntimeValue::from_text(directory->current));
                       },
                       {"GetCurrentDirectory", "CurrentDirectory"}));
  rows.push_back(entry(member, "filesystem", "УстТекКаталог", 1, 1, false,
                       [directory](const RuntimeRequest& request) {
                         if (request.owner != "filesystem") return make_scope_mismatch_response();
                         const RuntimeValue& path = request.arguments[0];
                         if (path.kind() != runtime_kind::text || path.text().empty())
                           return make_error_response("filesystem-current-directory-required");
                         std::lock_guard<std::mutex> lock(directory->mutex);
                         directory->current = std::string(path.text());
                         return make_undefined_response();
                       },
                       {"SetCurrentDirectory"}));
  rows.push_back(
      entry(member, "filesystem", "ВыбратьФайл", 4, 7, false, unavailable(), {"SelectFile"}));
  rows.push_back(entry(member, "filesystem", "ВыбратьКаталог", 1, 3, false, unavailable(),
                       {"SelectDirectory"}));
  rows.push_back(entry(create, "", "AddIn.V7HttpReader", 0, 0, false, [](const RuntimeRequest&) {
    return make_value_response(
        RuntimeValue::from_text_with_context("v7plus.http", "v7plus-http/session"));
  }));
  rows.push_back(entry(member, "v7plus.http", "ПолучитьКакФайл", 2, 2, true, refused_handler(), {},
                       {"ReceiveAsFile"}));
  for (const char* name :
       {"MSXML2.ServerXMLHTTP", "MSXML2.ServerXMLHTTP.4.0", "MSXML2.ServerXMLHTTP.6.0",
        "MSXML2.XMLHTTP", "MSXML2.XMLHTTP.3.0", "MSXML2.XMLHTTP.6.0", "Microsoft.XMLHTTP",
        "Microsoft.XMLDOM", "MSXML2.DOMDocument", "MSXML2.DOMDocument.4.0",
        "MSXML2.DOMDocument.6.0"})
    rows.push_back(entry(create, "", name, 0, 0, true, unavailable()));
  const struct {
    const char* russian;
    const char* english;
    uint32_t least;
    uint32_t most;
    bool changes;
  } http_members[] = {{"Открыть", "Open", 2, 5, true},
                      {"УстановитьЗаголовок", "SetRequestHeader", 2, 2, true},
                      {"Отправить", "Send", 0, 1, true},
                      {"Статус", "Status", 0, 0, false},
                      {"ТекстОтвета", "ResponseText", 0, 0, false}};
  for (const auto& row : http_members)
    rows.push_back(entry(member, "xml.http", row.russian, row.least, row.most, row.changes,
                         unavailable(), {row.english}));
  const struct {
    const char* russian;
    const char* english;
    uint32_t least;
    uint32_t most;
    bool changes;
    bool refused;
  } file_members[] = {{"СуществуетФайл", "ExistFile", 1, 1, false, false},
                      {"СоздатьКаталог", "CreateDirectory", 1, 1, true, false},
                      {"КопироватьФайл", "FileCopy", 3, 3, true, true},
                      {"УдалитьФайл", "DeleteFile", 1, 1, true, false},
                      {"ПереименоватьФайл", "MoveFile", 3, 3, true, true},
                      {"УдалитьКаталог", "RemoveDirectory", 1, 1, true, false},
                      {"АтрибутыФайла", "GetFileAttr", 1, 7, false, false},
                      {"НайтиПервыйФайл", "FindFirstFile", 1, 1, false, false},
                      {"НайтиСледующийФайл", "FindNextFile", 0, 0, false, false}};
  for (const auto& row : file_members)
    rows.push_back(entry(member, "filesystem", row.russian, row.least, row.most, row.changes,
                         row.refused ? refused_handler() : unavailable(), {row.english}));

  CoreFunction text =
      entry(create, "", "Текст", 0, 0, true,
            [session](const RuntimeRequest&) {
              std::string handle;
              {
                std::lock_guard<std::recursive_mutex> lock(session->mutex);
                handle = "text/" + std::to_string(session->next_text_handle++);
                session->text_objects.emplace(handle, TextRecord());
                session->text_object_handles.insert(handle);
              }
              return make_value_response(RuntimeValue::from_text_with_context("text", handle));
            },
            {}, {"Text"});
  rows.push_back(std::move(text));

  auto line_text = [](const RuntimeValue& value) {
    return value.kind() == runtime_kind::text
               ? std::optional<std::string>(std::string(value.text()))
               : std::nullopt;
  };
  // A line as stored: rendered through the template renderer in template mode.
  auto stored_line = [renderer](const TextRecord& record, const RuntimeRequest& request,
                                const std::string& line, RuntimeResponse& failure) {
    if (!record.template_mode) return std::optional<std::string>(line);
    if (!renderer) {
      failure = make_error_response("text-template-renderer-unavailable");
      return std::optional<std::string>();
    }
    RuntimeRequest render = request;
    render.arguments.assign(1, RuntimeValue::from_text(line));
    RuntimeResponse rendered = renderer(render);
    if (!rendered.handled || !rendered.ok || rendered.value.kind() != runtime_kind::text) {
      failure = make_error_response("text-template-render-failed");
      return std::optional<std::string>();
    }
    return std::optional<std::string>(std::string(rendered.value.text()));
  };
  rows.push_back(entry(
      member, "text", "ДобавитьСтроку", 1, 1, true,
      text_member(session,
                  [line_text, stored_line](TextRecord& record, const RuntimeRequest& request) {
                    const std::optional<std::string> line = line_text(request.arguments[0]);
                    if (!line) return make_error_response("text-line-required");
                    RuntimeResponse failure;
                    const std::optional<std::string> stored =
                        stored_line(record, request, *line, failure);
                    if (!stored) return failure;
                    record.lines.push_back(*stored);
                    return make_undefined_response();
                  }),
      {"AddLine"}));
  rows.push_back(entry(
      member, "text", "ВставитьСтроку", 2, 2, true,
      text_member(
          session,
          [line_text, stored_line](TextRecord& record, const RuntimeRequest& request) {
            size_t index = 0;
            const std::optional<std::string> line = line_text(request.arguments[1]);
            if (!line ||
                !argument_to_row_index(request.arguments[0], record.lines.size() + 1, index))
              return make_error_response("text-insert-line-arguments-invalid");
            RuntimeResponse failure;
            const std::optional<std::string> stored = stored_line(record, request, *line, failure);
            if (!stored) return failure;
            record.lines.insert(record.lines.begin() + static_cast<std::ptrdiff_t>(index), *stored);
            return make_undefined_response();
          }),
      {"InsertLine"}));
  rows.push_back(entry(
      member, "text", "ЗаменитьСтроку", 2, 2, true,
      text_member(session,
                  [line_text, stored_line](TextRecord& record, const RuntimeRequest& request) {
                    const std::optional<std::string> line = line_text(request.arguments[1]);
                    if (request.arguments[0].kind() != runtime_kind::integer || !line)
                      return make_error_response("text-replace-line-arguments-invalid");
                    size_t index = 0;
                    if (!argument_to_row_index(request.arguments[0], record.lines.size(), index))
                      return make_error_response("text-line-out-of-range");
                    RuntimeResponse failure;
                    const std::optional<std::string> stored =
                        stored_line(record, request, *line, failure);
                    if (!stored) return failure;
                    record.lines[index] = *stored;
                    return make_undefined_response();
                  }),
      {"ReplaceLine"}));
  rows.push_back(entry(
      member, "text", "УдалитьСтроку", 1, 1, true,
      text_member(session,
                  [](TextRecord& record, const RuntimeRequest& request) {
                    if (request.arguments[0].kind() != runtime_kind::integer)
                      return make_error_response("text-delete-line-arguments-invalid");
                    size_t index = 0;
                    if (!argument_to_row_index(request.arguments[0], record.lines.size(), index))
                      return make_error_response("text-line-out-of-range");
                    record.lines.erase(record.lines.begin() + static_cast<std::ptrdiff_t>(index));
                    return make_undefined_response();
                  }),
      {"DeleteLine"}));
  rows.push_back(entry(member, "text", "Очистить", 0, 0, true,
                       text_member(session,
                                   [](TextRecord& record, const RuntimeRequest&) {
                                     record.lines.clear();
                                     return make_undefined_response();
                                   }),
                       {"Clear"}));
  rows.push_back(entry(member, "text", "КоличествоСтрок", 0, 0, false,
                       text_member(session,
                                   [](TextRecord& record, const RuntimeRequest&) {
                                     return make_number_response(
                                         static_cast<int64_t>(record.lines.size()));
                                   }),
                       {"LinesCnt"}));
  rows.push_back(entry(
      member, "text", "ПолучитьСтроку", 1, 1, false,
      text_member(session,
                  [](TextRecord& record, const RuntimeRequest& request) {
                    size_t index = 0;
                    if (!argument_to_row_index(request.arguments[0], record.lines.size(), index))
                      return make_error_response("text-line-out-of-range");
                    return make_value_response(RuntimeValue::from_text(record.lines[index]));
                  }),
      {"GetLine"}));
  rows.push_back(
      entry(member, "text", "Шаблон", 0, 1, true,
            text_switch(session, &TextRecord::template_mode, "text-template-flag-invalid"),
            {"Template"}));
  rows.push_back(entry(member, "text", "ТолькоПросмотр", 0, 1, true,
                       text_switch(session, &TextRecord::read_only, "text-read-only-flag-invalid"),
                       {"Readonly"}));
  rows.push_back(entry(member, "text", "КодоваяСтраница", 0, 1, true,
                       text_member(session,
                                   [](TextRecord& record, const RuntimeRequest& request) {
                                     const uint32_t before = record.code_page;
                                     if (!request.arguments.empty()) {
                                       const RuntimeValue& page = request.arguments[0];
                                       if (page.kind() != runtime_kind::integer ||
                                           page.integer() < 0 || page.integer() > 0xFFFF)
                                         return make_error_response("text-code-page-invalid");
                                       record.code_page = static_cast<uint32_t>(page.integer());
                                     }
                                     return make_number_response(before);
                                   }),
                       {"SetCodePage", "CodePage"}));
  rows.push_back(entry(member, "text", "Открыть", 1, 1, true, unavailable(), {"Open"}));
  rows.push_back(entry(member, "text", "Показать", 1, 2, true, unavailable(), {"Show"}));
  rows.push_back(entry(member, "text", "Записать", 1, 1, true, refused_handler(), {"Write"}));
  return rows;
}

std::vector<CoreFunction> value_test_functions(const CoreCatalogueInputs& inputs) {
  std::vector<CoreFunction> rows;
  CoreFunction empty =
      entry(request_kind::global_name, "", "ПустоеЗначение", 1, 1, false,
            [](const RuntimeRequest& request) {
              return make_number_response(is_empty_runtime_value(request.arguments[0]) ? 1 : 0);
            },
            {}, {"EmptyValue"});
  empty.direct_handler = [](const DirectCallView& view, const LinkedDirectContext&) {
    if (view.argument_count != 1 || !view.arguments) return make_error_response("arity-mismatch");
    return make_number_response(is_empty_runtime_value(view.arguments[0]) ? 1 : 0);
  };
  rows.push_back(std::move(empty));
  rows.push_back(entry(
      request_kind::global_name, "", "ПустаяСтрока", 1, 1, false,
      [services = inputs.services](const RuntimeRequest& request) {
        RuntimeResponse presented = present_value_for_message(services, request.arguments[0]);
        if (!presented.ok || presented.value.kind() != runtime_kind::text) return presented;
        const std::string_view text = presented.value.text();
        return make_number_response(text.find_first_not_of(' ') == std::string_view::npos ? 1 : 0);
      },
      {}, {"IsBlankString"}));
  return rows;
}

}  // namespace pelmora77::module
