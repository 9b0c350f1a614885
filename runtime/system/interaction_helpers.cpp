// Message markers, dialog timeouts, button sets and answer words, the time text and value input.
#include "runtime/system/interaction_helpers.h"

#include <array>
#include <cstdio>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/text_helpers.h"

namespace pelmora77::module {

std::optional<uint8_t> parse_message_marker(std::string_view marker) {
  if (marker == "I" || marker == "i") return 0;
  if (marker == "!") return 1;
  if (marker == "!!") return 2;
  if (marker == "!!!") return 3;
  if (marker == ".") return 4;
  if (marker == " ") return 5;
  return std::nullopt;
}

std::optional<uint64_t> seconds_to_milliseconds(const RuntimeValue& value) {
  uint64_t milliseconds = 0;
  if (!timeout_seconds_to_milliseconds(value, milliseconds)) return std::nullopt;
  return milliseconds;
}

namespace {

struct ButtonSetName {
  std::string_view russian;
  std::string_view english;
};

constexpr std::array<ButtonSetName, 6> kButtonSets{{
    {"ОК", "OK"},
    {"ОК+Отмена", "OK+Cancel"},
    {"Стоп+Повтор+Пропустить", "Abort+Retry+Ignore"},
    {"Да+Нет+Отмена", "Yes+No+Cancel"},
    {"Да+Нет", "Yes+No"},
    {"Повтор+Отмена", "Retry+Cancel"},
}};

}  // namespace

ButtonSetChoice parse_question_buttons(const RuntimeValue& value) {
  ButtonSetChoice choice;
  if (value.kind() == runtime_kind::integer) {
    if (value.integer() >= 0 && value.integer() <= 5)
      choice.code = static_cast<uint8_t>(value.integer());
    return choice;
  }
  if (value.kind() != runtime_kind::text) return choice;
  std::string compact;
  for (const char c : value.text()) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact.push_back(c);
  }
  const std::string folded = text::utf8_copy_or_empty(compact);
  if (folded.empty()) return choice;
  for (size_t code = 0; code < kButtonSets.size(); ++code) {
    if (folded == text::utf8_fold_case(kButtonSets[code].russian)) {
      return ButtonSetChoice{static_cast<uint8_t>(code), true, 1};
    }
    if (folded == text::utf8_fold_case(kButtonSets[code].english)) {
      return ButtonSetChoice{static_cast<uint8_t>(code), true, 2};
    }
  }
  return choice;
}

std::optional<std::string_view> question_answer_word(int32_t answer, int32_t language) {
  static constexpr std::array<std::string_view, 8> kRussian = {
      "Таймаут", "ОК", "Отмена", "Стоп", "Повтор", "Пропустить", "Да", "Нет"};
  static constexpr std::array<std::string_view, 8> kEnglish = {
      "Timeout", "Ok", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
  if (answer != -1 && (answer < 1 || answer > 7)) return std::nullopt;
  const size_t index = answer == -1 ? 0 : static_cast<size_t>(answer);
  if (language == 1) return kRussian[index];
  if (language == 2) return kEnglish[index];
  return std::string_view();
}

std::string format_clock_time(const value::V7Date& time) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02u:%02u:%02u", static_cast<unsigned>(time.hour),
                static_cast<unsigned>(time.minute), static_cast<unsigned>(time.second));
  return buffer;
}

RuntimeResponse run_value_input(const ServiceCall& service, const RuntimeRequest& request,
                                bool timeout_allowed) {
  auto undefined = [](const RuntimeValue& value) {
    return value.kind() == runtime_kind::none &&
           (!value.typed() || value.typed()->kind <= value::kind::empty);
  };
  const std::vector<RuntimeValue>& arguments = request.arguments;
  if (arguments.size() > 1 && !undefined(arguments[1]) && arguments[1].kind() != runtime_kind::text)
    return make_error_response("input-value-hint-string-required");
  if (arguments.size() > 2 && !undefined(arguments[2]) && arguments[2].kind() != runtime_kind::text)
    return make_error_response("input-value-type-string-required");
  for (size_t i = 3; i < arguments.size(); ++i) {
    if (undefined(arguments[i])) continue;
    if (arguments[i].kind() != runtime_kind::integer || arguments[i].integer() < 0)
      return make_error_response(i == 3 ? "input-value-length-invalid"
                                        : "input-value-precision-invalid");
  }
  if (!service) return make_error_response("input-value-service-unavailable");
  RuntimeResponse response = service(request);
  if (!response.handled) return make_error_response("input-value-service-unhandled");
  if (!response.ok) return response;
  if (response.value.kind() != runtime_kind::integer)
    return make_error_response("input-value-result-invalid");
  const int64_t code = response.value.integer();
  const auto& outs = response.out_arguments;
  bool any_update = false;
  for (const auto& out : outs) any_update = any_update || out.has_value();
  if (code == 1) {
    if (outs.empty() || !outs[0]) return make_error_response("input-value-result-missing");
    for (size_t i = 1; i < outs.size(); ++i) {
      if (outs[i]) return make_error_response("input-value-unexpected-argument-update");
    }
  } else if (code == 0) {
    if (any_update) return make_error_response("input-value-cancel-mutated");
  } else if (code == -1 && timeout_allowed) {
    if (any_update) return make_error_response("input-value-timeout-mutated");
  } else {
    return make_error_response("input-value-result-invalid");
  }
  return response;
}

RuntimeMethodRegistry::Handler refused_handler() {
  return [](const RuntimeRequest&) { return make_error_response("Закрыто"); };
}

}  // namespace pelmora77::module
