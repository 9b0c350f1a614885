// The accounting postings writer (see the header).
#include "data/dbf/writes/totals/postings_writer.h"

#include <array>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/identity_text.h"
#include "data/dbf/writes/documents/document_dates.h"
#include "data/dbf/writes/totals/account_layouts.h"
#include "data/dbf/writes/totals/accounting_numeric_field.h"
#include "data/dbf/writes/totals/accounting_operation_row.h"
#include "data/dbf/writes/totals/entry_totals.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_text.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

using own_document_storage::Image;

constexpr char kEmptyIdentity[] = "     0   ";

[[noreturn]] void refuse_posting(const std::string& text) { throw std::runtime_error(text); }

bool blank_text(const std::u16string& text) {
  for (const char16_t c : text) {
    if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return false;
  }
  return true;
}

// A value that writes nothing: undefined, empty, an empty reference, a blank text, number or
// date (the empty date included).
bool value_is_empty(const value::V7Value& value) {
  if (value.has_reference) return value.reference.empty;
  switch (value.kind) {
    case value::kind::none:
    case value::kind::undefined:
    case value::kind::empty:
      return true;
    case value::kind::number:
      return blank_text(value.number);
    case value::kind::date:
      return blank_text(value.date) || value.date.starts_with(u"0001-01-01");
    case value::kind::boolean:
      return false;
    default:
      return blank_text(value.text);
  }
}

// The posting fields the writer knows, by the name a posting may use for them.
enum PostingField : uint32_t {
  kSum = 0,
  kQuantity,
  kCurrency,
  kCurrencySum,
  kText,
  kJournalNumber,
  kSeparator,
  kPeriod,
  kDocument,
  kLineNumber,
  kFieldCount
};

constexpr std::array<const char16_t*, kFieldCount> kFieldNames = {
    u"Сумма",        u"Количество",  u"Валюта", u"ВалСумма", u"СодержаниеПроводки",
    u"НомерЖурнала", u"Разделитель", u"Период", u"Документ", u"НомерСтрокиДокумента"};

constexpr std::array<const char16_t*, kFieldCount> kLookupNames = {
    u"сумма",        u"количество",  u"валюта", u"валсумма", u"содержаниепроводки",
    u"номержурнала", u"разделитель", u"период", u"документ", u"номерстрокидокумента"};

struct PostingFields {
  std::array<const value::V7Value*, kFieldCount> known{};
};

PostingFields posting_fields(const AccountingPosting& posting) {
  PostingFields fields;
  for (const auto& [name, value] : posting.values) {
    bool matched = false;
    for (uint32_t id = 0; id < kFieldCount; ++id) {
      if (name_key_equals(name, kLookupNames[id])) {
        fields.known[id] = &value;
        matched = true;
        break;
      }
    }
    if (!matched && !value_is_empty(value)) {
      refuse_posting("unsupported non-empty accounting posting field: " + utf16_to_utf8(name));
    }
  }
  return fields;
}

const value::V7Value* present(const PostingFields& fields, PostingField id) {
  const value::V7Value* value = fields.known[id];
  return value != nullptr && !value_is_empty(*value) ? value : nullptr;
}

std::string fit_right(std::string text, size_t width) {
  text = database::trim_ascii_spaces(text);
  if (text.size() > width) refuse_posting("prepared DBF field length mismatch");
  return std::string(width - text.size(), ' ') + text;
}

// One side of a new posting as the entry row stores it.
struct EncodedSide {
  std::string account = kEmptyIdentity;  // the 1SACCS ID bytes
  const AccountLayout* layout = nullptr;
  std::array<std::string, 3> values;  // 13 bytes each
};

const AccountLayout* find_layout(const AccountLayouts& accounts, const std::string& identity) {
  for (const auto& [key, layout] : accounts) {
    if (database::trim_ascii_spaces(key) == identity) return &layout;
  }
  refuse_posting("accounting account is absent from 1SACCS");
}

const application::SubcontoKindDefinition* subconto_kind(const application::ApplicationModel& model,
                                                         const std::string& stored_kind) {
  const std::string trimmed = database::trim_ascii_spaces(stored_kind);
  if (trimmed.empty() || trimmed == "0") return nullptr;
  const std::optional<std::u16string> decimal = parse_base36(utf8_to_utf16(trimmed));
  if (!decimal) return nullptr;
  for (const application::SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    if (kind.id == *decimal) return &kind;
  }
  return nullptr;
}

EncodedSide encode_side(const PostingSide& side, const AccountLayouts& accounts,
                        const application::ApplicationModel& model) {
  EncodedSide encoded;
  for (std::string& value : encoded.values) value = std::string(13, ' ');
  if (value_is_empty(side.account)) return encoded;
  encoded.layout = find_layout(accounts, account_identity_of_side(side.account));
  encoded.account = encoded.layout->id;
  for (size_t slot = 0; slot < 3; ++slot) {
    const std::string& kind = encoded.layout->subconto_kinds[slot];
    if (is_blank_or_zero(kind.data(), kind.size()) || value_is_empty(side.subconto[slot])) continue;
    encoded.values[slot] = subconto_storage_text(side.subconto[slot], subconto_kind(model, kind));
  }
  return encoded;
}

struct NumericColumns {
  AccountingNumericField sum;
  AccountingNumericField amount;
  AccountingNumericField currency_sum;
};

std::string formatted(const AccountingNumericField& spec, const value::V7Value& value) {
  std::string text = normalize_accounting_numeric(spec, value).second;
  if (text.size() < spec.field.length) text.insert(0, spec.field.length - text.size(), ' ');
  return text;
}

value::V7Value zero_number() {
  value::V7Value zero;
  zero.kind = value::kind::number;
  zero.number = u"0";
  return zero;
}

// "YYYYMMDD" of a period value: a date, or a text beginning "YYYY-MM-DD" of a real day.
std::string period_date(const value::V7Value& period) {
  const std::u16string& text = period.kind == value::kind::date ? period.date : period.text;
  if (text.size() < 10 || text[4] != u'-' || text[7] != u'-' ||
      next_calendar_day(text.substr(0, 10)).empty()) {
    refuse_posting("accounting posting period invalid");
  }
  const std::u16string compact = compact_iso_date(text);
  if (compact.size() != 8) refuse_posting("accounting posting period invalid");
  return utf16_to_utf8(compact);
}

bool has_column(const Image& image, const char* name) {
  return database::find_field_index(image.schema, name).has_value();
}

void write_if_present(Image& image, uint32_t row, const std::string& name,
                      const std::string& text) {
  if (!has_column(image, name.c_str())) return;
  const database::Field& field = image.schema.fields[image.field_index(name)];
  image.write_exact_width_field(row, name, fit_right(text, field.length));
}

// Encodes one posting into a new row of the entries image and answers the row.
uint32_t write_entry_row(Image& entries, const AccountingPosting& posting, uint32_t number,
                         const DocumentAccountingLink& link, const NumericColumns& numeric,
                         const AccountLayouts& accounts,
                         const application::ApplicationModel& model) {
  const EncodedSide debit = encode_side(posting.debit, accounts, model);
  const EncodedSide credit = encode_side(posting.credit, accounts, model);
  if (debit.layout == nullptr && credit.layout == nullptr) {
    refuse_posting("accounting posting has no account on either side");
  }
  const PostingFields fields = posting_fields(posting);
  const value::V7Value* sum = present(fields, kSum);
  if (fields.known[kSum] == nullptr) refuse_posting("accounting posting lacks amount");
  const bool currency_posting = (debit.layout != nullptr && debit.layout->keeps_currency) ||
                                (credit.layout != nullptr && credit.layout->keeps_currency);
  std::string currency = kEmptyIdentity;
  std::string currency_sum = formatted(numeric.currency_sum, zero_number());
  if (currency_posting) {
    const value::V7Value* typed = present(fields, kCurrency);
    if (typed == nullptr || !typed->holds_well_formed_reference()) {
      refuse_posting("currency accounting posting lacks typed currency");
    }
    currency = reference_subconto_identity(*typed, 9);
    if (const value::V7Value* amount = present(fields, kCurrencySum)) {
      currency_sum = formatted(numeric.currency_sum, *amount);
    }
  } else {
    if (present(fields, kCurrency) != nullptr) {
      refuse_posting("unsupported non-empty accounting posting field: Валюта");
    }
    if (present(fields, kCurrencySum) != nullptr) {
      refuse_posting("unsupported non-empty accounting posting field: ВалСумма");
    }
  }
  if (present(fields, kSeparator) != nullptr) {
    refuse_posting("unsupported non-empty accounting posting field: Разделитель");
  }
  std::string date = link.date;
  if (const value::V7Value* period = present(fields, kPeriod)) date = period_date(*period);
  if (const value::V7Value* document = present(fields, kDocument)) {
    if (!document->holds_well_formed_reference() ||
        document->reference.object_kind != u"document") {
      refuse_posting("accounting posting document binding is not a typed document");
    }
    if (reference_subconto_identity(*document, 9) != link.identity) {
      refuse_posting("accounting posting document binding differs from current document");
    }
  }
  const std::string sum_text = formatted(numeric.sum, sum != nullptr ? *sum : zero_number());
  const value::V7Value* quantity = present(fields, kQuantity);
  const std::string amount_text =
      formatted(numeric.amount, quantity != nullptr ? *quantity : zero_number());

  const uint32_t row = entries.append_row();
  entries.write_exact_width_field(row, "DOCID", link.identity);
  entries.write_field_text(row, "NUMBER", utf8_to_utf16(std::to_string(number)));
  entries.write_field_text(row, "CORNO", u"0");
  entries.write_exact_width_field(row, "DATE", date);
  entries.write_exact_width_field(row, "TIME", link.time);
  entries.write_exact_width_field(row, "ACCDTID", debit.account);
  entries.write_exact_width_field(row, "ACCKTID", credit.account);
  entries.write_exact_width_field(row, "SUM", sum_text);
  entries.write_exact_width_field(row, "CURRID", currency);
  entries.write_exact_width_field(row, "CURSUM", currency_sum);
  entries.write_exact_width_field(row, "AMOUNT", amount_text);
  entries.write_exact_width_field(row, "PROVKIND", " ");
  entries.write_exact_width_field(row, "ACTIVE", " ");
  for (const bool debit_side : {true, false}) {
    const EncodedSide& side = debit_side ? debit : credit;
    const std::string prefix = debit_side ? "DT" : "KT";
    PreparedPostingSide prepared;
    prepared.account = side.account;
    if (side.layout != nullptr) {
      prepared.currency = side.layout->keeps_currency;
      prepared.quantity = side.layout->keeps_quantity;
      prepared.single_currency = side.layout->single;
    }
    entries.write_exact_width_field(row, prefix + "FLAGS", account_flags_digit(prepared));
    for (size_t slot = 0; slot < 3; ++slot) {
      const std::string digit = std::to_string(slot);
      const std::string kind = side.layout != nullptr ? side.layout->subconto_kinds[slot] : "0";
      const std::string flag = side.layout != nullptr ? side.layout->turnover_only[slot] : "0";
      write_if_present(entries, row, "V" + prefix + "SC" + digit, kind);
      write_if_present(entries, row, "O" + prefix + "SC" + digit, flag);
      entries.write_exact_width_field(row, prefix + "SC" + digit, side.values[slot]);
    }
  }
  if (const value::V7Value* line = present(fields, kLineNumber)) {
    if (!has_column(entries, "DOCLINENO"))
      refuse_posting("prepared posting line storage is unresolved");
    entries.write_field_text(row, "DOCLINENO", v7value_text(*line));
  }
  for (const PostingField text_field : {kText, kJournalNumber}) {
    const value::V7Value* text = present(fields, text_field);
    if (text == nullptr) continue;
    std::optional<std::string> column;
    if (model.accounting_present) {
      column = decode_accounting_posting_field(model.accounting, kFieldNames[text_field],
                                               std::u16string_view(kFieldNames[text_field]).size());
    }
    if (!column || !has_column(entries, column->c_str())) {
      refuse_posting("prepared posting text storage is unresolved");
    }
    const database::Field& field = entries.schema.fields[entries.field_index(*column)];
    if (field.type != 'C') refuse_posting("prepared posting text field is not character");
    entries.write_field_text(row, *column, v7value_text(*text).substr(0, field.length));
  }
  return row;
}

}  // namespace

std::string account_identity_of_side(const value::V7Value& value) {
  if (value.kind != value::kind::account_reference || !value.has_reference ||
      value.reference.empty || value.reference.identity_mode != value::identity_mode::storage) {
    refuse_posting("accounting side has no typed account reference;kind=" +
                   std::to_string(value.kind) + ";reference=" + (value.has_reference ? "1" : "0") +
                   ";empty=" + (value.reference.empty ? "1" : "0"));
  }
  std::istringstream words(utf16_to_utf8(value.reference.storage));
  std::string first;
  std::string second;
  std::string third;
  if (!(words >> first >> second) || (words >> third)) {
    refuse_posting("accounting account storage identity is invalid");
  }
  for (const char c : second) {
    if (static_cast<unsigned char>(c) >= 128) second.clear();
  }
  if (second.empty()) refuse_posting("accounting account identity is empty");
  return second;
}

void write_accounting_postings(const DocumentAccountingImages& images,
                               const application::ApplicationModel& model,
                               const DocumentAccountingLink& link,
                               const OperationSnapshot* snapshot, PostingsWriteSwitches switches) {
  if (link.identity.size() != 9 || link.date.size() != 8 || link.time.size() != 6) {
    refuse_posting("accounting document link is not canonical");
  }
  if (images.operations == nullptr || images.entries == nullptr || images.totals == nullptr ||
      images.correspondence == nullptr || images.accounts == nullptr || images.system == nullptr) {
    refuse_posting("accounting storage images are unavailable");
  }
  uint32_t count = 0;
  OperationSnapshotFlags flags;
  if (snapshot != nullptr) {
    count = snapshot->posting_count();
    flags = snapshot->selected_flags();
    for (uint32_t i = 0; i < count; ++i) {
      if (snapshot->posting(i).complex) {
        refuse_posting(
            "accounting-complex-postings-unsupported: сложные проводки не поддерживаются");
      }
    }
  }
  Image& operations = *images.operations;
  Image& entries = *images.entries;
  const bool header_write =
      flags.header_changed && !flags.operation_row_requested && !flags.postings_changed;
  const bool postings_write = flags.postings_changed || (header_write && count > 0);
  const bool operation_row_exists = operations.find_first_row("DOCID", link.identity).has_value();
  const bool header_needed =
      switches.replace && !switches.unpost && postings_write && count > 0 && !operation_row_exists;
  const bool write_operation_row =
      snapshot != nullptr && (flags.operation_row_requested || header_write || header_needed);

  EntryTotalsContext totals(entries, *images.totals, *images.correspondence, *images.system,
                            *images.accounts);
  if (switches.replace) {
    const std::vector<uint32_t> old_rows = entries.rows_with_field_value("DOCID", link.identity);
    if (!switches.unpost && !old_rows.empty() &&
        (snapshot == nullptr || !postings_write || count == 0)) {
      refuse_posting(
          "existing accounting movements cannot be replaced by an empty posting snapshot");
    }
    for (const uint32_t row : old_rows) {
      // An entry switched off by the posting toggle is already out of the totals.
      if (entries.field_bytes(row, "ACTIVE", false) == std::vector<uint8_t>{'*'}) continue;
      apply_entry_row_totals(totals, row, true);
    }
    for (const uint32_t row : old_rows) entries.mark_row_deleted(row);
  }
  const auto write_operation = [&] {
    write_accounting_operation_row(operations, link, model, snapshot->header_values);
  };
  const auto erase_operation = [&] {
    if (!switches.keep_operation_row) erase_document_operation_rows(operations, link.identity);
  };
  if (snapshot == nullptr) {
    if (switches.replace) erase_operation();
    return;
  }
  if (switches.unpost) {
    if (count > 0) refuse_posting("unpost operation snapshot unexpectedly contains postings");
    if (write_operation_row) return write_operation();
    return erase_operation();
  }
  if (write_operation_row) write_operation();
  if (!switches.replace) return;
  if (!postings_write) refuse_posting("posting source did not request posting write");
  if (!write_operation_row && !operation_row_exists) {
    refuse_posting("accounting postings require a written operation");
  }
  const NumericColumns numeric{
      accounting_numeric_field(entries, "SUM",
                               accounting_setting_text(model, u"Длина суммы проводки"),
                               accounting_setting_text(model, u"Точность суммы проводки"), "Сумма"),
      accounting_numeric_field(
          entries, "AMOUNT", accounting_setting_text(model, u"Длина количества проводки"),
          accounting_setting_text(model, u"Точность количества проводки"), "Количество"),
      accounting_numeric_field(
          entries, "CURSUM", accounting_setting_text(model, u"Длина суммы в валюте"),
          accounting_setting_text(model, u"Точность суммы в валюте"), "ВалСумма")};
  std::vector<uint32_t> new_rows;
  new_rows.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    new_rows.push_back(
        write_entry_row(entries, snapshot->posting(i), i, link, numeric, *totals.accounts, model));
  }
  for (const uint32_t row : new_rows) apply_entry_row_totals(totals, row, false);
}

}  // namespace pelmora77::data
