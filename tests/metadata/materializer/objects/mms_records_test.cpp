// Logical lines, quoted tokens, numbered records and the accounting scan of the metadata text.
#include "metadata/materializer/objects/mms_records.h"

#include <gtest/gtest.h>

#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

std::vector<std::u16string> all_lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t position = 0;
  std::u16string line;
  while (read_mms_line(text, position, line)) lines.push_back(line);
  return lines;
}

TEST(MmsRecords, LogicalLinesJoinQuotedLineBreaks) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {"plain lines", u"{\"a\"}\n{\"b\"}\n", {u"{\"a\"}", u"{\"b\"}"}},
      {"last line without LF", u"{\"a\"}\n{\"b\"}", {u"{\"a\"}", u"{\"b\"}"}},
      {"CR stays in the line", u"{\"a\"}\r\n", {u"{\"a\"}\r"}},
      {"string over two lines", u"{\"a\nb\",\"c\"}\n{\"d\"}", {u"{\"a\nb\",\"c\"}", u"{\"d\"}"}},
      {"doubled quote does not close", u"{\"x\"\"\ny\"}\n", {u"{\"x\"\"\ny\"}"}},
      {"empty text", u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(all_lines(c.text), c.lines) << c.name;
}

TEST(MmsRecords, UnterminatedStringAtTheEndFails) {
  size_t position = 0;
  std::u16string line;
  try {
    read_mms_line(u"{\"open\n still open", position, line);
    FAIL() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, u"mms_string_unterminated");
    EXPECT_EQ(failure.message, u"Unterminated MMS metadata string.");
  }
}

TEST(MmsRecords, QuotedTokens) {
  EXPECT_EQ(quoted_tokens(u"{\"1\",\"\",\"a\"\"b\"},{\"c\"}"), (MmsRow{u"1", u"", u"a\"b", u"c"}));
  EXPECT_EQ(quoted_tokens(u"{\"1\",\"open"), (MmsRow{u"1"}));
  EXPECT_EQ(quoted_tokens(u"no quotes"), MmsRow{});
}

TEST(MmsRecords, NumberedRecordAfterMarker) {
  const std::u16string text =
      u"{\"1\",\"before\"}\n{\"TaskItem\",\n{\"x\"},\n{\"7\",\"Задача\",\"\",\"Комм\"}\n";
  EXPECT_EQ(find_mms_record(text, u"{\"TaskItem\""), (MmsRow{u"7", u"Задача", u"", u"Комм"}));
  EXPECT_EQ(find_mms_record(text, u"{\"Absent\""), MmsRow{});
  EXPECT_EQ(find_mms_record(text, u""), (MmsRow{u"1", u"before"}));
  // A checksum line before any numbered record ends the search.
  EXPECT_EQ(find_mms_record(u"{\"Buh\",\n{\"CRC\",\"1\"}\n{\"5\"}\n", u"{\"Buh\""), MmsRow{});
}

TEST(MmsRecords, AccountingScanFilesRowsBySection) {
  const std::u16string text =
      u"{\"Plans\",\n{\"900\",\"Before\",\"\",\"\",\"\",\"\"}\n"  // before the marker: ignored
      u"{\"Buh\",\n"
      u"{\"1\",\"parameters record, no section yet\"}\n"
      u"{\"Plans\",\n"
      u"{\"10\",\"Основной\",\"\",\"\",\"##\",\"\"}\n"
      u"{\"11\",\"\",\"Касса\",\"\",\"50\",\"0\",\"0\",\"0\",\"0\",\"1\"}\n"
      u"{\"12\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"80\",\"0\",\"1\",\"0\",\"0\"}\n"
      u"{\"13\",\"\",\"Без кода\",\"\",\"\",\"0\",\"0\",\"0\",\"0\",\"1\"}\n"  // empty code
      u"{\"ProvParams\",\n"
      u"{\"20\",\"Сумма\",\"\",\"\",\"N\",\"15\",\"2\",\"0\",\"0\",\"0\",\"0\"}\n"
      u"{\"21\",\"Short\"}\n"
      u"{\"SbKind\",\n"
      u"{\"30\",\"Контрагенты\",\"\",\"\",\"B\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"}\n"
      u"{\"ProvHardFldDef\",\n"
      u"{\"40\",\"Валюта\",\"\",\"\",\"B\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\"}\n"
      u"{\"Form\",\n{\"50\",\"ФормаСчетов\",\"\",\"\"}\n"
      u"{\"Form\",\n{\"51\",\"Skipped\",\"\",\"\"}\n"
      u"{\"Form\",\n{\"52\",\"ФормаПроводок\",\"\",\"\"}\n{\"53\",\"\",\"\",\"\"}\n"
      u"{\"OperJournal\",\n{\"54\",\"ЖурналОпераций\",\"\",\"\"}\n"
      u"{\"Form\",\n{\"55\",\"Ещё\",\"\",\"\"}\n"
      u"{\"x\",\"not numbered\",\"\",\"\"}\n"
      u"{\"CRC\",\"1\"}\n"
      u"{\"Form\",\n{\"56\",\"After the checksum\",\"\",\"\"}\n";
  const AccountingSource source = scan_accounting_source(text);
  ASSERT_EQ(source.plans.size(), 1u);
  EXPECT_EQ(source.plans[0].row[1], u"Основной");
  ASSERT_EQ(source.plans[0].accounts.size(), 1u);
  EXPECT_EQ(source.plans[0].accounts[0].row[4], u"50");
  ASSERT_EQ(source.plans[0].accounts[0].rows.size(), 1u);
  EXPECT_EQ(source.plans[0].accounts[0].rows[0][10], u"80");
  ASSERT_EQ(source.posting_parameters.size(), 1u);
  EXPECT_EQ(source.subconto_kinds.size(), 1u);
  EXPECT_EQ(source.posting_fixed_fields.size(), 1u);
  ASSERT_EQ(source.first_form_rows.size(), 1u);
  EXPECT_EQ(source.first_form_rows[0][0], u"50");
  ASSERT_EQ(source.third_form_rows.size(), 1u);
  EXPECT_EQ(source.third_form_rows[0][0], u"52");
  ASSERT_EQ(source.journal_rows.size(), 2u);
  EXPECT_EQ(source.journal_rows[0][0], u"54");
  EXPECT_EQ(source.journal_rows[1][0], u"55");
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
