#include "data/dbf/session/data_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/text/text.h"
#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/logical_field_routes.h"
#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/dbf_text.h"
#include "storage/transaction/system_failure.h"
#include "storage/transaction/transaction_manifest.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace fs = std::filesystem;
using test::error_of;
using test::wide;

std::string file_name(const std::u16string& path) {
  return fs::path(database::to_fs_path(path)).filename().string();
}

// A small base written table by table: the dictionary text and the DBF files the test names.
class SmallBase : public ::testing::Test {
 protected:
  // The dictionary is Windows-1251 text; the test writes it in UTF-8.
  void dictionary(const std::string& text) {
    test::write_file(dir_ / "1Zu7.DD", database::encode_dbf_text(text));
  }
  void table(const std::string& name, const std::vector<std::string>& fields) {
    test::DbfSpec spec;
    for (const std::string& field : fields) spec.fields.push_back({field, 'C', 9, 0});
    test::write_dbf(dir_ / (name + ".DBF"), spec);
  }
  std::shared_ptr<DbfApplicationDataSession> open(unsigned workers = 4,
                                                  SharedModel model = nullptr) {
    return open_data_session(wide(dir_.path()), std::move(model), workers);
  }
  test::TempDir dir_;
};

TEST(SchemaWorkers, CountIsTwoOrFourAndNeverMoreThanTheTables) {
  struct Case {
    unsigned requested;
    size_t tables;
    unsigned threads;
  };
  const Case cases[] = {{4, 10, 4}, {2, 10, 2}, {3, 10, 1}, {0, 10, 1},
                        {8, 10, 1}, {4, 2, 2},  {4, 0, 1},  {2, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(schema_worker_threads(c.requested, c.tables), c.threads)
        << c.requested << " workers, " << c.tables << " tables";
  }
}

TEST_F(SmallBase, ConfirmsCatalogsDocumentsLinesAndTheJournal) {
  dictionary(
      "T=SC12|Справочник Товары|\r\nF=ID|id|C|9|0|\r\n"
      "T=SC|Справочник без номера|\r\nF=ID|id|C|9|0|\r\n"
      "T=DH45|Документ Приход|\r\nF=IDDOC|id|C|9|0|\r\n"
      "T=DT45|Строки|\r\nF=IDDOC|id|C|9|0|\r\nF=LINENO|n|N|4|0|\r\n"
      "T=DH46|Документ Расход|\r\nF=IDDOC|id|C|9|0|\r\n"
      "T=1SJOURN|Журнал|\r\nF=IDDOC|id|C|9|0|\r\nF=IDDOCDEF|k|C|4|0|\r\n");
  table("SC12", {"ID", "CODE"});
  table("SC", {"ID"});
  table("DH45", {"IDDOC"});
  table("DT45", {"IDDOC", "LINENO"});
  table("DH46", {"IDDOC"});
  table("DT46", {"IDDOC", "LINENO"});  // on disk, but the dictionary does not list it
  table("1SJOURN", {"IDDOC", "IDDOCDEF"});
  for (unsigned workers : {1u, 4u}) {
    const auto session = open(workers);
    const DataDictionaryMap& map = session->dictionary_map();
    ASSERT_EQ(map.catalog_tables.size(), 1u) << workers;
    EXPECT_EQ(file_name(*map.find_catalog_table(u"12")), "SC12.DBF");
    EXPECT_EQ(file_name(*map.find_document_table(u"45")), "DH45.DBF");
    EXPECT_EQ(file_name(*map.find_document_lines_table(u"45")), "DT45.DBF");
    EXPECT_NE(map.find_document_table(u"46"), nullptr);
    EXPECT_EQ(map.find_document_lines_table(u"46"), nullptr);
    EXPECT_EQ(file_name(map.journal_table), "1SJOURN.DBF");
    EXPECT_EQ(session->bindings(), nullptr);
    EXPECT_EQ(session->dictionary_tables().size(), 6u);
  }
}

TEST_F(SmallBase, MissingTablesAndMissingFieldsLeaveTablesUnconfirmed) {
  dictionary(
      "T=SC12|Справочник Товары|\r\nF=ID|id|C|9|0|\r\n"
      "T=SC13|Справочник Склады|\r\nF=ID|id|C|9|0|\r\n"
      "T=1SJOURN|Журнал|\r\n");
  table("SC13", {"CODE"});      // no ID field
  table("1SJOURN", {"IDDOC"});  // no IDDOCDEF
  const auto session = open();  // SC12 has no file at all
  EXPECT_TRUE(session->dictionary_map().catalog_tables.empty());
  EXPECT_TRUE(session->dictionary_map().journal_table.empty());
}

TEST_F(SmallBase, TablesAreFoundInAnyLetterCaseAndBelowTheFolder) {
  dictionary("T=SC12|a|\r\nT=SC13|b|\r\n");
  table("sc12", {"ID"});
  fs::create_directories(dir_ / "old");
  test::DbfSpec spec;
  spec.fields.push_back({"ID", 'C', 9, 0});
  test::write_dbf(dir_ / "old" / "Sc13.dbf", spec);
  const auto session = open();
  EXPECT_EQ(file_name(*session->dictionary_map().find_catalog_table(u"12")), "sc12.DBF");
  EXPECT_EQ(file_name(*session->dictionary_map().find_catalog_table(u"13")), "Sc13.dbf");
}

TEST_F(SmallBase, NoDictionaryOpensAnEmptySession) {
  const auto session = open();
  EXPECT_TRUE(session->dictionary_tables().empty());
  EXPECT_TRUE(session->dictionary_map().catalog_tables.empty());
}

// Records of one identifier name one file (names match ignoring case), so the map holds it once;
// where the records differ, as a document header paired with its lines, the later record wins.
TEST_F(SmallBase, LaterTableOfTheSameIdentifierWins) {
  dictionary(
      "T=SC12|a|\r\nT=sc12|b|\r\n"
      "T=DH45|first|\r\nF=IDDOC|id|C|9|0|\r\n"
      "T=DT45|lines|\r\nF=IDDOC|id|C|9|0|\r\nF=LINENO|n|N|4|0|\r\n"
      "T=dh45|second|\r\nF=IDDOC|id|C|9|0|\r\n");
  table("SC12", {"ID"});
  table("DH45", {"IDDOC"});
  table("DT45", {"IDDOC", "LINENO"});
  const auto session = open(1);
  const DataDictionaryMap& map = session->dictionary_map();
  ASSERT_EQ(map.catalog_tables.size(), 1u);
  EXPECT_EQ(file_name(*map.find_catalog_table(u"12")), "SC12.DBF");
  ASSERT_NE(map.find_document_lines_table(u"45"), nullptr);
  EXPECT_EQ(file_name(*map.find_document_lines_table(u"45")), "DT45.DBF");
  std::map<std::u16string, const DictionaryTable*> by_description;
  for (const DictionaryTable& table : session->dictionary_tables()) {
    by_description[table.description] = &table;
  }
  ASSERT_EQ(by_description.size(), 5u);
  EXPECT_EQ(by_description[u"second"]->lines_table, u"DT45");
  EXPECT_EQ(by_description[u"first"]->lines_table, u"");
  EXPECT_EQ(by_description[u"lines"]->header_table, u"dh45");
}

TEST_F(SmallBase, CorruptTableFailsTheOpeningNamingIt) {
  dictionary("T=SC12|a|\r\nT=SC13|b|\r\nT=SC14|c|\r\n");
  table("SC12", {"ID"});
  table("SC14", {"ID"});
  test::write_file(dir_ / "SC13.DBF", std::string("\x03\x7c\x01\x1f", 4) + "damaged header");
  const std::string error = error_of([&] { open(4); });
  EXPECT_EQ(error.rfind("DBF schema worker failed;table=SC13;reason=", 0), 0u) << error;
  EXPECT_GT(error.size(), std::string("DBF schema worker failed;table=SC13;reason=").size());
  // One worker lets the reader's own error through.
  EXPECT_FALSE(error_of([&] { open(1); }).empty());
}

// Damaged files of a base: the opening either reads what is there or fails with a text, and
// never reads past a buffer or asks for memory a header invents.
TEST_F(SmallBase, DamagedDictionaryOrLyingTableHeadersGiveAnErrorOrAnOpening) {
  test::DbfSpec spec;
  spec.fields.push_back({"ID", 'C', 9, 0});
  spec.rows.push_back({false, {"1"}});
  const std::string good = test::build_dbf(spec);
  const auto patched = [&](size_t at, std::initializer_list<uint8_t> bytes) {
    std::string file = good;
    for (const uint8_t byte : bytes) file[at++] = static_cast<char>(byte);
    return file;
  };
  const struct {
    const char* what;
    std::string dictionary;
    std::string table;
  } cases[] = {
      {"dictionary cut in a field line", "T=SC12|Справочник Товары|\r\nF=I", good},
      {"dictionary cut after a bar", "T=SC12|Справочник Товары|\r\nF=ID|id|C|", good},
      {"dictionary of one letter", "T", good},
      {"record count past the file", "T=SC12|a|\r\nF=ID|id|C|9|0|\r\n",
       patched(4, {0xff, 0xff, 0xff, 0x7f})},
      {"largest record count", "T=SC12|a|\r\nF=ID|id|C|9|0|\r\n",
       patched(4, {0xff, 0xff, 0xff, 0xff})},
      {"header length past the file", "T=SC12|a|\r\nF=ID|id|C|9|0|\r\n", patched(8, {0xff, 0xff})},
      {"record length of the largest", "T=SC12|a|\r\nF=ID|id|C|9|0|\r\n",
       patched(10, {0xff, 0xff})},
      {"record length 0", "T=SC12|a|\r\nF=ID|id|C|9|0|\r\n", patched(10, {0, 0})},
      {"table cut in its header", "T=SC12|a|\r\nF=ID|id|C|9|0|\r\n", good.substr(0, 40)},
  };
  for (const auto& c : cases) {
    dictionary(c.dictionary);
    test::write_file(dir_ / "SC12.DBF", c.table);
    for (const unsigned workers : {1u, 4u}) {
      try {
        open(workers);
      } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()), "") << c.what;
      }
    }
  }
}

TEST_F(SmallBase, PendingJournalOfAKilledWriterIsRolledBackAtOpen) {
  dictionary("T=SC12|Справочник Товары|\r\nF=ID|id|C|9|0|\r\n");
  table("SC12", {"ID"});
  const std::string original = test::read_file(dir_ / "SC12.DBF");
  // The writer died after it had overwritten half of the table: the journal says "prepared".
  const fs::path journal = dir_ / ".pelmora77-file-transaction" / "txn-1-0";
  fs::create_directories(journal);
  test::write_file(journal / "0.original", original);
  test::write_file(journal / "0.intended", original);
  test::write_file(journal / "manifest", database::format_transaction_manifest(
                                             database::manifest_version_5, "prepared",
                                             {{u"SC12.DBF", 0, database::ImageType::image}}));
  test::write_file(dir_ / "SC12.DBF", "torn");
  const auto session = open();
  EXPECT_EQ(test::read_file(dir_ / "SC12.DBF"), original);
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_NE(session->dictionary_map().find_catalog_table(u"12"), nullptr);
}

application::MetadataObject catalog(const std::u16string& id, const std::u16string& name) {
  application::MetadataObject object;
  object.id = id;
  object.kind = u"catalog";
  object.name = name;
  return object;
}

TEST(ModelAugmentation, DictionaryCatalogFindsTheOneModelCatalogOfItsName) {
  application::ApplicationModel model;
  model.objects = {catalog(u"5", u"Товары"), catalog(u"6", u"Склады"), catalog(u"7", u"склады")};
  const SharedModel shared = std::make_shared<application::ApplicationModel>(model);
  DictionaryTable goods{u"SC12", u"Справочник  ТОВАРЫ", u"catalog", u"12", {}, 0, {}, {}};
  DictionaryTable stores{u"SC13", u"Справочник Склады", u"catalog", u"13", {}, 0, {}, {}};
  DictionaryTable known{u"SC5", u"Справочник Товары", u"catalog", u"5", {}, 0, {}, {}};
  const SharedModel augmented = augment_model_from_dictionary(shared, {goods, stores, known});
  ASSERT_NE(augmented, shared);
  ASSERT_EQ(augmented->objects.size(), 4u);
  EXPECT_EQ(augmented->objects[3].id, u"12");
  EXPECT_EQ(augmented->objects[3].name, u"Товары");
  // Nothing to add keeps the caller's model object; no model stays no model.
  EXPECT_EQ(augment_model_from_dictionary(shared, {stores, known}), shared);
  EXPECT_EQ(augment_model_from_dictionary(nullptr, {goods}), nullptr);
}

TEST(ModelAugmentation, ObjectNameDropsTheKindWordOnlyBeforeWhiteSpace) {
  EXPECT_EQ(dictionary_object_name(u" Справочник  Товары ", 0), u"товары");
  EXPECT_EQ(dictionary_object_name(u"СправочникТовары", 0), u"справочниктовары");
  EXPECT_EQ(dictionary_object_name(u"Документ Приход", 1), u"приход");
  EXPECT_EQ(dictionary_object_name(u"Справочник", 0), u"справочник");
}

TEST_F(SmallBase, CatalogFallbackNeedsAnIdField) {
  // The dictionary names the catalog by description under another identifier.
  dictionary(
      "T=SCX1|Справочник Товары|\r\nT=SCX2|Справочник Склады|\r\nT=SCX3|Справочник "
      "Кассы|\r\n");
  table("SCX1", {"ID"});
  table("SCX2", {"CODE"});
  test::write_file(dir_ / "SCX3.DBF", std::string("\x03\x01", 2));  // a damaged header
  application::ApplicationModel model;
  model.objects = {catalog(u"5", u"Товары"), catalog(u"6", u"Склады"), catalog(u"7", u"Кассы")};
  const auto session = open(4, std::make_shared<application::ApplicationModel>(model));
  const DataDictionaryMap& map = session->dictionary_map();
  ASSERT_NE(map.find_catalog_table(u"5"), nullptr);
  EXPECT_EQ(file_name(*map.find_catalog_table(u"5")), "SCX1.DBF");
  EXPECT_EQ(map.find_catalog_table(u"6"), nullptr);
  // A catalog whose table cannot be read is left out; the session opens all the same.
  EXPECT_EQ(map.find_catalog_table(u"7"), nullptr);
}

// The demo base opened as the shell opens it: every catalog, document, line table and the
// journal confirmed, every attribute bound and routed to the column the model expects.
class DemoBase : public ::testing::Test {
 protected:
  DemoBase() : description_(test::demo_description()) {
    demo::write_demo_base(description_, wide(dir_.path()));
    model_ = std::make_shared<application::ApplicationModel>(demo::demo_model(description_));
  }
  test::TempDir dir_;
  demo::DemoDescription description_;
  SharedModel model_;
};

TEST_F(DemoBase, TableMapBindingsAndRoutesMatchTheModel) {
  const auto session = open_data_session(wide(dir_.path()), model_, 4);
  EXPECT_EQ(session->model(), model_);  // the dictionary names nothing the model lacks
  const DataDictionaryMap& map = session->dictionary_map();
  std::map<std::string, std::string> printed;
  for (const auto& [id, path] : map.catalog_tables)
    printed["catalog " + utf16_to_utf8(id)] = file_name(path);
  for (const auto& [id, path] : map.document_tables)
    printed["document " + utf16_to_utf8(id)] = file_name(path);
  for (const auto& [id, path] : map.document_line_tables)
    printed["lines " + utf16_to_utf8(id)] = file_name(path);
  printed["journal"] = file_name(map.journal_table);
  // The operation document (93) has its header and line tables as every document kind does.
  const std::map<std::string, std::string> expected = {
      {"catalog 20", "SC20.DBF"},  {"catalog 30", "SC30.DBF"},  {"catalog 40", "SC40.DBF"},
      {"document 50", "DH50.DBF"}, {"document 60", "DH60.DBF"}, {"document 93", "DH93.DBF"},
      {"lines 50", "DT50.DBF"},    {"lines 60", "DT60.DBF"},    {"lines 93", "DT93.DBF"},
      {"journal", "1SJOURN.DBF"}};
  EXPECT_EQ(printed, expected);

  const SharedBindings bindings = session->bindings();
  ASSERT_NE(bindings, nullptr);
  for (const application::MetadataObject& object : model_->objects) {
    const bool document = object.kind == u"document";
    for (const application::MetadataParameter& attribute : object.attributes) {
      const int32_t kind = document ? (attribute.table_part ? 2 : 1) : 0;
      const field::LogicalFieldRef field = field::LogicalFieldRef::attribute_field(attribute.id);
      const BindingEntry* entry = bindings->find(kind, object.id, field);
      ASSERT_NE(entry, nullptr) << utf16_to_utf8(attribute.name);
      SCOPED_TRACE(utf16_to_utf8(object.name + u"." + attribute.name));
      EXPECT_TRUE(entry->confirmed);
      const bool unlimited = attribute.type_code == u"Строка" && attribute.length == 0;
      if (unlimited) {
        EXPECT_EQ(entry->storage_kind, storage_kind::outside_row);
        EXPECT_EQ(entry->route_label, u"1sblob-unlimited-string");
      } else {
        EXPECT_EQ(entry->storage_kind, storage_kind::attribute_column);
        EXPECT_EQ(entry->column, u"SP" + attribute.id);
        EXPECT_EQ(entry->route_label, u"");
      }
      // The route of the attribute over the table's real layout.
      const std::u16string* path = kind == 0   ? map.find_catalog_table(object.id)
                                   : kind == 1 ? map.find_document_table(object.id)
                                               : map.find_document_lines_table(object.id);
      ASSERT_NE(path, nullptr);
      const database::Table table = database::read_table(database::to_fs_path(*path), false);
      LogicalFieldRoute route;
      std::u16string error;
      ASSERT_TRUE(resolve_logical_field_route(table.fields, field, kind, object.id, model_.get(),
                                              bindings.get(), &route, &error))
          << utf16_to_utf8(error);
      EXPECT_EQ(route.outside_row, unlimited);
      EXPECT_EQ(route.column, unlimited ? u"" : u"SP" + attribute.id);
    }
  }
  for (const application::ConstantDefinition& constant : model_->constants) {
    const BindingEntry* entry = bindings->find(
        binding_kind::constant, constant.id, field::LogicalFieldRef::attribute_field(constant.id));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->route_label, u"constant-route");
  }
  const BindingEntry* units = bindings->find(binding_kind::enumeration, u"10",
                                             field::LogicalFieldRef::attribute_field(u"10"));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->route_label, u"metadata-enumeration-route");
}

TEST_F(DemoBase, StandardFieldsRouteToTheirColumns) {
  const auto session = open_data_session(wide(dir_.path()), model_, 4);
  const database::Table goods = database::read_table(
      database::to_fs_path(*session->dictionary_map().find_catalog_table(u"20")), false);
  std::vector<field::LogicalFieldRef> fields;
  for (int32_t number : {1, 2, 3, 5, 6, 13})
    fields.push_back(field::LogicalFieldRef::standard_field(number));
  std::vector<LogicalFieldRoute> routes;
  std::u16string error;
  ASSERT_TRUE(resolve_logical_field_routes(goods.fields, fields, 0, u"20", model_.get(),
                                           session->bindings().get(), &routes, &error, false));
  std::vector<std::u16string> columns;
  for (const LogicalFieldRoute& route : routes) columns.push_back(route.column);
  EXPECT_EQ(columns, (std::vector<std::u16string>{u"CODE", u"DESCR", u"PARENTID", u"ISFOLDER",
                                                  u"ISMARK", u"ID"}));
  // Warehouses have no hierarchy: the parent fails strictly and is kept leniently.
  const database::Table stores = database::read_table(
      database::to_fs_path(*session->dictionary_map().find_catalog_table(u"40")), false);
  EXPECT_FALSE(resolve_logical_field_routes(stores.fields, fields, 0, u"40", model_.get(),
                                            session->bindings().get(), &routes, &error, false));
  EXPECT_EQ(error, u"logical-field-unresolved;system=3");
  EXPECT_TRUE(resolve_logical_field_routes(stores.fields, fields, 0, u"40", model_.get(),
                                           session->bindings().get(), &routes, &error, true));
  EXPECT_TRUE(routes[2].outside_row);
}

TEST_F(DemoBase, MissingOptionalTablesAreTolerated) {
  fs::remove(dir_ / "1SBLOB.DBF");
  fs::remove(dir_ / "DT60.DBF");
  fs::remove(dir_ / "SC40.DBF");
  const auto session = open_data_session(wide(dir_.path()), model_, 4);
  const DataDictionaryMap& map = session->dictionary_map();
  EXPECT_EQ(map.find_catalog_table(u"40"), nullptr);
  EXPECT_NE(map.find_document_table(u"60"), nullptr);
  EXPECT_EQ(map.find_document_lines_table(u"60"), nullptr);
  EXPECT_NE(map.find_catalog_table(u"20"), nullptr);
}

TEST_F(DemoBase, CorruptTableFailsTheOpeningNamingIt) {
  std::string bytes = test::read_file(dir_ / "DH60.DBF");
  bytes.resize(40);  // the header promises field descriptors the file no longer holds
  test::write_file(dir_ / "DH60.DBF", bytes);
  const std::string error = error_of([&] { open_data_session(wide(dir_.path()), model_, 4); });
  EXPECT_EQ(error.rfind("DBF schema worker failed;table=DH60;reason=", 0), 0u) << error;
}

TEST_F(DemoBase, ReplacedModelRebuildsTheBindings) {
  const auto session = open_data_session(wide(dir_.path()), model_, 4);
  const std::u16string before = session->bindings()->fingerprint();
  application::ApplicationModel changed = *model_;
  changed.objects[0].attributes[0].length = 12;
  session->replace_model(std::make_shared<application::ApplicationModel>(changed));
  EXPECT_NE(session->bindings()->fingerprint(), before);
  session->replace_model(nullptr);
  EXPECT_EQ(session->bindings(), nullptr);
  EXPECT_EQ(session->model(), nullptr);
}

}  // namespace
}  // namespace pelmora77::data
