// New receipts (Приход) written into a copy of the demo base and committed: the identity comes
// from 1SUIDCTL, a new year starts a numbering scope at 1, the next document continues it, and
// the old scope continues after its largest number. Independent readers check the files:
// python3-dbf reads the rows back and index_dump of libdbd-xbase-perl finds the new keys in
// every tag.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/writes/documents/document_header_write.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/data/dbf/writes/documents/document_tables_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace fs = std::filesystem;
using own_document_storage::Image;

class DemoReceiptWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::write_demo_base_into(dir_.path());
    application::JournalDefinition journal;
    journal.id = u"70";
    journal.membership_resolved = true;
    journal.member_document_ids = {u"50", u"60"};
    model_.journals.push_back(journal);
    kind_.id = u"50";
    kind_.kind = u"document";
    kind_.name = u"Приход";
    kind_.number_length = 10;
  }

  std::unique_ptr<Image> open(const std::string& table) {
    return own_document_storage::parse_dbf_record_layout(test::wide(dir_ / (table + ".DBF")));
  }

  // The base numbers its receipts per year from here on: the stored ones belong to 2026.
  void number_receipts_per_year() {
    std::unique_ptr<Image> journal = open("1SJOURN");
    for (uint32_t row = 0; row < journal->row_count; ++row) {
      if (test::text(journal->field_bytes(row, "IDDOCDEF", false)) == "  1E") {
        journal->write_field(row, "DNPREFIX", "        502026    ");
      }
    }
    commit_storage_images(test::wide(dir_.path()), {journal.get()});
  }

  // One committed receipt with two lines; its final state.
  DocumentHeaderState write_receipt(const std::u16string& date) {
    std::unique_ptr<Image> journal = open("1SJOURN");
    std::unique_ptr<Image> header = open("DH50");
    std::unique_ptr<Image> lines = open("DT50");
    std::vector<Image*> images = {journal.get(), header.get(), lines.get()};
    DocumentWriteContext context;
    context.journal = journal.get();
    context.base_directory = test::wide(dir_.path());
    context.model = &model_;
    context.commit_images = &images;
    context.field_change_encoder = [](Image& image, uint32_t row,
                                      const std::vector<FieldChange>& changes, bool,
                                      const std::u16string&, uint32_t, const std::string&) {
      for (const FieldChange& change : changes) {
        const std::string column = "SP" + utf16_to_utf8(change.field.name);
        image.write_field(
            row, column,
            encode_field_text(image.schema.fields[image.field_index(column)], change.value.number));
      }
    };
    DocumentWriteRequest request;
    request.kind_id = u"50";
    for (const char16_t* sum : {u"12.5", u"7.25"}) {
      FieldChange change(field::LogicalFieldRef::attribute_field(u"56"), value::V7Value{});
      change.value.kind = value::kind::number;
      change.value.number = sum;
      request.lines.push_back({change});
    }
    DocumentHeaderState state;
    state.date = date;
    write_document_header(context, request, kind_, *header, lines.get(), state, {});
    commit_storage_images(test::wide(dir_.path()), images);
    return state;
  }

  // Runs a shell command and gives its output; a failure is noted.
  std::string command_output(const std::string& command) {
    const fs::path out = dir_ / "tool-output.txt";
    const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
    std::string text = test::read_file(out);
    fs::remove(out);
    EXPECT_EQ(status, 0) << command << "\n" << text;
    return text;
  }

  test::TempDir dir_;
  application::ApplicationModel model_;
  application::MetadataObject kind_;
};

TEST_F(DemoReceiptWriteTest, NewReceiptsAreNumberedAndIdentifiedAndReadBackByOtherReaders) {
  number_receipts_per_year();
  const DocumentHeaderState first = write_receipt(u"2027-01-15");
  const DocumentHeaderState second = write_receipt(u"2027-01-16");
  const DocumentHeaderState old_year = write_receipt(u"2026-03-20");
  // The demo base holds 100 generated documents, 50 of them receipts numbered 1 to 50, and after
  // them the 3 accounting operations its builder writes.
  EXPECT_EQ(first.identity, test::fixture_identity(104));
  EXPECT_EQ(first.number, u"1");
  EXPECT_EQ(second.identity, test::fixture_identity(105));
  EXPECT_EQ(second.number, u"2");
  EXPECT_EQ(old_year.identity, test::fixture_identity(106));
  EXPECT_EQ(old_year.number, u"51");
  EXPECT_EQ(open("1SUIDCTL")->field_bytes(0, "MAXID", false),
            test::bytes(test::fixture_identity(106)));

#ifndef _WIN32
  if (!test::outside_tool_present(
          std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") == 0, "python3-dbf")) {
    return;
  }
  {
    std::ofstream script(dir_ / "read.py");
    script << "import dbf, sys\n"
              "t = dbf.Table(sys.argv[1]); t.open()\n"
              "for r in list(t)[103:]:\n"
              "    print('|'.join([r.iddoc, r.iddocdef, r.idjournal, str(r.date), r.time,\n"
              "                    r.dnprefix, r.docno.strip(), str(r.actcnt), r.ismark,\n"
              "                    r.verstamp.strip()]))\n"
              "l = dbf.Table(sys.argv[2]); l.open()\n"
              "for r in l:\n"
              "    if r.iddoc.strip() in ('2W', '2X', '2Y'):\n"
              "        print('|'.join([r.iddoc, str(r.lineno), str(r.sp56)]))\n"
              "u = dbf.Table(sys.argv[3]); u.open()\n"
              "print(u[0].typeid + '|' + u[0].maxid)\n";
  }
  const std::string rows = command_output(
      "/usr/bin/python3 '" + (dir_ / "read.py").string() + "' '" + (dir_ / "1SJOURN.DBF").string() +
      "' '" + (dir_ / "DT50.DBF").string() + "' '" + (dir_ / "1SUIDCTL.DBF").string() + "'");
  EXPECT_EQ(rows,
            "    2W   |  1E|  1Y|2027-01-15|7579C0|        502027    |1|0|"
            " |1\n"
            "    2X   |  1E|  1Y|2027-01-16|7579C0|        502027    |2|0|"
            " |1\n"
            "    2Y   |  1E|  1Y|2026-03-20|7579C0|        502026    |51|0|"
            " |1\n"
            "    2W   |1|12.5\n    2W   |2|7.25\n"
            "    2X   |1|12.5\n    2X   |2|7.25\n"
            "    2Y   |1|12.5\n    2Y   |2|7.25\n"
            "   0|    2Y   \n");

  if (!test::outside_tool_present(fs::exists("/usr/bin/index_dump"), "index_dump")) return;
  // Every tag of the written tables holds the new rows' keys (record numbers from 1).
  struct TagKey {
    std::string table;
    std::string tag;
    std::string key;
    uint32_t record;
  };
  const TagKey keys[] = {
      {"1SJOURN", "IDDOC", "    2W   ", 104},
      {"1SJOURN", "ACDATETIM", "202701167579C0    2X   ", 105},
      {"1SJOURN", "DOCTYPE", "  1E202603207579C0    2Y   ", 106},
      {"DH50", "IDDOC", "    2Y   ", 53},
      {"DT50", "IDDOC", "    2X      2", 0},
      {"1SUIDCTL", "TYPEID", "   0", 1},
  };
  for (const TagKey& key : keys) {
    SCOPED_TRACE(key.table + " " + key.tag);
    const std::string dump =
        command_output("/usr/bin/index_dump --type=char '" +
                       (dir_ / (key.table + ".CDX")).string() + "' " + key.tag);
    bool found = false;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {  // "key record", the key padded
      const size_t space = line.rfind(' ');
      if (space == std::string::npos) continue;
      std::string text = line.substr(0, space);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      std::string wanted = key.key;
      while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
      const bool record_matches =
          key.record == 0 || std::stoul(line.substr(space + 1)) == key.record;
      found = found || (text == wanted && record_matches);
    }
    EXPECT_TRUE(found) << dump.substr(0, 2000);
  }
#endif
}

}  // namespace
}  // namespace pelmora77::data
