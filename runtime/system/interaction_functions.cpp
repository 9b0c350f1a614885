// The functions that talk to the user or to the window that runs the module: messages, the
// status line, warnings and questions, idle processing, the clock, value input and the services
// of the conditional groups (saved values, value files and strings, forms, choice forms). None
// draws anything: each checks its arguments, calls one service, and checks the service's answer.
#include <mutex>
#include <utility>

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/registry/call_conventions.h"
#include "runtime/system/core_catalogue.h"
#include "runtime/system/interaction_helpers.h"

namespace pelmora77::module {

namespace {

using Handler = RuntimeMethodRegistry::Handler;

CoreFunction function(std::string name, uint32_t min_arguments, uint32_t max_arguments,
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

// The string presentation of a language argument, or the failure to answer.
bool present(const RuntimeLanguageServices& services, const RuntimeValue& value,
             std::string_view fallback_code, std::string& out, RuntimeResponse& failure) {
  RuntimeResponse presented = present_value_for_message(services, value);
  if (!presented.handled || !presented.ok || presented.value.kind() != runtime_kind::text) {
    failure = make_error_response(presented.handled && !presented.ok && !presented.code.empty()
                                      ? presented.code
                                      : std::string(fallback_code));
    return false;
  }
  out = std::string(presented.value.text());
  return true;
}

const char* const kIdleFingerprint =
    "sha256:5b0c1f0e0a6f4c3e9d1c2b7a8e6f5d4c3b2a19080706050403020100f1e2d3c4";

// Passes a request to a service; `prefix` names the unavailable and unhandled codes.
Handler pass_to(ServiceCall service, std::string prefix) {
  return [service = std::move(service), prefix = std::move(prefix)](const RuntimeRequest& request) {
    if (!service) return make_error_response(prefix + "-service-unavailable");
    RuntimeResponse response = service(request);
    if (!response.handled) return make_error_response(prefix + "-service-unhandled");
    return response;
  };
}

bool is_undefined(const RuntimeValue& value) {
  return value.kind() == runtime_kind::none &&
         (!value.typed() || value.typed()->kind <= value::kind::empty);
}

}  // namespace

std::vector<CoreFunction> interaction_functions(const CoreCatalogueInputs& inputs) {
  const RuntimeLanguageServices& services = inputs.services;
  const std::shared_ptr<RuntimeSessionState> session = inputs.environment.session_state;
  std::vector<CoreFunction> rows;

  rows.push_back(function(
      "Сообщить", 1, 2,
      [services](const RuntimeRequest& request) {
        std::string text;
        RuntimeResponse failure;
        if (!present(services, request.arguments[0], "message-text-invalid", text, failure))
          return failure;
        uint8_t kind = 4;
        if (request.arguments.size() == 2) {
          const RuntimeValue& marker = request.arguments[1];
          if (marker.kind() != runtime_kind::text)
            return make_error_response("message-marker-string-required");
          const std::optional<uint8_t> parsed = parse_message_marker(marker.text());
          if (!parsed) return make_error_response("message-marker-invalid");
          kind = *parsed;
        }
        if (!services.message_window)
          return make_error_response("message-window-service-unavailable");
        const MessageWindowResult result =
            services.message_window(MessageWindowRequest{false, std::move(text), kind});
        if (!result.ok)
          return make_error_response(result.code.empty() ? "message-window-update-failed"
                                                         : result.code);
        return make_undefined_response();
      },
      {"Message"}));
  rows.push_back(
      function("Состояние", 1, 1,
               [services](const RuntimeRequest& request) {
                 std::string text;
                 RuntimeResponse failure;
                 if (!present(services, request.arguments[0], "status-text-invalid", text, failure))
                   return failure;
                 if (!services.status_line)
                   return make_error_response("status-line-service-unavailable");
                 const MessageWindowResult result = services.status_line(text);
                 if (!result.ok)
                   return make_error_response(result.code.empty() ? "status-line-update-failed"
                                                                  : result.code);
                 return make_undefined_response();
               },
               {"Status"}));
  rows.push_back(
      function("ОчиститьОкноСообщений", 0, 0,
               [window = services.message_window](const RuntimeRequest&) {
                 if (!window) return make_error_response("message-window-service-unavailable");
                 const MessageWindowResult result = window(MessageWindowRequest{true, "", 5});
                 if (!result.ok)
                   return make_error_response(result.code.empty() ? "message-window-clear-failed"
                                                                  : result.code);
                 return make_undefined_response();
               },
               {"ClearMessageWindow"}));
  rows.push_back(function("Предупреждение", 1, 2,
                          [dialog = services.warning_dialog](const RuntimeRequest& request) {
                            const RuntimeValue& text = request.arguments[0];
                            if (text.kind() != runtime_kind::text)
                              return make_error_response("warning-text-required");
                            uint64_t timeout = 0;
                            if (request.arguments.size() == 2) {
                              const std::optional<uint64_t> milliseconds =
                                  seconds_to_milliseconds(request.arguments[1]);
                              if (!milliseconds)
                                return make_error_response("warning-timeout-invalid");
                              timeout = *milliseconds;
                            }
                            if (!dialog) return make_error_response("warning-service-unavailable");
                            const WarningDialogResult result =
                                dialog(WarningDialogRequest{std::string(text.text()), timeout});
                            if (!result.ok)
                              return make_error_response(result.message.empty()
                                                             ? "warning-dialog-failed"
                                                             : result.message);
                            return make_undefined_response();
                          },
                          {"DoMessageBox"}));
  rows.push_back(
      function("Вопрос", 1, 3,
               [dialog = services.question_dialog](const RuntimeRequest& request) {
                 const RuntimeValue& text = request.arguments[0];
                 if (text.kind() != runtime_kind::text)
                   return make_error_response("question-text-required");
                 ButtonSetChoice buttons;
                 if (request.arguments.size() >= 2)
                   buttons = parse_question_buttons(request.arguments[1]);
                 uint64_t timeout = 0;
                 if (request.arguments.size() == 3) {
                   const std::optional<uint64_t> milliseconds =
                       seconds_to_milliseconds(request.arguments[2]);
                   if (!milliseconds) return make_error_response("question-timeout-invalid");
                   timeout = *milliseconds;
                 }
                 if (!dialog) return make_error_response("question-service-unavailable");
                 const QuestionDialogResult result =
                     dialog(QuestionDialogRequest{std::string(text.text()), buttons.code, timeout});
                 if (!result.ok)
                   return make_error_response(result.message.empty() ? "question-dialog-failed"
                                                                     : result.message);
                 const std::optional<std::string_view> word =
                     question_answer_word(result.answer, buttons.language);
                 if (!word) return make_error_response("question-answer-invalid");
                 if (buttons.language == 0) {
                   RuntimeValue answer = RuntimeValue::from_integer(result.answer);
                   answer.set_value_kind(value::kind::number);
                   return make_value_response(std::move(answer));
                 }
                 return make_value_response(RuntimeValue::from_text(*word));
               },
               {"DoQueryBox"}));
  CoreFunction idle = function(
      "ОбработкаОжидания", 1, 2,
      [host = services.idle_processing_host, session](const RuntimeRequest& request) {
        if (!host) return make_error_response("idle-processing-host-unavailable");
        const RuntimeValue& procedure = request.arguments[0];
        if (procedure.kind() != runtime_kind::text)
          return make_error_response("idle-processing-procedure-required");
        int64_t interval = 1;
        if (request.arguments.size() == 2) {
          const RuntimeValue& given = request.arguments[1];
          if (given.kind() != runtime_kind::integer || given.integer() < 0 ||
              given.integer() > 0xFFFFFFFFll)
            return make_error_response("idle-processing-interval-invalid");
          interval = given.integer();
        }
        std::string previous;
        std::optional<RuntimeSessionState::IdleCallbackRegistration> registration;
        {
          std::lock_guard<std::recursive_mutex> lock(session->mutex);
          if (session->idle_registration) previous = session->idle_registration->procedure;
          if (!procedure.text().empty() && interval != 0) {
            RuntimeSessionState::IdleCallbackRegistration made;
            made.procedure = std::string(procedure.text());
            made.interval = static_cast<uint32_t>(interval);
            made.sequence = session->idle_sequence + 1;
            made.contract_name = "global-module.idle-callback";
            made.contract_id = "global-module.idle-callback.v1";
            made.capability = "write-capable-isolated-copy";
            made.contract_fingerprint = kIdleFingerprint;
            made.guarantee =
                "initializer succeeds and registered callback succeeds or registration is absent";
            registration = std::move(made);
          }
        }
        RuntimeResponse response = host(registration);
        if (!response.handled) return make_error_response("idle-processing-host-failed");
        if (!response.ok) return response;
        {
          std::lock_guard<std::recursive_mutex> lock(session->mutex);
          ++session->idle_sequence;
          if (registration) registration->sequence = session->idle_sequence;
          session->idle_registration = std::move(registration);
        }
        return make_value_response(RuntimeValue::from_text(previous));
      },
      {}, {"IdleProcessing"});
  idle.changes_state = true;
  rows.push_back(std::move(idle));
  rows.push_back(function("ТекущееВремя", 0, 3,
                          [clock = inputs.environment.clock](const RuntimeRequest& request) {
                            const value::V7Date now = current_local_date_time(clock);
                            RuntimeResponse response =
                                make_value_response(make_runtime_value_from_text(
                                    value::kind::string, format_clock_time(now)));
                            const int64_t parts[3] = {now.hour, now.minute, now.second};
                            response.out_arguments.resize(request.arguments.size());
                            for (size_t i = 0; i < request.arguments.size(); ++i) {
                              RuntimeValue part = RuntimeValue::from_integer(parts[i]);
                              part.set_value_kind(value::kind::number);
                              response.out_arguments[i] = std::move(part);
                            }
                            response.out_arguments_set = !request.arguments.empty();
                            return response;
                          },
                          {"CurrentTime"}));
  return rows;
}

std::vector<CoreFunction> service_group_functions(const CoreCatalogueInputs& inputs) {
  const RuntimeLanguageServices& services = inputs.services;
  std::vector<CoreFunction> rows;
  auto grouped = [&](const char* group, CoreFunction row, bool changes_state = true) {
    row.group = group;
    row.changes_state = changes_state;
    rows.push_back(std::move(row));
  };
  // Value input: the type text and the rewritten argument list go to the one input service.
  auto input = [input = services.value_input](const char* type, size_t timeout_position) {
    return [input, type, timeout_position](const RuntimeRequest& request) {
      RuntimeRequest copy = request;
      bool timeout_allowed = false;
      if (type) {
        std::vector<RuntimeValue> arguments(5);
        arguments[0] = request.arguments[0];
        if (request.arguments.size() > 1) arguments[1] = request.arguments[1];
        arguments[2] = RuntimeValue::from_text(type);
        if (timeout_position == 4) {
          for (size_t i = 2; i < request.arguments.size() && i < 4; ++i)
            arguments[i + 1] = request.arguments[i];
        }
        timeout_allowed = true;
        if (request.arguments.size() == timeout_position + 1 &&
            !is_undefined(request.arguments[timeout_position]) &&
            !seconds_to_milliseconds(request.arguments[timeout_position]))
          return make_error_response("input-value-timeout-invalid");
        copy.arguments = std::move(arguments);
      }
      return run_value_input(input, copy, timeout_allowed);
    };
  };
  grouped("language.input-value.v1",
          function("ВвестиЗначение", 1, 5, input(nullptr, 0), {"InputValue"}));
  grouped("language.input-value.v1",
          function("ВвестиЧисло", 2, 5, input("Число", 4), {"InputNumeric"}));
  grouped("language.input-value.v1",
          function("ВвестиСтроку", 2, 5,
                   [input = services.value_input](const RuntimeRequest& request) {
                     if (request.arguments.size() >= 4 && !is_undefined(request.arguments[3])) {
                       const RuntimeValue& multiline = request.arguments[3];
                       if (multiline.kind() != runtime_kind::integer ||
                           (multiline.integer() != 0 && multiline.integer() != 1))
                         return make_error_response("input-string-multiline-invalid");
                     }
                     if (request.arguments.size() == 5 && !is_undefined(request.arguments[4]) &&
                         !seconds_to_milliseconds(request.arguments[4]))
                       return make_error_response("input-value-timeout-invalid");
                     RuntimeRequest copy = request;
                     copy.arguments.assign(4, RuntimeValue());
                     copy.arguments[0] = request.arguments[0];
                     copy.arguments[1] = request.arguments[1];
                     copy.arguments[2] = RuntimeValue::from_text("Строка");
                     if (request.arguments.size() > 2) copy.arguments[3] = request.arguments[2];
                     return run_value_input(input, copy, true);
                   },
                   {"InputString"}));
  grouped("language.input-value.v1", function("ВвестиДату", 2, 3, input("Дата", 2), {"InputDate"}));
  grouped("language.input-subconto-kind.v1",
          function("ВвестиВидСубконто", 2, 4,
                   [service = services.subconto_kind_input](const RuntimeRequest& request) {
                     return input_subconto_kind(service, request);
                   },
                   {"InputSubcontoKind"}));
  grouped("language.input-chart-of-accounts.v1",
          function("ВвестиПланСчетов", 2, 3,
                   [service = services.chart_of_accounts_input](const RuntimeRequest& request) {
                     return input_chart_of_accounts(service, request);
                   },
                   {"InputChartOfAccounts"}));
  grouped("language.input-period.v1",
          function("ВвестиПериод", 2, 3,
                   [service = services.period_input](const RuntimeRequest& request) {
                     return input_period(service, request);
                   },
                   {"InputPeriod", "InputРег1od"}));
  grouped("language.registration-journal.v1",
          function("ЗаписьЖурналаРегистрации", 1, 5,
                   [services](const RuntimeRequest& request) {
                     return write_registration_journal(services, request);
                   },
                   {"LogMessageWrite"}),
          false);
  grouped(
      "language.saved-values.v1",
      function("СохранитьЗначение", 2, 2,
               [writer = services.saved_value_writer, path = inputs.environment.saved_values_path,
                allowed = inputs.environment.file_write_allowed](const RuntimeRequest& request) {
                 const RuntimeValue& name = request.arguments[0];
                 if (name.kind() != runtime_kind::text || name.text().empty())
                   return make_error_response("saved-value-identifier-required");
                 if (!writer) return make_error_response("saved-value-store-unavailable");
                 if (allowed && !allowed(path))
                   return make_error_response("language-transaction-write-not-supported");
                 RuntimeResponse response = writer(request);
                 if (!response.handled) return make_error_response("saved-value-store-unavailable");
                 return response;
               },
               {"SaveValue"}));
  grouped("language.saved-values.v1",
          function("ВосстановитьЗначение", 1, 2,
                   [reader = services.saved_value_reader](const RuntimeRequest& request) {
                     const RuntimeValue& name = request.arguments[0];
                     if (name.kind() != runtime_kind::text || name.text().empty())
                       return make_error_response("saved-value-identifier-required");
                     if (!reader) return make_error_response("saved-value-store-unavailable");
                     RuntimeResponse response = reader(request);
                     if (!response.handled)
                       return make_error_response("saved-value-store-unavailable");
                     return response;
                   },
                   {"RestoreValue"}));
  grouped("language.value-file.v1",
          function("ЗначениеИзФайла", 1, 3,
                   [reader = services.value_file_reader](const RuntimeRequest& request) {
                     const RuntimeValue& path = request.arguments[0];
                     if (path.kind() != runtime_kind::text || path.text().empty())
                       return make_error_response("value-file-path-required");
                     if (!reader) return make_error_response("value-file-service-unavailable");
                     RuntimeResponse response = reader(request);
                     if (!response.handled)
                       return make_error_response("value-file-service-unavailable");
                     return response;
                   },
                   {"ValueFromFile"}));
  grouped("language.value-string.v1",
          function("ЗначениеВСтрокуВнутр", 1, 1,
                   pass_to(services.value_to_internal_string, "value-string"),
                   {"ValueToStringInternal", "ЗначениеВСтроку", "ValueToString"}));
  grouped("language.value-string.v1",
          function("ЗначениеИзСтрокиВнутр", 1, 2,
                   pass_to(services.value_from_internal_string, "value-string"),
                   {"ValueFromStringInternal", "ЗначениеИзСтроки", "ValueFromString"}));
  grouped("language.value-file.v1",
          function("ЗначениеВФайл", 2, 3, refused_handler(), {"ValueToFile"}));
  grouped("language.open-form.v1",
          function("ОткрытьФорму", 1, 5, pass_to(services.form_opener, "open-form"), {"OpenForm"}));
  grouped("language.modal-form.v1",
          function("ОткрытьФормуМодально", 1, 5, pass_to(services.modal_form_opener, "modal-form"),
                   {"OpenFormModal"}));
  grouped("language.choice-form.v1",
          function("ОткрытьПодбор", 1, 5,
                   [opener = services.choice_form_opener](const RuntimeRequest& request) {
                     RuntimeResponse response = pass_to(opener, "choice-form")(request);
                     if (response.ok) response.value = RuntimeValue();
                     return response;
                   },
                   {"OpenPermanentChoice"}));
  grouped("language.choice-form.v1",
          function("УстановитьЗначениеВПодборе", 2, 2,
                   [setter = services.choice_value_setter](const RuntimeRequest& request) {
                     RuntimeResponse response = pass_to(setter, "choice-form-set-value")(request);
                     if (response.ok) response.value = RuntimeValue();
                     return response;
                   },
                   {"SetValueInPermanentChoice"}));
  grouped("language.choice-form.v1",
          function("ПолучитьЗначениеИзПодбора", 1, 1,
                   pass_to(services.choice_value_getter, "choice-form-get-value"),
                   {"GetValueFromPermanentChoice"}),
          false);
  CoreFunction context_member =
      function("*", 0, 2, pass_to(services.choice_form_context, "choice-form-context"));
  context_member.kind = request_kind::object_member;
  context_member.owner = "form.choice.context";
  grouped("language.choice-form.v1", std::move(context_member));
  return rows;
}

}  // namespace pelmora77::module
