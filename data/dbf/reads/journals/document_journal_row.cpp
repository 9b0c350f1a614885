// The provider's journal row of a document (operation 17): a document reference made typed by
// the document kind its 1SJOURN row records in IDDOCDEF.
#include <exception>
#include <string>
#include <vector>

#include "core/value/runtime/context_reference.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/field_value_text.h"
#include "data/dbf/values/identity_text.h"
#include "platform/file.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

bool trailing_zero(const value::Reference& reference) {
  return reference.numeric_id == 0 && reference.id_suffix == std::array<uint8_t, 3>{};
}

// A canonical typed document reference: kind word and metadata given, no logical identity, an
// identity mode whose texts and flags agree, and the document kind named.
bool canonical_document_reference(const value::Reference& reference) {
  if (reference.object_kind.empty() || reference.metadata.empty() || !reference.logical.empty()) {
    return false;
  }
  switch (reference.identity_mode) {
    case 0:
      if (!reference.empty || !reference.storage.empty() || !trailing_zero(reference)) return false;
      break;
    case 1:
      if (reference.empty || reference.storage.empty() || !trailing_zero(reference)) return false;
      break;
    case 2:
      if (!reference.storage.empty() || reference.empty != (reference.numeric_id == 0)) {
        return false;
      }
      break;
    default:
      return false;
  }
  return reference.object_kind == u"document" && !reference.type_scope.empty() && !reference.empty;
}

JournalRowAnswer failure(std::u16string code, std::u16string message) {
  JournalRowAnswer answer;
  answer.code = std::move(code);
  answer.message = std::move(message);
  return answer;
}

}  // namespace

JournalRowAnswer DbfApplicationDataProvider::read_document_journal_row(
    const value::Reference& document) {
  if (!canonical_document_reference(document)) {
    return failure(u"document-reference-invalid", u"нужна typed ссылка на документ");
  }
  const std::optional<std::string> bytes = parse_dbf_identity(document.storage);
  if (dictionary_map_.journal_table.empty() ||
      !platform::file_info(dictionary_map_.journal_table) || !bytes) {
    return failure(u"provider-unavailable", u"не доступна каноническая строка журнала");
  }
  const std::u16string not_found = u"строка журнала документа не найдена";
  std::u16string kind;
  try {
    const std::filesystem::path path = database::to_fs_path(dictionary_map_.journal_table);
    const database::Table layout = database::read_table(path, false);
    if (!database::find_field_index(layout, "IDDOC")) {
      return failure(u"provider-unavailable", not_found);
    }
    // The identity index proposes the rows; each is checked against the record, and deleted
    // records are never proposed.
    const database::EqualityIndexResult found =
        database::read_equality_index(path, layout, "IDDOC", {*bytes}, false);
    const database::TableSelection selected =
        database::read_table_with_stats(path, {"IDDOC", "IDDOCDEF"}, found.rows, false, 0);
    const std::optional<uint32_t> kind_field =
        database::find_field_index(selected.table, "IDDOCDEF");
    const std::optional<uint32_t> id_field = database::find_field_index(selected.table, "IDDOC");
    std::vector<const database::Row*> rows;
    for (const database::Row& row : selected.table.rows) {
      if (id_field && row.values[*id_field].raw == *bytes) rows.push_back(&row);
    }
    if (!kind_field || rows.size() != 1 || rows.front()->deleted) {
      return failure(u"provider-unavailable", not_found);
    }
    kind = base36_identity_to_decimal(field_value_to_text(rows.front()->values[*kind_field]));
  } catch (const std::exception&) {
    return failure(u"provider-unavailable", not_found);
  }
  std::optional<value::Reference> typed =
      make_context_reference(value::kind::document_reference, u"document", kind, document.storage,
                             kind, document.type_detail);
  if (kind.empty() || !typed) {
    return failure(u"document-reference-invalid", u"IDDOCDEF журнала не образует typed ссылку");
  }
  JournalRowAnswer answer;
  answer.found = true;
  answer.document = std::move(*typed);
  answer.code = u"ok";
  return answer;
}

}  // namespace pelmora77::data
