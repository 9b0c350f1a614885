// The materialization driver: the object scan of reports and processings, the order and
// completeness of what it produces, the unclaimed streams, cancellation, and a plan that does
// not depend on the number of workers.
#include "metadata/materializer/driver/materialize_md.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "metadata/materializer/objects/mms_records.h"
#include "tests/metadata/materializer/demo_configuration_md.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/support/archive_framing.h"
#include "tests/support/compound_file_writer.h"

namespace pelmora77::configuration_materializer {
namespace {

using test_probe::materializer_failure_of;

std::vector<uint8_t> driver_text_bytes(const std::u16string& text) {
  const std::string encoded = *text::encode_cp1251_strict(text);
  return std::vector<uint8_t>(encoded.begin(), encoded.end());
}

compound_document::Document parse_md(const std::vector<uint8_t>& file) {
  compound_document::ParseResult parsed = compound_document::parse(file);
  EXPECT_TRUE(parsed.ok) << parsed.code;
  return std::move(parsed.document);
}

TEST(MaterializeMd, TheObjectScanTakesFourTokenRecordsUnderTheReportAndProcessingLists) {
  const std::u16string text =
      u"{\"ReportList\",\n"
      u"{\"12\",\"34\",\"\",\"\"},\n"               // an all-digit name: skipped
      u"{\"13\",\"Отчет1\",\"\",\"\"},\n"           // presentation = name
      u"{\"14\",\"Отчет2\",\"\",\"Продажи\"},\n"    // presentation = synonym
      u"{\"13\",\"Отчет1\",\"\",\"\"},\n"           // already listed
      u"{\"15\",\"Пять\",\"\",\"\",\"лишний\"},\n"  // five tokens
      u"},\n"
      u"{\"Consts\",\n"
      u"{\"16\",\"Константа\",\"\",\"\"},\n"  // the list no longer names reports
      u"},\n"
      u"{\"CalcVars\",\n"
      u"{\"17\",\"Обработка\",\"Многострочный\nкомментарий\",\"\"},\n"
      u"}\n";
  const std::vector<application::MetadataObject> objects = scan_md_objects(text);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].presentation, u"Отчет1");
  EXPECT_EQ(objects[0].kind, u"report");
  EXPECT_EQ(objects[1].presentation, u"Продажи");
  EXPECT_EQ(objects[1].synonym, u"Продажи");
  EXPECT_EQ(objects[2].kind, u"processing");
  EXPECT_EQ(objects[2].comment, u"Многострочный\nкомментарий");
  EXPECT_EQ(materializer_failure_of([] { scan_md_objects(u"{\"ReportList\",\n{\"1\",\"x"); }).first,
            u"mms_string_unterminated");
}

TEST(MaterializeMd, TheDemoConfigurationGivesItsModelObjectsInterfacesAndTree) {
  const compound_document::Document document = parse_md(test::demo_configuration_file());
  Materialization result;
  ProjectionStats stats;
  materialize_md(result, document, false, true, u"MD:demo", &stats, true, nullptr);
  EXPECT_EQ(result.interfaces, std::vector<std::u16string>{u"Общий"});
  // The report's storage is in the file, so the list names it once.
  EXPECT_EQ(std::count_if(result.objects.begin(), result.objects.end(),
                          [](const auto& object) { return object.kind == u"report"; }),
            1);
  const auto ids = [](const std::vector<application::MetadataObject>& objects) {
    std::vector<std::u16string> out;
    for (const auto& object : objects) out.push_back(object.kind + u":" + object.id);
    return out;
  };
  EXPECT_EQ(ids(result.model.objects), ids(result.objects));
  std::vector<std::u16string> paths;
  for (const PlannedFile& file : result.candidate.files) paths.push_back(file.relpath);
  for (const char16_t* path :
       {u"ОбъектыМетаданных.txt", u"Справочники\\Товары\\Форма.frm", u"ГлобальныйМодуль.1s",
        u"ОбщиеТаблицы\\Прайс_лист.mxl", u"Структура.mms", u"Интерфейсы\\Общий\\Команды.txt",
        u"Права\\Кладовщик.txt", u"ДополнительныеПотокиMD\\Потоки.tsv"}) {
    EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end())
        << std::string(path, path + 1);
  }
  // The interface and rights streams, which their exporters read but do not copy, remain.
  const auto index = std::find_if(result.candidate.files.begin(), result.candidate.files.end(),
                                  [](const PlannedFile& file) {
                                    return file.relpath == u"ДополнительныеПотокиMD\\Потоки.tsv";
                                  });
  const std::u16string listing =
      text::decode_cp1251(std::string(index->bytes.begin(), index->bytes.end()));
  EXPECT_EQ(listing.rfind(u"Файл\tПотокMD\tПреобразование\r\n", 0), 0u);
  EXPECT_NE(listing.find(u"UserDef/Page.2/R1"), std::u16string::npos);
  EXPECT_EQ(listing.find(u"Metadata/Main MetaData Stream"), std::u16string::npos);
  EXPECT_EQ(listing.find(u"Subconto/Subconto_Number20/WorkBook/Dialog Stream"),
            std::u16string::npos);

  // Without the plan: the same model, no file.
  Materialization model_only;
  materialize_md(model_only, document, false, true, u"MD:demo", nullptr, false, nullptr);
  EXPECT_TRUE(model_only.candidate.files.empty());
  EXPECT_EQ(ids(model_only.objects), ids(result.objects));
  EXPECT_EQ(model_only.interfaces, result.interfaces);
}

TEST(MaterializeMd, FailuresAndCancellationLeaveTheResultAsItWas) {
  Materialization result;
  result.interfaces = {u"before"};
  test::CompoundFileWriter empty;
  empty.add_stream(u"Metadata/Other", std::string("x"));
  const compound_document::Document no_text = parse_md(empty.write().bytes);
  EXPECT_EQ(materializer_failure_of([&] {
              materialize_md(result, no_text, false, true, u"MD:x", nullptr, true, nullptr);
            }).first,
            u"stream_missing");

  test::CompoundFileWriter unknown;
  unknown.add_stream(u"Metadata/Main MetaData Stream",
                     test::frame_archive_payload(driver_text_bytes(u"{{\"Other\"}}")));
  const compound_document::Document unrecognised = parse_md(unknown.write().bytes);
  EXPECT_EQ(materializer_failure_of([&] {
              materialize_md(result, unrecognised, false, true, u"MD:x", nullptr, true, nullptr);
            }).first,
            u"mms_schema_unsupported");

  const compound_document::Document demo = parse_md(test::demo_configuration_file());
  std::atomic<bool> cancel{true};
  EXPECT_EQ(materializer_failure_of([&] {
              materialize_md(result, demo, false, true, u"MD:x", nullptr, true, &cancel);
            }),
            std::make_pair(std::u16string(u"cancelled"),
                           std::u16string(u"Создание Src отменено до публикации.")));
  EXPECT_EQ(result.interfaces, std::vector<std::u16string>{u"before"});
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
