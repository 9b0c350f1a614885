// The field change encoder of document writes on one header row with eight attribute changes
// (texts, a number, a date, a catalog reference, a universal value, a common attribute in the
// journal row), against a baseline in the same run that writes the same eight columns' final
// bytes straight into the row. The ratio is the price of binding lookups, value checks and
// encoding per change.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text.h"
#include "core/value/applied/v7_value.h"
#include "core/value/runtime/context_reference.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/documents/document_field_changes.h"
#include "data/dbf/writes/encoding/catalog_blob_field.h"
#include "metadata/model/application_model.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/support/dbf_builder.h"

namespace {

using namespace pelmora77;
namespace fs = std::filesystem;

const std::u16string kKindId = u"100";

struct Columns {
  const char* column;
  const char16_t* attribute;
  const char16_t* type;
};
const Columns kColumns[] = {{"SP1", u"1", u"S"}, {"SP2", u"2", u"S"}, {"SP3", u"3", u"N"},
                            {"SP4", u"4", u"D"}, {"SP5", u"5", u"B"}, {"SP6", u"6", u"U"},
                            {"SP7", u"7", u"S"}, {"SP8", u"8", u"S"}};

const fs::path& folder() {
  static const fs::path path = [] {
    const fs::path dir = fs::temp_directory_path() / "pelmora77-field-changes-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    test::DbfSpec header;
    header.fields = {{"IDDOC", 'C', 9}, {"SP1", 'C', 30}, {"SP2", 'C', 30},
                     {"SP3", 'N', 15},  {"SP4", 'D', 8},  {"SP5", 'C', 9},
                     {"SP6", 'C', 23},  {"TSP6", 'C', 3}, {"SP7", 'C', 10}};
    header.rows.push_back({false, {"     1   ", "", "", "", "", "", "", "", ""}});
    test::write_dbf(dir / "DH100.DBF", header);
    test::DbfSpec journal;
    journal.fields = {{"IDDOC", 'C', 9}, {"SP8", 'C', 10}};
    journal.rows.push_back({false, {"     1   ", ""}});
    test::write_dbf(dir / "1SJOURN.DBF", journal);
    return dir;
  }();
  return path;
}

std::u16string wide(const fs::path& path) { return utf8_to_utf16(path.string()); }

value::V7Value text_value(const char16_t* text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

std::vector<data::FieldChange> changes() {
  value::V7Value number;
  number.kind = value::kind::number;
  number.number = u"1234.50";
  value::V7Value date;
  date.kind = value::kind::date;
  date.date = u"2024-03-15 00:00:00";
  value::V7Value element;
  element.kind = value::kind::catalog_reference;
  element.has_reference = true;
  element.reference = *make_context_reference(value::kind::catalog_reference, u"catalog", u"20",
                                              data::make_dbf_identity("    1A   "), {}, {});
  const value::V7Value values[] = {text_value(u"Поставщик ООО Ромашка"),
                                   text_value(u"Comment"),
                                   number,
                                   date,
                                   element,
                                   number,
                                   text_value(u"x"),
                                   text_value(u"common")};
  std::vector<data::FieldChange> list;
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    list.push_back({field::LogicalFieldRef::attribute_field(kColumns[i].attribute), values[i]});
  }
  return list;
}

void BM_EncodeDocumentFieldChanges(benchmark::State& state) {
  data::BindingRegistry registry;
  for (const Columns& c : kColumns) {
    data::BindingEntry entry;
    entry.object_kind_code = 1;
    entry.identity = kKindId;
    entry.field = field::LogicalFieldRef::attribute_field(c.attribute);
    entry.storage_kind = data::storage_kind::attribute_column;
    entry.column = utf8_to_utf16(c.column);
    entry.type_text = c.type;
    entry.length = 10;
    entry.confirmed = true;
    registry.add(entry);
  }
  application::ApplicationModel model;
  auto header = data::own_document_storage::parse_dbf_record_layout(wide(folder() / "DH100.DBF"));
  auto journal =
      data::own_document_storage::parse_dbf_record_layout(wide(folder() / "1SJOURN.DBF"));
  data::BlobImageHolder blobs;
  data::DocumentFieldWriteContext context;
  context.bindings = &registry;
  context.model = &model;
  context.journal = journal.get();
  context.blobs = &blobs;
  const data::FieldChangeEncoder encoder = data::make_document_field_change_encoder(context);
  const std::vector<data::FieldChange> list = changes();
  for (auto _ : state) encoder(*header, 0, list, false, kKindId, 0, "     1   ");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}
BENCHMARK(BM_EncodeDocumentFieldChanges);

// The baseline: the same columns' final bytes copied into the rows.
void BM_WritePreparedColumns(benchmark::State& state) {
  auto header = data::own_document_storage::parse_dbf_record_layout(wide(folder() / "DH100.DBF"));
  auto journal =
      data::own_document_storage::parse_dbf_record_layout(wide(folder() / "1SJOURN.DBF"));
  std::vector<std::pair<std::string, std::string>> prepared;
  for (const database::Field& field : header->schema.fields) {
    if (field.name != "IDDOC") prepared.emplace_back(field.name, std::string(field.length, '1'));
  }
  for (auto _ : state) {
    for (const auto& [column, bytes] : prepared) {
      header->write_exact_width_field(0, column, bytes);
    }
    journal->write_exact_width_field(0, "SP8", "common    ");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kColumns)));
}
BENCHMARK(BM_WritePreparedColumns);

}  // namespace
