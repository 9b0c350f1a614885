// The current moment of module code, document auto-time and the optional service calls.
#include "runtime/module/document_auto_time.h"

#include "core/text/text.h"
#include "core/value/applied/value_date_number.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/runtime_responses.h"
#include "data/object_runtime/object_state.h"
#include "runtime/registry/global_context.h"

namespace pelmora77::module {

namespace {

bool folded_as(std::string_view name, std::string_view literal) {
  const std::string folded = text::utf8_copy_or_empty(name);
  return !folded.empty() && folded == text::utf8_copy_or_empty(literal);
}

// One out-argument of "ТекущееВремя": an integer from 0 to `upper`.
bool clock_part(const std::optional<RuntimeValue>& slot, int64_t upper, uint8_t& out) {
  if (!slot || slot->kind() != runtime_kind::integer) return false;
  const int64_t part = slot->integer();
  if (part < 0 || part > upper) return false;
  out = static_cast<uint8_t>(part);
  return true;
}

bool read_valid_date(const value::V7Value& stored, value::V7Date& out) {
  value::V7Date date;
  if (!value::read_date_value(stored, date) || !value::is_valid_date(date)) return false;
  out = date;
  return true;
}

}  // namespace

std::optional<value::V7Date> current_date_time(GlobalContext& global) {
  RuntimeRequest today;
  today.name = "ТекущаяДата";
  today.member = "ТекущаяДата";
  const RuntimeResponse date = global.invoke(today);
  value::V7Value stored;
  value::V7Date moment;
  if (!date.handled || !date.ok || !value::restore_v7_value(date.value, &stored) ||
      !read_valid_date(stored, moment))
    return std::nullopt;

  RuntimeRequest now;
  now.name = "ТекущееВремя";
  now.member = "ТекущееВремя";
  now.arguments.assign(3, RuntimeValue());
  now.argument_targets.assign(3, std::nullopt);
  const RuntimeResponse time = global.invoke(now);
  if (!time.handled || !time.ok || time.out_arguments.size() != 3) return std::nullopt;
  if (!clock_part(time.out_arguments[0], 23, moment.hour) ||
      !clock_part(time.out_arguments[1], 59, moment.minute) ||
      !clock_part(time.out_arguments[2], 59, moment.second))
    return std::nullopt;
  return moment;
}

RuntimeResponse apply_document_auto_time(object_runtime::DocumentObjectState* document,
                                         int32_t mode,
                                         const std::optional<value::V7Date>& current_moment,
                                         const std::optional<value::V7Date>& session_date) {
  if (!document || !current_moment || !value::is_valid_date(*current_moment))
    return make_error_response("document-auto-time-clock-unavailable");
  const field::LogicalFieldRef date_field =
      field::LogicalFieldRef::standard_field(object_runtime::standard_field::date);
  object_runtime::FieldValue* entry = nullptr;
  for (object_runtime::FieldValue& field : document->fields) {
    if (field.field == date_field) {
      entry = &field;
      break;
    }
  }
  value::V7Date base;
  const bool dated = entry && read_valid_date(entry->value, base);
  if (!dated) base = session_date ? *session_date : *current_moment;

  if (mode == auto_time_mode::none || (mode == auto_time_mode::off && dated))
    return make_value_response(RuntimeValue());
  base.hour = 0;
  base.minute = 0;
  base.second = 0;
  if (mode == auto_time_mode::current) {
    base.hour = current_moment->hour;
    base.minute = current_moment->minute;
    base.second = current_moment->second;
  }
  if (!entry) {
    object_runtime::FieldValue added;
    added.field = date_field;
    added.caption = u"ДатаДок";
    document->fields.push_back(std::move(added));
    entry = &document->fields.back();
  }
  entry->value = value::make_date_value(base);
  entry->has_stored_text = false;
  // The first flag marks the object part changed since it was loaded; a write clears it.
  document->flags[0] = 1;
  return make_value_response(RuntimeValue());
}

bool is_startup_optional_service_call(const RuntimeRequest& request) {
  if (request.kind != request_kind::global_name && request.kind != request_kind::object_member)
    return false;
  if (request.assigns || request.member.empty() || !folded_as(request.name, "Сервис")) return false;
  for (const std::string_view name : {"ВключитьРаскраскуТаблиц", "ПоказыватьИндикаторКлавиатуры",
                                      "УстановитьОбои", "ОбработкаОжидания"}) {
    if (folded_as(request.member, name)) return true;
  }
  return false;
}

}  // namespace pelmora77::module
