// Form containers, table documents and the global module in the source tree: what each
// container writes, the legacy table rule, the common worksheets and the failures of damaged
// containers.
#include "metadata/materializer/forms/form_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "metadata/compound/compound_document.h"
#include "metadata/materializer/forms/table_documents.h"
#include "metadata/md/md_stream_index.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/support/archive_framing.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/moxel_writer.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::configuration_materializer {
namespace {

using test_probe::materializer_code_of;

std::vector<uint8_t> form_text_bytes(const std::u16string& text) {
  const std::string encoded = *text::encode_cp1251_strict(text);
  return std::vector<uint8_t>(encoded.begin(), encoded.end());
}

const std::u16string kFormDialog =
    u"{\"Frame\",\n{\"3\",\"\",\"\",\"\",\"7\",\"\",\"\",\"\",\"-2\",\"\",\"\",\"\",\"\",\"\","
    u"\"300\",\"180\",\"Форма\",\"\",\"\",\"\",\"\",\"\",\"1\",\"\",\"\"}\n}\n";

std::vector<uint8_t> form_valid_table() { return test::write_moxel(test::MoxelFileSpec{}); }
std::vector<uint8_t> form_old_version_table(std::vector<std::string> strings = {}) {
  test::MoxelFileSpec spec;
  spec.version = 5;
  spec.strings = std::move(strings);
  return test::write_moxel(spec);
}
std::vector<uint8_t> form_bad_unions_table() {
  test::MoxelFileSpec spec;
  spec.merges = {{0, 0, 4, 4}};
  return test::write_moxel(spec);
}

// A compound file of named streams and the index over it, kept together.
struct FormStorage {
  explicit FormStorage(const std::map<std::u16string, std::vector<uint8_t>>& streams) {
    test::CompoundFileWriter writer;
    for (const auto& [path, bytes] : streams) writer.add_stream(path, bytes);
    compound_document::ParseResult parsed = compound_document::parse(writer.write().bytes);
    EXPECT_TRUE(parsed.ok) << parsed.code;
    document = std::move(parsed.document);
    index = build_stream_index(document);
  }
  compound_document::Document document;
  StreamIndex index;
};

std::map<std::u16string, std::vector<uint8_t>> form_container(
    const std::u16string& workbook, const std::u16string& entries,
    std::map<std::u16string, std::vector<uint8_t>> streams) {
  std::map<std::u16string, std::vector<uint8_t>> out;
  out[workbook + u"/Container.Contents"] =
      form_text_bytes(u"{{\"Container.Contents\"" + entries + u"}}");
  for (auto& [name, bytes] : streams) out[workbook + u"/" + name] = std::move(bytes);
  return out;
}

const PlannedFile* form_planned(const CandidateSet& set, const std::u16string& relpath) {
  for (const PlannedFile& file : set.files) {
    if (file.relpath == relpath) return &file;
  }
  return nullptr;
}

std::u16string form_profile_naming(const std::u16string& table) {
  return u"{{\"MoxelName\",\"" + table +
         u"\",\"\"},{\"MoxelPos\",\"0\",\"\"},{\"UUID\",\"x\",\"\"},{\"Entry\",\"1\",\"\"},"
         u"{\"MoxelNextMode\",\"0\",\"\"}}";
}

TEST(FormExport, AContainerWritesItsDialogModuleWorksheetsOrderAndProfile) {
  const std::u16string w = u"Report/Report_Number9/WorkBook";
  const FormStorage storage(form_container(
      w,
      u",{\"DialogEditor\",\"Dialog Stream\",\"\",\"\"},{\"TextDocument\",\"MD Programm "
      u"text\",\"\",\"\"},{\"Moxcel.Worksheet\",\"Page.1\",\"Moxel WorkPlace\",\"\"},"
      u"{\"Moxcel.Worksheet\",\"Page.2\",\"Прайс-лист\",\"\"}",
      {{u"Dialog Stream", test::frame_archive_payload(form_text_bytes(kFormDialog))},
       {u"MD Programm text", test::deflate_stored(form_text_bytes(u"Перем а;\r\n"))},
       {u"Page.1", form_valid_table()},
       {u"Page.2", form_old_version_table()},
       {u"Container.Profile", form_text_bytes(form_profile_naming(u"Прайс-лист"))}}));
  CandidateSet set;
  export_form_container(storage.index, w, u"Отчеты\\Цены", set, false, false);
  ASSERT_NE(form_planned(set, u"Отчеты\\Цены\\Форма.frm"), nullptr);
  EXPECT_EQ(form_planned(set, u"Отчеты\\Цены\\Форма.frm")->bytes, form_text_bytes(kFormDialog));
  EXPECT_EQ(form_planned(set, u"Отчеты\\Цены\\Форма.frm")->kind, u"dialog");
  EXPECT_EQ(form_planned(set, u"Отчеты\\Цены\\МодульФормы.1s")->bytes,
            form_text_bytes(u"Перем а;\r\n"));
  EXPECT_EQ(form_planned(set, u"Отчеты\\Цены\\Таблица.mxl")->transformation, u"exact-payload-v1");
  // An old-format worksheet of a report becomes a section stub carrying the module text.
  const PlannedFile* old = form_planned(set, u"Отчеты\\Цены\\Прайс_лист.mxl");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->transformation, u"legacy-mxl-section-stub-v1");
  std::vector<uint8_t> stub = {'P', 'M', 'T', 'L', 'O', 'A', 'D', 2};
  const std::vector<uint8_t> module = form_text_bytes(u"Перем а;\r\n");
  stub.insert(stub.end(), module.begin(), module.end());
  EXPECT_EQ(old->bytes, stub);
  EXPECT_EQ(form_planned(set, u"Отчеты\\Цены\\ПорядокОбъектов.ord")->bytes,
            form_text_bytes(u"1\tТаблица.mxl\tТаблица.mxl\tMoxel WorkPlace\r\n"
                            u"2\tПрайс_лист.mxl\tПрайс_лист.mxl\tПрайс-лист\r\n"));
  EXPECT_NE(form_planned(set, u"Отчеты\\Цены\\Container.Profile"), nullptr);

  // As stored: the dialog's kind says so and no worksheet is converted.
  CandidateSet as_is;
  export_form_container(storage.index, w, u"Отчеты\\Цены", as_is, true, false);
  EXPECT_EQ(form_planned(as_is, u"Отчеты\\Цены\\Форма.frm")->kind, u"dialog-source");
  EXPECT_EQ(form_planned(as_is, u"Отчеты\\Цены\\Прайс_лист.mxl")->transformation,
            u"exact-payload-v1");
}

TEST(FormExport, DamagedContainersFailWithTheirCodes) {
  const std::u16string w = u"CalcVar/CalcVar_Number7/WorkBook";
  const auto sheet = [](const char16_t* stream, const char16_t* name) {
    return u",{\"Moxcel.Worksheet\",\"" + std::u16string(stream) + u"\",\"" + name + u"\",\"\"}";
  };
  struct Case {
    const char* title;
    std::u16string entries;
    std::map<std::u16string, std::vector<uint8_t>> streams;
    bool lenient;
    std::u16string code;
  };
  const std::vector<Case> cases = {
      {"two worksheets of the work place",
       sheet(u"Page.1", u"Moxel WorkPlace") + sheet(u"Page.2", u"Moxel WorkPlace"),
       {{u"Page.1", form_valid_table()}, {u"Page.2", form_valid_table()}},
       false,
       u"worksheet_identity_conflict"},
      {"names folding to one file",
       sheet(u"Page.1", u"Прайс-лист") + sheet(u"Page.2", u"Прайс лист"),
       {{u"Page.1", form_valid_table()}, {u"Page.2", form_valid_table()}},
       false,
       u"canonical_name_collision"},
      {"a stream name without a dot",
       sheet(u"Page", u"Лист"),
       {{u"Page", form_valid_table()}},
       false,
       u"worksheet_stream_name"},
      {"a stream name ending in its dot",
       sheet(u"Page.", u"Лист"),
       {{u"Page.", form_valid_table()}},
       false,
       u"worksheet_stream_name"},
      {"a declared worksheet that is absent",
       sheet(u"Page.3", u"Лист"),
       {},
       false,
       u"stream_missing"},
      {"an empty dialog",
       u",{\"DialogEditor\",\"Dialog Stream\",\"\",\"\"}",
       {{u"Dialog Stream", test::frame_archive_payload({})}},
       false,
       u"dialog_empty"},
      {"an unreadable profile",
       u"",
       {{u"Container.Profile", form_text_bytes(u"{broken")}},
       false,
       u"profile_schema"},
      {"a profile naming no worksheet of the container",
       sheet(u"Page.1", u"Лист"),
       {{u"Page.1", form_valid_table()},
        {u"Container.Profile", form_text_bytes(form_profile_naming(u"Другой"))}},
       false,
       u"profile_worksheet_missing"},
      {"an unreadable profile, lenient",
       u"",
       {{u"Container.Profile", form_text_bytes(u"{broken")}},
       true,
       u"no failure"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    const FormStorage storage(form_container(w, item.entries, item.streams));
    CandidateSet set;
    EXPECT_EQ(materializer_code_of([&] {
                export_form_container(storage.index, w, u"Обработки\\Загрузка", set, false,
                                      item.lenient);
              }),
              item.code);
  }
}

TEST(FormExport, AnUnreadableProfileIsKeptOpaqueWhenLenient) {
  const std::u16string w = u"CalcVar/CalcVar_Number7/WorkBook";
  const FormStorage storage(
      form_container(w, u"", {{u"Container.Profile", form_text_bytes(u"{broken")}}));
  CandidateSet set;
  export_form_container(storage.index, w, u"Обработки\\Загрузка", set, false, true);
  ASSERT_EQ(set.files.size(), 2u);
  EXPECT_EQ(set.files[0].relpath, u"Обработки\\Загрузка\\Container.Profile.opaque");
  EXPECT_EQ(set.files[0].bytes, form_text_bytes(u"{broken"));
  EXPECT_EQ(set.files[1].bytes,
            form_text_bytes(u"classification=unsupported-legacy\r\nauthority=MD\r\n"));
}

TEST(FormExport, ObjectsFindTheirContainersAndModules) {
  std::map<std::u16string, std::vector<uint8_t>> streams;
  const auto add = [&](const std::u16string& storage, const std::vector<uint8_t>& dialog) {
    for (auto& [path, bytes] :
         form_container(storage + u"/WorkBook", u",{\"DialogEditor\",\"Dialog Stream\",\"\",\"\"}",
                        {{u"Dialog Stream", test::frame_archive_payload(dialog)}})) {
      streams[path] = bytes;
    }
  };
  const std::vector<uint8_t> list_dialog =
      test::file_bytes(test::source_folder() / ".." / "tools" / "demo_base" / "Src" /
                       std::filesystem::u8path("Справочники/Товары/Список.fls/Форма.frm"));
  add(u"Subconto/Subconto_Number20", list_dialog);
  add(u"SubList/SubList_Number25", list_dialog);
  add(u"Subconto/Subconto_Number30", form_text_bytes(kFormDialog));  // a frame without elements
  add(u"Document/Document_Number50", form_text_bytes(kFormDialog));
  streams[u"TypedText/Transact_Number50/MD Programm text"] =
      test::deflate_stored(form_text_bytes(u"Процедура ОбработкаПроведения()\r\n"));
  streams[u"TypedText/Transact_Number60/MD Programm text"] = test::deflate_stored({});
  const FormStorage storage(streams);

  std::vector<application::MetadataObject> objects(5);
  objects[0].id = u"20", objects[0].kind = u"catalog", objects[0].name = u"Товары";
  objects[0].form_designations.forms = {{u"25", u"Список", {}, {}}, {u"26", u"Другой", {}, {}}};
  objects[1].id = u"30", objects[1].kind = u"catalog", objects[1].name = u"Склады";
  objects[2].id = u"50", objects[2].kind = u"document", objects[2].name = u"Приход";
  objects[3].id = u"60", objects[3].kind = u"document", objects[3].name = u"Расход";
  objects[4].id = u"70", objects[4].kind = u"enumeration", objects[4].name = u"Единицы";
  ObjectFormJob job;
  job.index = &storage.index;
  job.objects = &objects;
  job.candidates.resize(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) export_object_forms(job, i);

  std::vector<std::u16string> paths;
  for (const CandidateSet& set : job.candidates) {
    for (const PlannedFile& file : set.files) paths.push_back(file.relpath);
  }
  // No group form without its container, the missing list form skipped, the catalog form
  // without elements left out, no posting module when it inflates to nothing.
  EXPECT_EQ(paths,
            (std::vector<std::u16string>{
                u"Справочники\\Товары\\Форма.frm", u"Справочники\\Товары\\Список.fls\\Форма.frm",
                u"Документы\\Приход\\Форма.frm", u"Документы\\Приход\\МодульПроведения.1s"}));
}

TEST(TableDocuments, TheLegacyRuleReplacesOnlyTablesTheReaderRefusesForKnownReasons) {
  const std::vector<std::string> markers = {test::cp1251(u"История курсов валюты"),
                                            test::cp1251(u"Валюта"),
                                            test::cp1251(u"Шапка"),
                                            test::cp1251(u"Строка"),
                                            test::cp1251(u"Подвал"),
                                            test::cp1251(u"ИстВал.Значение")};
  struct Case {
    const char* title;
    std::vector<uint8_t> table;
    std::u16string folder;
    std::u16string file;
    bool profile_names_table;
    std::u16string module;
    std::optional<uint8_t> variant;  // nothing: kept as stored
  };
  const std::vector<Case> cases = {
      {"a readable table", form_valid_table(), u"Справочники\\Товары", u"Таблица.mxl", false, u"",
       std::nullopt},
      {"an old catalog table", form_old_version_table(), u"Справочники\\Товары", u"Таблица.mxl",
       false, u"x", kTablePresentationPlaceholder},
      {"an old journal table", form_old_version_table(), u"ЖурналыДокументов\\Основной\\Список.fls",
       u"Таблица.mxl", false, u"", kTablePresentationPlaceholder},
      {"the currency history report", form_old_version_table(markers), u"Отчеты\\КурсыВалют",
       u"Таблица.mxl", false, u"", kTableCurrencyHistoryReport},
      {"a currency report without every marker", form_old_version_table({markers[0]}),
       u"Отчеты\\КурсыВалют", u"Таблица.mxl", false, u"", kTableSectionStub},
      {"an old table elsewhere", form_old_version_table(), u"Обработки\\Загрузка", u"Лист.mxl",
       false, u"", kTableSectionStub},
      {"an act with invalid unions", form_bad_unions_table(), u"Документы\\Приход",
       u"Акт_приемки.mxl", false, u"", kTablePresentationPlaceholder},
      {"an act with invalid unions the profile names", form_bad_unions_table(),
       u"Документы\\Приход", u"Акт_приемки.mxl", true, u"", std::nullopt},
      {"other invalid unions", form_bad_unions_table(), u"Документы\\Приход", u"Счет.mxl", false,
       u"", std::nullopt},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    std::vector<uint8_t> bytes = item.table;
    std::u16string transformation = u"exact-payload-v1";
    const bool replaced = normalize_legacy_table(
        bytes, item.folder, item.file, item.profile_names_table, item.module, transformation);
    EXPECT_EQ(replaced, item.variant.has_value());
    if (!item.variant) {
      EXPECT_EQ(bytes, item.table);
      EXPECT_EQ(transformation, u"exact-payload-v1");
      continue;
    }
    std::vector<uint8_t> expected = {'P', 'M', 'T', 'L', 'O', 'A', 'D', *item.variant};
    if (*item.variant == kTableSectionStub) {
      const std::vector<uint8_t> module = form_text_bytes(item.module);
      expected.insert(expected.end(), module.begin(), module.end());
    }
    EXPECT_EQ(bytes, expected);
  }
}

TEST(TableDocuments, GlobalModuleAndCommonWorksheets) {
  {
    const FormStorage storage({{u"Other", {1}}});
    CandidateSet set;
    export_global_module(storage.index, set);
    export_common_tables(storage.index, set);
    EXPECT_TRUE(set.files.empty());
  }
  {
    const FormStorage storage(
        {{u"TypedText/ModuleText_Number1/MD Programm text", test::deflate_stored({})}});
    CandidateSet set;
    export_global_module(storage.index, set);
    EXPECT_TRUE(set.files.empty());
  }
  // Worksheets nested in a work book, one the reader refuses, all kept as stored.
  const std::vector<uint8_t> refused = form_bad_unions_table();
  const FormStorage storage({
      {u"GlobalData/Container.Contents",
       form_text_bytes(
           u"{{\"Container.Contents\",{\"Moxcel.Worksheet\",\"Page.1\",\"Прайс-лист\",\"\"},"
           u"{\"WorkBookContainer\",\"Book\",\"\",\"\"},{\"Other\",\"x\",\"\",\"\"}}}")},
      {u"GlobalData/Page.1", refused},
      {u"GlobalData/Book/Container.Contents",
       form_text_bytes(u"{{\"Container.Contents\",{\"Moxcel.Worksheet\",\"Page.1\",\"Moxel "
                       u"WorkPlace\",\"\"}}}")},
      {u"GlobalData/Book/Page.1", form_valid_table()},
  });
  CandidateSet set;
  export_common_tables(storage.index, set);
  ASSERT_EQ(set.files.size(), 2u);
  EXPECT_EQ(set.files[0].relpath, u"ОбщиеТаблицы\\Прайс_лист.mxl");
  EXPECT_EQ(set.files[0].bytes, refused);
  EXPECT_EQ(set.files[1].relpath, u"ОбщиеТаблицы\\Таблица.mxl");
  EXPECT_EQ(set.files[1].source_stream, u"GlobalData/Book/Page.1");

  const struct {
    const char* title;
    std::u16string contents;
    std::u16string code;
  } failures[] = {
      {"a work book without its contents",
       u"{{\"Container.Contents\",{\"WorkBookContainer\",\"Missing\",\"\",\"\"}}}",
       u"stream_missing"},
      {"two names folding to one table",
       u"{{\"Container.Contents\",{\"Moxcel.Worksheet\",\"Page.1\",\"Прайс-лист\",\"\"},"
       u"{\"Moxcel.Worksheet\",\"Page.2\",\"Прайс лист\",\"\"}}}",
       u"canonical_name_collision"},
  };
  for (const auto& item : failures) {
    SCOPED_TRACE(item.title);
    const FormStorage broken({{u"GlobalData/Container.Contents", form_text_bytes(item.contents)},
                              {u"GlobalData/Page.1", form_valid_table()},
                              {u"GlobalData/Page.2", form_valid_table()}});
    CandidateSet out;
    EXPECT_EQ(materializer_code_of([&] { export_common_tables(broken.index, out); }), item.code);
  }
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
