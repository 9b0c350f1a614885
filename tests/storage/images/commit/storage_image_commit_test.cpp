// The commit of storage images: changed rows reach the DBF file and every index tag in one file
// transaction, readers independent of ours read the result, and a failure anywhere leaves every
// file as it was.
#include "storage/images/commit/storage_image_commit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/fault_injection.h"
#include "platform/os_file.h"
#include "storage/cdx/cdx_reader.h"
#include "storage/transaction/file_transaction.h"
#include "storage/transaction/read_coordination.h"
#include "tests/storage/images/catalog_image_fixture.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

namespace fs = std::filesystem;
using own_document_storage::Image;
using own_document_storage::parse_dbf_record_layout;
using test::error_of;
using test::TempDir;
using test::wide;
using test::catalog_images::padded_right;
using test::catalog_images::three_elements;
using test::catalog_images::write_catalog;

// The record numbers under a key prefix of a tag, read straight from the file.
std::vector<uint32_t> seek_records(const fs::path& cdx, const std::string& tag,
                                   const std::string& prefix) {
  return database::seek_cdx_prefix(cdx, tag, database::CdxKey(prefix.begin(), prefix.end()), 0, 100,
                                   false, true)
      .records;
}

// Runs a shell command and gives its output; empty with a failure noted when it fails.
std::string command_output(const std::string& command, const fs::path& folder) {
  const fs::path out = folder / "tool-output.txt";
  const int status = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
  std::string text = test::read_file(out);
  fs::remove(out);
  EXPECT_EQ(status, 0) << command << "\n" << text;
  return text;
}

StorageCommitRequest with_stage(std::string* stage, uint32_t transaction_mode = 0) {
  StorageCommitRequest request;
  request.stage = stage;
  request.transaction_mode = transaction_mode;
  return request;
}

StorageCommitRequest with_callback(bool* ran) {
  StorageCommitRequest request;
  request.callback = [ran](database::FileTransaction&) { *ran = true; };
  return request;
}

class ImageCommitTest : public ::testing::Test {
 protected:
  void SetUp() override { write_catalog(dir_.path(), three_elements()); }
  std::unique_ptr<Image> open(const std::string& name = "SC1") {
    return parse_dbf_record_layout(wide(dir_ / (name + ".DBF")));
  }
  std::u16string root() const { return wide(dir_.path()); }
  std::string content(const std::string& name) const { return test::read_file(dir_ / name); }
  TempDir dir_;
};

TEST_F(ImageCommitTest, ANewDescriptionIsFoundByItsNewKeyAndTheOldKeyIsGone) {
  std::unique_ptr<Image> image = open();
  // A lookup before the commit fills the process's index cache; the commit must drop it.
  ASSERT_EQ(image->rows_by_key("UPPER(DESCR)", "SCREWS", false), std::vector<uint32_t>{1});
  const std::optional<uint32_t> row = image->find_first_row("ID", "        2");
  ASSERT_EQ(row, 1u);
  image->write_field(*row, "DESCR", padded_right("Washers", 20));
  std::string stage;
  commit_storage_images(root(), {image.get()}, with_stage(&stage, 1));
  EXPECT_EQ(stage, "commit");

  const fs::path cdx = dir_ / "SC1.CDX";
  EXPECT_EQ(seek_records(cdx, "DESCR", "WASHERS"), std::vector<uint32_t>{2});
  EXPECT_EQ(seek_records(cdx, "DESCR", "SCREWS"), std::vector<uint32_t>{});
  EXPECT_EQ(seek_records(cdx, "ID", "        2"), std::vector<uint32_t>{2});
  const std::unique_ptr<Image> reread = open();
  EXPECT_EQ(reread->rows_by_key("UPPER(DESCR)", "WASHERS", false), std::vector<uint32_t>{1});
  EXPECT_EQ(reread->rows_by_key("UPPER(DESCR)", "SCREWS", false), std::vector<uint32_t>{});
  EXPECT_EQ(content("SC1.DBF").back(), '\x1A');

#ifndef _WIN32
  // Readers independent of ours: index_dump of libdbd-xbase-perl for the index, python3-dbf
  // for the table.
  if (test::outside_tool_present(fs::exists("/usr/bin/index_dump"), "index_dump")) {
    const std::string dump =
        command_output("/usr/bin/index_dump --type=char '" + cdx.string() + "' DESCR", dir_.path());
    std::istringstream lines(dump);
    std::vector<std::string> keys;
    for (std::string line; std::getline(lines, line);) {
      keys.push_back(line.substr(0, line.find_first_of(' ')));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"BOLTS", "NAILS", "WASHERS"})) << dump;
  }
  if (test::outside_tool_present(
          std::system("/usr/bin/python3 -c 'import dbf' > /dev/null 2>&1") == 0, "python3-dbf")) {
    const std::string rows = command_output(
        "/usr/bin/python3 -c \"import dbf; t = dbf.Table('" + (dir_ / "SC1.DBF").string() +
            "'); t.open(); print(len(t)); [print(dbf.is_deleted(r), r.code.strip(), "
            "r.descr.strip()) for r in t]\"",
        dir_.path());
    EXPECT_EQ(rows, "3\nFalse 00001 Nails\nFalse 00002 Washers\nTrue 00003 Bolts\n");
  }
#endif
}

TEST_F(ImageCommitTest, AppendedAndDeletedRowsChangeTheRowCountAndTheFilteredTag) {
  std::unique_ptr<Image> image = open();
  image->mark_row_deleted(0);
  const uint32_t row = image->append_row();  // reuses row 0
  ASSERT_EQ(row, 0u);
  image->write_field(row, "ID", "        4");
  image->write_field(row, "CODE", "00004");
  const uint32_t appended = image->append_row();
  ASSERT_EQ(appended, 3u);
  image->write_field(appended, "ID", "        5");
  image->write_field(appended, "CODE", "00005");
  commit_storage_images(root(), {image.get()});
  const fs::path cdx = dir_ / "SC1.CDX";
  EXPECT_EQ(seek_records(cdx, "CODE", "0000"), (std::vector<uint32_t>{2, 1, 4}));
  EXPECT_EQ(seek_records(cdx, "ID", "        1"), std::vector<uint32_t>{});
  const std::unique_ptr<Image> reread = open();
  EXPECT_EQ(reread->row_count, 4u);
  EXPECT_EQ(reread->rows_with_field_value("CODE", "00005"), std::vector<uint32_t>{3});
}

TEST_F(ImageCommitTest, WritesThatChangeNothingOrNoKeyWriteOnlyWhatChanged) {
  const std::string table = content("SC1.DBF");
  const std::string index = content("SC1.CDX");
  bool callback_ran = false;
  {
    std::unique_ptr<Image> image = open();
    image->write_field(0, "CODE", "00001");  // its own value
    commit_storage_images(root(), {image.get()}, with_callback(&callback_ran));
  }
  EXPECT_FALSE(callback_ran);
  EXPECT_EQ(content("SC1.DBF"), table);
  EXPECT_FALSE(fs::exists(dir_ / ".pelmora77-write.lock"));  // no transaction was opened

  std::unique_ptr<Image> image = open();
  image->write_field(0, "ISFOLDER", "1");  // in no key
  commit_storage_images(root(), {image.get()}, with_callback(&callback_ran));
  EXPECT_TRUE(callback_ran);
  EXPECT_EQ(content("SC1.CDX"), index);
  EXPECT_EQ(test::text(open()->field_bytes(0, "ISFOLDER", true)), "1");
}

TEST_F(ImageCommitTest, ATableWithoutAnIndexCannotBeCommittedThroughImages) {
  fs::remove(dir_ / "SC1.CDX");
  std::unique_ptr<Image> image = open();
  image->write_field(0, "ISFOLDER", "1");
  std::string stage;
  EXPECT_EQ(error_of([&] { commit_storage_images(root(), {image.get()}, with_stage(&stage)); }),
            "storage index is missing");
  EXPECT_EQ(stage, "index:SC1.DBF");
}

TEST_F(ImageCommitTest, ServiceFilesAreWrittenCreatedAndRemovedWithTheImages) {
  test::write_file(dir_ / "OLD.TXT", "old");
  test::write_file(dir_ / "GONE.TXT", "gone");
  std::shared_ptr<void> reservation = std::make_shared<int>(1);
  bool invalidated = false;
  StorageCommitRequest request;
  request.service_files = {{wide(dir_ / "OLD.TXT"), test::bytes("new")},
                           {wide(dir_ / "SUB" / "NEW.TXT"), test::bytes("made")},
                           {wide(dir_ / "GONE.TXT"), {}, ServiceFileMode::remove},
                           {wide(dir_ / "NONE.TXT"), {}, ServiceFileMode::remove}};
  request.holder = &reservation;
  request.invalidate_cache = [&] { invalidated = true; };
  commit_storage_images(root(), {}, std::move(request));
  EXPECT_EQ(content("OLD.TXT"), "new");
  EXPECT_EQ(content("SUB/NEW.TXT"), "made");
  EXPECT_FALSE(fs::exists(dir_ / "GONE.TXT"));
  EXPECT_FALSE(fs::exists(dir_ / "NONE.TXT"));
  EXPECT_EQ(reservation, nullptr);
  EXPECT_TRUE(invalidated);
  StorageCommitRequest unnamed;
  unnamed.service_files = {{u"", test::bytes("x")}};
  EXPECT_EQ(error_of([&] { commit_storage_images(root(), {}, unnamed); }),
            "service file path is empty");
}

class TwoImageFaultTest : public ImageCommitTest {
 protected:
  void SetUp() override {
    ImageCommitTest::SetUp();
    write_catalog(dir_.path(), three_elements(), "SC2", code_filter_);
  }
  // Both tables changed in a key: the first one's description, the second one's code.
  std::vector<std::unique_ptr<Image>> changed_pair() {
    std::vector<std::unique_ptr<Image>> images;
    images.push_back(open("SC1"));
    images.back()->write_field(0, "DESCR", padded_right("Pins", 20));
    images.push_back(open("SC2"));
    images.back()->write_field(1, "CODE", "00009");
    return images;
  }
  std::vector<std::string> files() const {
    return {content("SC1.DBF"), content("SC1.CDX"), content("SC2.DBF"), content("SC2.CDX")};
  }
  std::string code_filter_ = ".NOT.DELETED()";
};

class UnsupportedFilterTest : public TwoImageFaultTest {
 protected:
  UnsupportedFilterTest() { code_filter_ = "ISFOLDER=1"; }
};

TEST_F(UnsupportedFilterTest, AFailureInTheSecondImagesKeysLeavesBothTablesUnchanged) {
  const std::vector<std::string> before = files();
  std::vector<std::unique_ptr<Image>> images = changed_pair();
  std::string stage;
  EXPECT_EQ(error_of([&] {
              commit_storage_images(root(), {images[0].get(), images[1].get()}, with_stage(&stage));
            }),
            "unsupported CDX filter: ISFOLDER=1");
  EXPECT_EQ(stage, "index:SC2.DBF");
  EXPECT_EQ(files(), before);
}

// A failing write at every step of the commit in turn (SQLite's way of testing I/O errors):
// each failure leaves all four files as they were once the root is recovered; the first run
// that meets no failure commits both tables.
TEST_F(TwoImageFaultTest, AWriteFailureAtAnyStepLeavesBothTablesAsTheyWere) {
  namespace fault = platform::fault;
  const std::vector<std::string> before = files();
  bool committed = false;
  uint64_t failed_runs = 0;
  for (uint64_t fail_at = 1; fail_at < 400 && !committed; ++fail_at) {
    SCOPED_TRACE(fail_at);
    std::vector<std::unique_ptr<Image>> images = changed_pair();
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::write), fail_at,
                          5 /* access denied */);
    std::string error = error_of([&] {
      commit_storage_images(root(), {images[0].get(), images[1].get()}, with_stage(nullptr, 1));
    });
    plan.disarm();
    if (plan.failures() == 0) {
      committed = true;
      EXPECT_EQ(error, "");
      continue;
    }
    EXPECT_NE(error, "");
    ++failed_runs;
    images.clear();
    database::recover_transaction_root(root());
    ASSERT_EQ(files(), before);
  }
  EXPECT_TRUE(committed);
  EXPECT_GT(failed_runs, 4u);  // journal, both tables and both indexes were each failed once
  EXPECT_EQ(seek_records(dir_ / "SC1.CDX", "DESCR", "PINS"), std::vector<uint32_t>{1});
  EXPECT_EQ(seek_records(dir_ / "SC2.CDX", "CODE", "00009"), std::vector<uint32_t>{2});
}

}  // namespace
}  // namespace pelmora77::data
