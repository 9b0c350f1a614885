// The stored form of the system parameters: named text fields in a fixed order, and their strict
// reading back.
#include <map>

#include "core/text/text.h"
#include "runtime/functions/system_parameters.h"

namespace pelmora77::module {

namespace {

std::string bool_text(bool flag) { return flag ? "1" : "0"; }

value::V7Value text_value(std::string_view text) {
  value::V7Value v;
  v.kind = value::kind::scalar;
  v.text = utf8_to_utf16(text);
  return v;
}

bool is_text_value(const value::V7Value& v) {
  return v.kind == value::kind::scalar || v.kind == value::kind::string ||
         v.kind == value::kind::text;
}

// Writes and reads the fields in one fixed order; `visit(name, field)` sees every field.
template <class Visit>
void visit_fields(SystemParameters& p, Visit&& visit) {
  visit("working_date", p.working_date);
  visit("working_date_change_mode", p.working_date_change_mode);
  visit("two_digit_year_beginning", p.two_digit_year_beginning);
  visit("date_year_digits", p.date_year_digits);
  visit("date_input_auto_advance", p.date_input_auto_advance);
  visit("formula_calculator", p.formula_calculator);
  visit("disable_grouping", p.disable_grouping);
  visit("insert_document_row_after_active", p.insert_document_row_after_active);
  visit("lock_catalogs_and_constants", p.lock_catalogs_and_constants);
  visit("database_poll_seconds", p.database_poll_seconds);
  visit("lock_wait_seconds", p.lock_wait_seconds);
  visit("default_object_open_mode", p.default_object_open_mode);
  visit("journal.begin", p.journal_begin);
  visit("journal.end", p.journal_end);
  visit("journal.single_subordinate", p.journal_single_subordinate);
  visit("journal.go_to_end", p.journal_go_to_end);
  visit("journal.after_save", p.journal_after_save);
  visit("operation.sum_mode", p.operation_sum_mode);
  visit("operation.copy.date", p.copy_date);
  visit("operation.copy.sum", p.copy_sum);
  visit("operation.copy.currency", p.copy_currency);
  visit("operation.copy.header", p.copy_header);
  visit("operation.copy.postings", p.copy_postings);
  visit("operation.copy.validate", p.copy_validate);
  visit("operation.copy.new_posting", p.copy_new_posting);
  visit("operation.copy.auto_copy", p.copy_auto_copy);
  visit("operation.copy.price_and_rate", p.copy_price_and_rate);
  visit("accounting.mode", p.accounting.mode);
  visit("accounting.from_year", p.accounting.from_year);
  visit("accounting.from_quarter", p.accounting.from_quarter);
  visit("accounting.from_month", p.accounting.from_month);
  visit("accounting.year_to_date", p.accounting.year_to_date);
  visit("accounting.quarter_to_date", p.accounting.quarter_to_date);
  visit("accounting.month_to_date", p.accounting.month_to_date);
  visit("accounting.interval_begin", p.accounting.interval_begin);
  visit("accounting.interval_end", p.accounting.interval_end);
}

struct Writer {
  std::vector<SavedValue::ListItem>& fields;
  void add(std::string name, std::string text) {
    SavedValue::ListItem item;
    item.value = text_value(text);
    item.caption = std::move(name);
    fields.push_back(std::move(item));
  }
  void operator()(const char* name, const value::V7Date& date) {
    add(name, value::format_date_time(date));
  }
  void operator()(const char* name, bool flag) { add(name, bool_text(flag)); }
  void operator()(const char* name, uint64_t n) { add(name, std::to_string(n & 0xFFFFFFFFull)); }
  void operator()(const char* name, uint32_t n) { add(name, std::to_string(n)); }
  void operator()(const char* name, uint16_t n) { add(name, std::to_string(n)); }
  void operator()(const char* name, uint8_t n) { add(name, std::to_string(n)); }
  void operator()(const char* name, const JournalIntervalBound& bound) {
    const std::string key(name);
    add(key + ".kind", std::to_string(bound.kind));
    add(key + ".relative_days",
        std::to_string(static_cast<int64_t>(bound.relative_days) + 1000000));
    add(key + ".date", value::format_date_time(bound.date));
  }
};

bool read_unsigned(const std::string& text, uint64_t limit, uint64_t& out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFull || n > limit) return false;
  out = n;
  return true;
}

struct Reader {
  const std::map<std::string, std::string>& fields;
  bool ok = true;

  const std::string* find(const std::string& name, bool optional) {
    const auto found = fields.find(name);
    if (found == fields.end()) {
      if (!optional) ok = false;
      return nullptr;
    }
    return &found->second;
  }
  static bool optional_key(const std::string& name) {
    return name == "lock_catalogs_and_constants" || name == "insert_document_row_after_active" ||
           name == "date_input_auto_advance";
  }
  template <class T>
  void number(const char* name, T& field, uint64_t limit) {
    const std::string* text = find(name, optional_key(name));
    uint64_t n = 0;
    if (!text) return;
    if (!read_unsigned(*text, limit, n)) {
      ok = false;
      return;
    }
    field = static_cast<T>(n);
  }
  void operator()(const char* name, value::V7Date& date) {
    const std::string* text = find(name, false);
    if (text && !value::parse_date_time(text->data(), text->size(), date)) ok = false;
  }
  void operator()(const char* name, bool& flag) {
    uint64_t n = flag ? 1 : 0;
    number(name, n, 1);
    flag = n == 1;
  }
  void operator()(const char* name, uint64_t& n) { number(name, n, 0xFFFFFFFFull); }
  void operator()(const char* name, uint32_t& n) { number(name, n, 0xFFFFFFFFull); }
  void operator()(const char* name, uint16_t& n) {
    const std::string key(name);
    number(name, n,
           key == "two_digit_year_beginning" ? 9900
           : key == "accounting.from_year"   ? 9999
                                             : 0xFFFF);
  }
  void operator()(const char* name, uint8_t& n) {
    const std::string key(name);
    uint64_t limit = 0xFFFFFFFFull;  // the low byte is kept
    if (key == "accounting.from_quarter") limit = 4;
    if (key == "accounting.from_month") limit = 12;
    uint64_t wide = n;
    number(name, wide, limit);
    n = static_cast<uint8_t>(wide & 0xFF);
  }
  void operator()(const char* name, JournalIntervalBound& bound) {
    const std::string key(name);
    uint64_t kind = 0;
    uint64_t days = 0;
    number((key + ".kind").c_str(), kind, 7);
    number((key + ".relative_days").c_str(), days, 2000000);
    operator()((key + ".date").c_str(), bound.date);
    bound.kind = static_cast<uint8_t>(kind);
    bound.relative_days = static_cast<int32_t>(static_cast<int64_t>(days) - 1000000);
  }
};

}  // namespace

void encode_system_parameters(const SystemParameters& parameters, SavedValue* stored) {
  *stored = SavedValue();
  stored->value = text_value(kSystemParametersValue);
  SystemParameters copy = parameters;
  Writer writer{stored->items};
  visit_fields(copy, writer);
}

bool decode_system_parameters(const SavedValue& stored, SystemParameters& out) {
  if (!is_text_value(stored.value) || stored.value.text != utf8_to_utf16(kSystemParametersValue))
    return false;
  std::map<std::string, std::string> fields;
  for (const SavedValue::ListItem& field : stored.items) {
    if (field.caption.empty() || !is_text_value(field.value) ||
        !fields.emplace(field.caption, utf16_to_utf8(field.value.text)).second)
      return false;
  }
  SystemParameters parameters;
  Reader reader{fields};
  visit_fields(parameters, reader);
  if (!reader.ok) return false;
  out = parameters;
  return true;
}

}  // namespace pelmora77::module
