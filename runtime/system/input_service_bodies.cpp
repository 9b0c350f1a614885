// The bodies of the period, chart-of-accounts and subconto-kind input functions and of the
// registration journal write: strict checks of the arguments before the service runs and of the
// service's answer after it (a confirmed input writes exactly its own arguments back, a
// cancelled one writes nothing).
#include <string>
#include <utility>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/text_helpers.h"
#include "runtime/registry/call_conventions.h"
#include "runtime/system/core_catalogue.h"
#include "runtime/system/interaction_helpers.h"

namespace pelmora77::module {

namespace {

bool is_undefined_argument(const RuntimeValue& value) {
  return value.kind() == runtime_kind::none &&
         (!value.typed() || value.typed()->kind <= value::kind::empty);
}

bool optional_text(const std::vector<RuntimeValue>& arguments, size_t position) {
  return position >= arguments.size() || is_undefined_argument(arguments[position]) ||
         is_string_value(arguments[position]);
}

// A date argument of a period: a date value or one of the empty-date forms.
bool period_date(const RuntimeValue& value) {
  value::V7Date date;
  return read_date_argument(value, date) || is_empty_date_argument(value);
}

// The first argument receives the input: it must be a variable when the caller says which
// arguments are variables.
bool receives_value(const RuntimeRequest& request) {
  return request.argument_targets.empty() || request.argument_targets[0].has_value();
}

// The service's answer to a value input whose first `written` arguments receive the result.
// `is_result` checks each written value.
template <class Check>
RuntimeResponse checked_input_answer(RuntimeResponse response, const std::string& prefix,
                                     size_t written, const char* missing, const char* type_invalid,
                                     Check is_result) {
  if (!response.ok) return response;
  if (response.value.kind() != runtime_kind::integer)
    return make_error_response(prefix + "-result-invalid");
  const auto& outs = response.out_arguments;
  bool any_update = false;
  for (const auto& out : outs) any_update = any_update || out.has_value();
  const int64_t code = response.value.integer();
  if (code == 0) {
    if (any_update) return make_error_response(prefix + "-cancel-mutated");
    return response;
  }
  if (code != 1) return make_error_response(prefix + "-result-invalid");
  for (size_t i = 0; i < written; ++i) {
    if (i >= outs.size() || !outs[i]) return make_error_response(missing);
    if (!is_result(*outs[i])) return make_error_response(type_invalid);
  }
  for (size_t i = written; i < outs.size(); ++i) {
    if (outs[i]) return make_error_response(prefix + "-unexpected-argument-update");
  }
  return response;
}

RuntimeResponse call_input_service(const ServiceCall& service, const RuntimeRequest& request,
                                   const std::string& prefix, RuntimeResponse& response) {
  if (!service) return make_error_response(prefix + "-service-unavailable");
  response = service(request);
  if (!response.handled) return make_error_response(prefix + "-service-unhandled");
  return RuntimeResponse();
}

}  // namespace

RuntimeResponse read_optional_text_argument(const RuntimeValue& argument, std::string* out,
                                            std::string_view failure_code) {
  if (out == nullptr) return make_error_response("registration-journal-request-invalid");
  if (is_undefined_argument(argument)) return make_undefined_response();
  if (!is_string_value(argument)) return make_error_response(std::string(failure_code));
  *out = std::string(argument.text());
  return make_undefined_response();
}

RuntimeResponse input_period(const ServiceCall& service, const RuntimeRequest& request) {
  const auto& arguments = request.arguments;
  if (!period_date(arguments[0])) return make_error_response("input-period-begin-date-required");
  if (!period_date(arguments[1])) return make_error_response("input-period-end-date-required");
  if (!optional_text(arguments, 2)) return make_error_response("input-period-hint-string-required");
  RuntimeResponse response;
  RuntimeResponse failure = call_input_service(service, request, "input-period", response);
  if (failure.handled) return failure;
  return checked_input_answer(std::move(response), "input-period", 2,
                              "input-period-result-dates-missing",
                              "input-period-result-date-invalid", [](const RuntimeValue& v) {
                                value::V7Date date;
                                return read_date_argument(v, date);
                              });
}

RuntimeResponse input_chart_of_accounts(const ServiceCall& service, const RuntimeRequest& request) {
  const std::string prefix = "input-chart-of-accounts";
  if (!optional_text(request.arguments, 1))
    return make_error_response(prefix + "-hint-string-required");
  if (!receives_value(request)) return make_error_response(prefix + "-value-required");
  RuntimeResponse response;
  RuntimeResponse failure = call_input_service(service, request, prefix, response);
  if (failure.handled) return failure;
  return checked_input_answer(
      std::move(response), prefix, 1, "input-chart-of-accounts-result-missing",
      "input-chart-of-accounts-result-type-invalid",
      [](const RuntimeValue& v) { return v.value_kind() == value::kind::account_chart; });
}

RuntimeResponse input_subconto_kind(const ServiceCall& service, const RuntimeRequest& request) {
  const std::string prefix = "input-subconto-kind";
  const auto& arguments = request.arguments;
  if (!optional_text(arguments, 1)) return make_error_response(prefix + "-hint-string-required");
  if (arguments.size() > 2 && !is_undefined_argument(arguments[2]) &&
      arguments[2].value_kind() != value::kind::account_reference)
    return make_error_response(prefix + "-account-required");
  if (!receives_value(request)) return make_error_response(prefix + "-value-required");
  RuntimeResponse response;
  RuntimeResponse failure = call_input_service(service, request, prefix, response);
  if (failure.handled) return failure;
  return checked_input_answer(std::move(response), prefix, 1, "input-subconto-kind-result-missing",
                              "input-subconto-kind-result-type-invalid", [](const RuntimeValue& v) {
                                return v.value_kind() == value::kind::subconto_kind;
                              });
}

RuntimeResponse write_registration_journal(const RuntimeLanguageServices& services,
                                           const RuntimeRequest& request) {
  const auto& arguments = request.arguments;
  if (!is_string_value(arguments[0]))
    return make_error_response("registration-journal-comment-string-required");
  std::string event_type = "Дополнительные события";
  std::string event = "Дополнительное событие";
  if (arguments.size() > 1) {
    RuntimeResponse read = read_optional_text_argument(
        arguments[1], &event_type, "registration-journal-event-type-string-required");
    if (!read.ok) return read;
  }
  if (arguments.size() > 2) {
    RuntimeResponse read = read_optional_text_argument(
        arguments[2], &event, "registration-journal-event-string-required");
    if (!read.ok) return read;
  }
  std::string object;
  if (arguments.size() > 3 && !is_undefined_argument(arguments[3])) {
    const RuntimeResponse presented = present_value_for_message(services, arguments[3]);
    if (!presented.handled || !presented.ok || presented.value.kind() != runtime_kind::text)
      return make_error_response("registration-journal-object-presentation-unavailable");
    object = std::string(presented.value.text());
  }
  RuntimeValue category;
  if (arguments.size() > 4 && !is_undefined_argument(arguments[4])) {
    const RuntimeValue& given = arguments[4];
    value::Decimal number;
    if (!is_string_value(given) && !read_number_argument(given, number))
      return make_error_response("registration-journal-category-invalid");
    category = given;
  }
  if (!services.registration_journal)
    return make_error_response("registration-journal-service-unavailable");
  RuntimeRequest write = request;
  write.arguments = {arguments[0], RuntimeValue::from_text(event_type),
                     RuntimeValue::from_text(event), RuntimeValue::from_text(object), category};
  RuntimeResponse response = services.registration_journal(write);
  if (!response.handled) return make_error_response("registration-journal-service-unhandled");
  return response;
}

}  // namespace pelmora77::module
