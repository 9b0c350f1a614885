// The functions that reach the base's documents and references: the split of a document
// position, the search for objects marked for deletion and for references, the physical delete,
// and the creation names of the script components. The searches and the delete go through
// services of the data side; a missing service answers its "-service-unavailable" code, never a
// crash, and the script components answer "capability-unavailable" until they exist.
#include <string>
#include <utility>

#include "core/text/text.h"
#include "core/value/bridge/value_bridge.h"
#include "core/value/runtime/context_reference.h"
#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/function_values.h"
#include "runtime/functions/text_helpers.h"
#include "runtime/registry/call_conventions.h"
#include "runtime/system/core_catalogue.h"
#include "runtime/system/reference_functions.h"

namespace pelmora77::module {

namespace {

RuntimeResponse failure_or(const RuntimeResponse& response, const char* fallback) {
  if (response.handled && !response.ok && !response.code.empty() && response.code != "ok")
    return make_error_response(response.code);
  return make_error_response(fallback);
}

bool is_reference_argument(const RuntimeValue& value) {
  if (value::is_reference_kind(value.value_kind())) return true;
  return value.typed() && value.typed()->has_reference;
}

// "Справочник." or "Документ." followed by a kind's name: every object of that kind.
bool is_object_kind_name(const RuntimeValue& value) {
  if (value.kind() != runtime_kind::text) return false;
  const std::string folded = text::utf8_fold_case(value.text());
  for (const std::string_view prefix : {"справочник.", "документ.", "catalog.", "document."})
    if (folded.size() > prefix.size() && folded.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

// The objects a reference function works on: one reference or kind name, or the items of a
// value list (read through `value_list_reader`).
bool collect_objects(const RuntimeLanguageServices& services, const RuntimeValue& argument,
                     bool kind_names_allowed, std::vector<RuntimeValue>& objects,
                     RuntimeResponse& failure) {
  if (argument.value_kind() == value::kind::value_list) {
    if (!services.value_list_reader) {
      failure = make_error_response("reference-list-service-unavailable");
      return false;
    }
    RuntimeRequest read;
    read.name = "value_list";
    read.arguments.push_back(argument);
    const RuntimeResponse items = services.value_list_reader(read);
    if (!items.handled || !items.ok) {
      failure = failure_or(items, "reference-list-service-unavailable");
      return false;
    }
    for (const std::optional<RuntimeValue>& item : items.out_arguments)
      if (item) objects.push_back(*item);
    return true;
  }
  if (is_reference_argument(argument) || (kind_names_allowed && is_object_kind_name(argument))) {
    objects.push_back(argument);
    return true;
  }
  failure = make_error_response("reference-object-required");
  return false;
}

// The reference search over the objects: rows of (object, reference, comment).
bool search_references(const RuntimeLanguageServices& services, const std::string& name,
                       const std::vector<RuntimeValue>& objects,
                       std::vector<std::vector<RuntimeValue>>& rows, RuntimeResponse& failure) {
  if (!services.reference_search) {
    failure = make_error_response("reference-search-service-unavailable");
    return false;
  }
  RuntimeRequest search;
  search.name = name;
  search.member = name;
  search.arguments = objects;
  const RuntimeResponse found = services.reference_search(search);
  if (!found.handled || !found.ok) {
    failure = failure_or(found, "reference-search-failed");
    return false;
  }
  return reference_search_rows(found, rows, failure);
}

RuntimeResponse find_marked_for_deletion(const RuntimeLanguageServices& services,
                                         const RuntimeRequest& request) {
  const RuntimeValue& list = request.arguments[0];
  if (list.value_kind() != value::kind::value_list)
    return make_error_response("reference-list-required");
  if (!services.marked_object_search)
    return make_error_response("reference-search-service-unavailable");
  if (!services.reference_list_writer)
    return make_error_response("reference-list-service-unavailable");
  const RuntimeResponse found = services.marked_object_search(request);
  if (!found.handled || !found.ok) return failure_or(found, "reference-marked-search-failed");
  RuntimeRequest write;
  write.name = request.name;
  write.member = request.member;
  write.arguments.push_back(list);
  for (const std::optional<RuntimeValue>& object : found.out_arguments)
    if (object) write.arguments.push_back(*object);
  const RuntimeResponse written = services.reference_list_writer(write);
  if (!written.handled) return make_error_response("reference-list-service-unavailable");
  if (!written.ok) return written;
  return make_undefined_response();
}

RuntimeResponse find_references(const RuntimeLanguageServices& services,
                                const RuntimeRequest& request) {
  std::vector<RuntimeValue> objects;
  RuntimeResponse failure;
  if (!collect_objects(services, request.arguments[0], false, objects, failure)) return failure;
  std::vector<std::vector<RuntimeValue>> rows;
  if (!search_references(services, "НайтиСсылки", objects, rows, failure)) return failure;
  return write_reference_table(services, request.arguments[1], rows);
}

RuntimeResponse delete_objects(const RuntimeLanguageServices& services,
                               const RuntimeRequest& request) {
  std::vector<RuntimeValue> objects;
  RuntimeResponse failure;
  if (!collect_objects(services, request.arguments[0], true, objects, failure)) return failure;
  // References are checked unless the second argument is the number 0: deleting an object that
  // others still refer to would leave them pointing at nothing.
  bool check = true;
  if (request.arguments.size() >= 2 && request.arguments[1].kind() != runtime_kind::none) {
    value::Decimal flag;
    if (!read_number_argument(request.arguments[1], flag))
      return make_error_response("reference-check-number-required");
    check = !value::decimal_is_zero(flag);
  }
  if (check) {
    std::vector<std::vector<RuntimeValue>> rows;
    if (!search_references(services, "УдалитьОбъекты", objects, rows, failure)) return failure;
    if (!rows.empty()) {
      if (request.arguments.size() == 3) {
        RuntimeResponse written = write_reference_table(services, request.arguments[2], rows);
        if (!written.ok) return written;
      }
      return make_value_response(RuntimeValue::from_integer(0));
    }
  }
  if (!services.physical_delete) return make_error_response("physical-delete-service-unavailable");
  RuntimeRequest remove;
  remove.name = request.name;
  remove.member = request.member;
  remove.arguments = objects;
  const RuntimeResponse removed = services.physical_delete(remove);
  if (!removed.handled) return make_error_response("physical-delete-service-unavailable");
  if (!removed.ok) return removed;
  return make_value_response(RuntimeValue::from_integer(1));
}

std::string two_digits(uint64_t n) {
  std::string text = std::to_string(n % 100);
  return text.size() == 1 ? "0" + text : text;
}

}  // namespace

bool reference_search_rows(const RuntimeResponse& found,
                           std::vector<std::vector<RuntimeValue>>& rows, RuntimeResponse& failure) {
  if (found.out_arguments.size() % 3 != 0) {
    failure = make_error_response("reference-search-result-invalid");
    return false;
  }
  rows.clear();
  for (size_t i = 0; i < found.out_arguments.size(); i += 3) {
    std::vector<RuntimeValue> row;
    for (size_t j = 0; j < 3; ++j)
      row.push_back(found.out_arguments[i + j].value_or(RuntimeValue()));
    rows.push_back(std::move(row));
  }
  return true;
}

RuntimeResponse write_reference_table(const RuntimeLanguageServices& services,
                                      const RuntimeValue& target,
                                      const std::vector<std::vector<RuntimeValue>>& rows) {
  if (!services.value_list_writer)
    return make_error_response("reference-table-service-unavailable");
  static const std::vector<std::string> columns = {"Объект", "Ссылка", "Комментарий"};
  std::string error;
  if (!services.value_list_writer(target, columns, rows, error))
    return make_error_response(error.empty() ? "reference-table-required" : error);
  return make_undefined_response();
}

RuntimeResponse split_document_position(const RuntimeLanguageServices& services,
                                        const ValueResolver& resolver,
                                        const RuntimeRequest& request) {
  const RuntimeValue& source = request.arguments[0];
  if (source.kind() != runtime_kind::text) return make_error_response("document-position-required");
  std::u16string wide;
  for (const char c : source.text()) {
    if (static_cast<unsigned char>(c) >= 0x80)
      return make_error_response("document-position-invalid");
    wide.push_back(static_cast<char16_t>(c));
  }
  const DocumentPosition position = parse_document_position_text(wide.data(), wide.size());
  if (!position.ok || position.object_id.size() != 9)
    return make_error_response("document-position-invalid");

  std::string digits;
  for (const char16_t unit : position.date_digits) {
    if (unit < u'0' || unit > u'9') return make_error_response("document-position-date-invalid");
    digits.push_back(static_cast<char>(unit));
  }
  value::V7Date date;
  if (digits.size() != 8) return make_error_response("document-position-date-invalid");
  const std::string dashed =
      digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + " 00:00:00";
  if (!value::parse_date_time(dashed.data(), dashed.size(), date))
    return make_error_response("document-position-date-invalid");

  const uint64_t second = position.position_number / 10000;
  if (second >= 86400) return make_error_response("document-position-time-invalid");
  const uint64_t hours = second / 3600;
  const uint64_t minutes = second % 3600 / 60;
  const uint64_t seconds = second % 60;

  // The three characters after the six base-36 digits name the document kind.
  uint64_t kind_number = 0;
  bool names_document = true;
  for (size_t i = 6; i < 9 && names_document; ++i) {
    char c = position.object_id[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'A' && c <= 'Z') digit = c - 'A' + 10;
    if (digit < 0) names_document = false;
    kind_number = kind_number * 36 + static_cast<uint64_t>(digit < 0 ? 0 : digit);
  }
  names_document = names_document && kind_number != 0;

  RuntimeValue document;
  std::string presentation;
  if (names_document) {
    static const char kHex[] = "0123456789ABCDEF";
    std::u16string storage = u"dbf-id:";
    for (const char c : position.object_id) {
      const auto byte = static_cast<unsigned char>(c);
      storage.push_back(static_cast<char16_t>(kHex[byte >> 4]));
      storage.push_back(static_cast<char16_t>(kHex[byte & 15]));
    }
    const std::u16string kind_text = utf8_to_utf16(std::to_string(kind_number));
    const std::optional<value::Reference> reference = make_context_reference(
        value::kind::document_reference, u"document", kind_text, storage, kind_text, u"");
    if (!reference) return make_error_response("document-position-reference-invalid");
    value::V7Value made;
    made.kind = value::kind::document_reference;
    made.has_reference = true;
    made.reference = *reference;
    std::string error;
    if (!value::retain_v7_value(made, &document, &error))
      return make_error_response(error.empty() ? "document-position-reference-invalid" : error);
    const RuntimeResponse presented = present_value_for_message(services, document, resolver);
    if (!presented.handled || !presented.ok || presented.value.kind() != runtime_kind::text)
      return failure_or(presented, "document-position-presentation-unavailable");
    presentation = std::string(presented.value.text());
  }

  std::string text = two_digits(date.day) + "." + two_digits(date.month) + "." +
                     two_digits(date.year) + " " + two_digits(hours) + ":" + two_digits(minutes) +
                     ":" + two_digits(seconds);
  if (!presentation.empty()) text += " " + presentation;
  RuntimeResponse response = make_value_response(RuntimeValue::from_text(text));
  const size_t count = request.arguments.size();
  response.out_arguments.resize(count);
  const RuntimeValue parts[5] = {make_date_result(date), make_integer_result(int64_t(hours)),
                                 make_integer_result(int64_t(minutes)),
                                 make_integer_result(int64_t(seconds)), document};
  for (size_t i = 1; i < count && i <= 5; ++i) response.out_arguments[i] = parts[i - 1];
  response.out_arguments_set = count > 1;
  return response;
}

std::vector<CoreFunction> reference_functions(const CoreCatalogueInputs& inputs) {
  const RuntimeLanguageServices services = inputs.services;
  std::vector<CoreFunction> rows;
  auto add = [&](std::string name, std::string english, uint32_t min_arguments,
                 uint32_t max_arguments, bool changes_state,
                 RuntimeResponse (*body)(const RuntimeLanguageServices&, const RuntimeRequest&)) {
    CoreFunction row;
    row.name = std::move(name);
    row.entries = {std::move(english)};
    row.min_arguments = min_arguments;
    row.max_arguments = max_arguments;
    row.changes_state = changes_state;
    if (body)
      row.handler = [services, body](const RuntimeRequest& request) {
        return body(services, request);
      };
    rows.push_back(std::move(row));
  };
  add("РазобратьПозициюДокумента", "SplitDocPosition", 1, 6, false, nullptr);
  rows.back().handler =
      [services, resolver = inputs.environment.value_resolver](const RuntimeRequest& request) {
        return split_document_position(services, resolver, request);
      };
  rows.back().write_back.assign(6, false);
  add("НайтиПомеченныеНаУдаление", "FindMarkedForDelete", 1, 1, true, find_marked_for_deletion);
  add("НайтиСсылки", "FindReferences", 2, 2, true, find_references);
  add("УдалитьОбъекты", "DeleteObjects", 1, 3, true, delete_objects);

  // The script components: known names whose objects come with the scripting host.
  const auto unavailable = [](const RuntimeRequest&) {
    return make_error_response("capability-unavailable");
  };
  for (const auto& [name, second] :
       {std::pair{"MSScriptControl.ScriptControl", "MSScriptControl.ScriptControl.1"},
        std::pair{"VBScript.RegExp", "VBScript.RegExp.55"}}) {
    CoreFunction creation;
    creation.kind = request_kind::create_object;
    creation.name = name;
    creation.entries = {second};
    creation.max_arguments = kUnboundedArguments;
    creation.changes_state = true;
    creation.handler = unavailable;
    rows.push_back(std::move(creation));
  }
  for (const auto& [type, most] :
       {std::pair{"script.control", 65535u}, std::pair{"script.regexp", 2u},
        std::pair{"script.value", 65534u}}) {
    CoreFunction member;
    member.kind = request_kind::object_member;
    member.owner = type;
    member.name = "*";
    member.max_arguments = most;
    member.changes_state = true;
    member.handler = unavailable;
    rows.push_back(std::move(member));
  }
  return rows;
}

}  // namespace pelmora77::module
