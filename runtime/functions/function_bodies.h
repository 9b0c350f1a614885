// The bodies of the registration table that need more than their arguments (session state,
// the base's folder), shared between the files that define them and the table.
#pragma once

#include "core/value/dates/calendar_date.h"
#include "runtime/functions/function_table.h"

namespace pelmora77::module {

// Numbers.
RuntimeResponse round_number(const FunctionCall& call);  // Окр
RuntimeResponse integer_part(const FunctionCall& call);  // Цел

// Dates and periods.
RuntimeResponse begin_of_month(const FunctionCall& call);      // НачМесяца
RuntimeResponse end_of_month(const FunctionCall& call);        // КонМесяца
RuntimeResponse end_of_quarter(const FunctionCall& call);      // КонКвартала
RuntimeResponse make_date(const FunctionCall& call);           // Дата
RuntimeResponse day_of_week_number(const FunctionCall& call);  // НомерДняНедели
RuntimeResponse week_of_year(const FunctionCall& call);        // НомерНеделиГода
RuntimeResponse add_month(const FunctionCall& call);           // ДобавитьМесяц
RuntimeResponse date_year(const FunctionCall& call);           // ДатаГод
RuntimeResponse period_string(const FunctionCall& call);       // ПериодСтр
RuntimeResponse begin_of_standard_range(const FunctionCall& call);
RuntimeResponse end_of_standard_range(const FunctionCall& call);
RuntimeResponse working_date(const FunctionCall& call);                // РабочаяДата
RuntimeResponse begin_of_accounting_period(const FunctionCall& call);  // НачалоПериодаБИ
RuntimeResponse end_of_accounting_period(const FunctionCall& call);  // КонецПериодаБИ

// Format and spelling.
RuntimeResponse format_value(const FunctionCall& call);  // Формат
RuntimeResponse spelling(const FunctionCall& call);      // Пропись

// The two-digit year window of date texts in this session.
uint32_t two_digit_year_beginning(const FunctionServices& services);
// A standard-interval variant; a date value is rewritten with its time cleared.
bool is_standard_interval_variant(RuntimeValue& value);
bool same_calendar_day(const value::V7Date& a, const value::V7Date& b);

}  // namespace pelmora77::module
