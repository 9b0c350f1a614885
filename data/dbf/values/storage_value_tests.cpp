// Storage value tests, reference key texts and filter terms (see the header).
#include "data/dbf/values/storage_value_tests.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "core/text/text.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/images/accounting_totals_rows.h"
#include "storage/images/data_dictionary_map.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

bool is_test_white(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

std::vector<std::u16string> words_of(const std::u16string& text) {
  std::vector<std::u16string> words;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_test_white(text[at])) ++at;
    const size_t start = at;
    while (at < text.size() && !is_test_white(text[at])) ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

bool only_zeros(const std::u16string& word) {
  return std::all_of(word.begin(), word.end(), [](char16_t c) { return c == u'0'; });
}

// The one live row of the table whose field `key_column` holds exactly `identity`, read with
// the given columns; none when the table cannot be read or holds no such row.
std::optional<database::Row> row_by_identity(const std::u16string& path,
                                             const std::vector<std::string>& columns,
                                             const std::string& identity) {
  try {
    database::Table table = database::read_table_where_exact(database::to_fs_path(path), columns,
                                                             columns.front(), identity);
    for (database::Row& row : table.rows) {
      if (!row.deleted && row.values[0].raw == identity) return std::move(row);
    }
  } catch (const std::exception&) {
    // A table that is missing or unreadable names no key.
  }
  return std::nullopt;
}

}  // namespace

bool is_empty_date_value(const value::V7Value& value) {
  if (value.kind != value::kind::date) return false;
  return value.date.empty() || value.date == u"0001-01-01" || value.date == u"0001-01-01 00:00:00";
}

bool is_blank_storage_value(const value::V7Value& value) {
  if (value.has_reference) return value.reference.empty;
  switch (value.kind) {
    case value::kind::none:
    case value::kind::undefined:
    case value::kind::empty:
      return true;
    case value::kind::scalar:
    case value::kind::string:
    case value::kind::text:
      return trim_white_space(value.text).empty();
    case value::kind::date:
      return is_empty_date_value(value);
    case value::kind::number:
      return value.number == u"0";
    default:
      return false;
  }
}

bool is_true_logical_text(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::string word(text.substr(first, text.find_last_not_of(' ') - first + 1));
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return word == "1" || word == "T" || word == "TRUE" || word == "Y" || word == "YES" ||
         word == "*";
}

std::string folded_utf8_name(const char* name) {
  if (name == nullptr) return {};
  return utf16_to_utf8(fold_name_text(utf8_to_utf16(name)));
}

ReferenceKeyTexts read_catalog_reference_key(const value::V7Value& reference,
                                             const std::string& identity,
                                             const application::ApplicationModel& model,
                                             const DataDictionaryMap& map) {
  ReferenceKeyTexts result;
  if (reference.kind != value::kind::catalog_reference &&
      reference.kind != value::kind::catalog_object) {
    return result;
  }
  const application::MetadataObject* catalog =
      model.find_object(u"catalog", reference.reference.metadata);
  if (catalog == nullptr) return result;
  const std::u16string* path = map.find_catalog_table(catalog->id);
  if (path == nullptr) return result;
  const std::optional<database::Row> row = row_by_identity(*path, {"ID", "CODE"}, identity);
  if (!row) return result;
  const std::u16string code = field_value_to_text(row->values[1]);
  if (code.empty()) return result;
  result.kind = reference_key_kind::catalog_code;
  result.object_name = catalog->name;
  result.key = code;
  result.present = true;
  return result;
}

ReferenceKeyTexts read_document_reference_key(const value::V7Value& reference,
                                              const std::string& identity,
                                              const application::ApplicationModel& model,
                                              const DataDictionaryMap& map) {
  ReferenceKeyTexts result;
  if (reference.kind != value::kind::document_reference &&
      reference.kind != value::kind::document_object) {
    return result;
  }
  const value::Reference& target = reference.reference;
  if (!target.type_scope.empty() && target.type_scope != target.metadata) return result;
  const application::MetadataObject* document = model.find_object(u"document", target.metadata);
  if (document == nullptr) return result;
  const std::u16string* path = map.find_document_table(document->id);
  if (path == nullptr) return result;
  const std::optional<database::Row> row =
      row_by_identity(*path, {"IDDOC", "DOCNO", "DATE"}, identity);
  if (!row) return result;
  const std::u16string number = field_value_to_text(row->values[1]);
  const std::string stored_date = row->values[2].raw;
  std::u16string date;
  if (stored_date.size() == 8 && std::all_of(stored_date.begin(), stored_date.end(),
                                             [](char c) { return c >= '0' && c <= '9'; })) {
    const std::u16string digits(stored_date.begin(), stored_date.end());
    date = digits.substr(0, 4) + u"-" + digits.substr(4, 2) + u"-" + digits.substr(6, 2);
  } else {
    date = field_value_to_text(row->values[2]);
  }
  if (number.empty() || date.size() < 10) return result;
  result.kind = reference_key_kind::document_number;
  result.object_name = document->name;
  result.key = number;
  result.date = date;
  result.present = true;
  return result;
}

bool row_fails_filter_terms(uint32_t row, const std::vector<FilterTerm>& terms) {
  return fails_every_group(
      terms.size(), [&](size_t i) { return terms[i].connector == filter_connector::disjunction; },
      [&](size_t i) { return terms[i].rows.count(row) != 0; });
}

bool is_typed_empty_reference_text(const std::u16string& text) {
  const std::vector<std::u16string> words = words_of(text);
  return words.size() == 2 && !only_zeros(words[0]) && only_zeros(words[1]);
}

void make_blank_accounting_entry_texts(BlankAccountingEntryTexts& out) {
  out.currency = "     0   ";
  out.subconto_kinds.fill("   0");
  out.zeros.fill("0");
}

void append_blank_accounting_entry(std::vector<AccountingTotalsRow>& list,
                                   const AccountingTotalsRow& template_row) {
  BlankAccountingEntryTexts blank;
  make_blank_accounting_entry_texts(blank);
  AccountingTotalsRow entry = template_row;
  entry.currency = blank.currency;
  entry.subconto_kinds = blank.subconto_kinds;
  entry.subconto_flags = blank.zeros;
  // Every value blank, so that the entry keeps the widths of its fields.
  entry.subconto_values.fill(std::string(13, ' '));
  list.push_back(std::move(entry));
}

}  // namespace pelmora77::data
