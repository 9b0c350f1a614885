// Small readers shared by the interaction functions: message markers, dialog timeouts, the button
// sets of "Вопрос" and its answer words, the clock's time text, the common body of value input,
// and the one handler of the refused members ("Закрыто").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_call.h"
#include "runtime/registry/runtime_method_registry.h"
#include "runtime/system/runtime_environment.h"

namespace pelmora77::module {

// "I"/"i" 0, "!" 1, "!!" 2, "!!!" 3, "." 4, " " 5; none for anything else.
std::optional<uint8_t> parse_message_marker(std::string_view marker);

// A non-negative number of seconds (at most 4,294,967, three fraction digits kept) as
// milliseconds; none for anything else, the undefined value included.
std::optional<uint64_t> seconds_to_milliseconds(const RuntimeValue& value);

struct ButtonSetChoice {
  uint8_t code = 0;
  bool matched = false;  // a name matched
  int32_t language = 0;  // 0 none, 1 Russian, 2 English (the language of the answer word)
};
// An integer 0..5, or a set name with blanks removed in any letter case; anything else gives 0.
ButtonSetChoice parse_question_buttons(const RuntimeValue& value);
// The answer's word in that language (language 0: the answer is valid, the text empty); none for
// an answer other than -1 and 1..7.
std::optional<std::string_view> question_answer_word(int32_t answer, int32_t language);

// "hh:mm:ss".
std::string format_clock_time(const value::V7Date& time);

// The common body of value input: argument checks, the service call and the answer checks.
RuntimeResponse run_value_input(const ServiceCall& service, const RuntimeRequest& request,
                                bool timeout_allowed);

// An optional text argument of "ЗаписьЖурналаРегистрации": undefined leaves *out as it is (the
// caller's default), a text is copied, anything else fails with the caller's code.
RuntimeResponse read_optional_text_argument(const RuntimeValue& argument, std::string* out,
                                            std::string_view failure_code);

// The bodies of "ВвестиПериод", "ВвестиПланСчетов", "ВвестиВидСубконто" and
// "ЗаписьЖурналаРегистрации".
RuntimeResponse input_period(const ServiceCall& service, const RuntimeRequest& request);
RuntimeResponse input_chart_of_accounts(const ServiceCall& service, const RuntimeRequest& request);
RuntimeResponse input_subconto_kind(const ServiceCall& service, const RuntimeRequest& request);
RuntimeResponse write_registration_journal(const RuntimeLanguageServices& services,
                                           const RuntimeRequest& request);

// The members that refuse every call answer the failure "Закрыто".
RuntimeMethodRegistry::Handler refused_handler();

}  // namespace pelmora77::module
