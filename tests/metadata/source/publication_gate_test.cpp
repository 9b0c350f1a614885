#include "metadata/source/publication_gate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "metadata/source/src_workspace.h"
#include "platform/fault_injection.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::source {
namespace {

using test::error_of;
namespace fs = std::filesystem;

fs::path control_of(const test::TempDir& dir) {
  return dir.path() / ".lintra" / "source-publication";
}

void write_state(const test::TempDir& dir, const std::string& text) {
  fs::create_directories(control_of(dir));
  test::write_file(control_of(dir) / "state.tsv", text);
}

TEST(PublicationGate, SharedRequestWithoutControlFolderIsAProbeThatCreatesNothing) {
  test::TempDir dir;
  PublicationGate gate = acquire_publication_gate(dir.path().u16string(), false);
  EXPECT_FALSE(gate.locked);
  EXPECT_FALSE(gate.handle.is_open());
  EXPECT_FALSE(fs::exists(dir / ".lintra"));
}

TEST(PublicationGate, ConflictingRequestsFailAtOnceWithBusy) {
  test::TempDir dir;
  const std::u16string root = dir.path().u16string();
  {
    PublicationGate exclusive = acquire_publication_gate(root, true);
    EXPECT_TRUE(exclusive.locked);
    EXPECT_TRUE(fs::exists(control_of(dir) / "gate.lock"));
    EXPECT_EQ(error_of([&] { acquire_publication_gate(root, false); }), "src-publication-busy");
    EXPECT_EQ(error_of([&] { acquire_publication_gate(root, true); }), "src-publication-busy");
    // Moving the gate moves the lock; the moved-from record holds nothing.
    PublicationGate moved = std::move(exclusive);
    EXPECT_FALSE(exclusive.locked);
    EXPECT_EQ(error_of([&] { acquire_publication_gate(root, false); }), "src-publication-busy");
  }
  PublicationGate shared = acquire_publication_gate(root, false);
  EXPECT_TRUE(shared.locked);
  PublicationGate second = acquire_publication_gate(root, false);
  EXPECT_TRUE(second.locked);
  EXPECT_EQ(error_of([&] { acquire_publication_gate(root, true); }), "src-publication-busy");
}

TEST(PublicationState, LinesAreReadStrictly) {
  const std::string schema = "schema=pelmora77.source-publication.v1\n";
  const std::string invalid = "src-publication-state-invalid";
  struct Case {
    const char* name;
    std::string text;
    std::string code;
    bool dirty;
    size_t entries;
  };
  const Case cases[] = {
      {"committed", schema + "state=committed\ntoken=3\nsrc/a.txt\t1\tdigest\n", "", false, 0},
      {"unknown second line reads clean", schema + "state=odd\n", "", false, 0},
      {"schema line with CR", "schema=pelmora77.source-publication.v1\r\nstate=dirty\n", invalid,
       false, 0},
      {"no second line", schema, invalid, false, 0},
      {"dirty, token only", schema + "state=dirty\ntoken=7\n", "", true, 0},
      {"dirty, new resource with three tabs", schema + "state=dirty\nA/b.txt\t0\t\t\n", "", true,
       1},
      {"dirty, only two tabs", schema + "state=dirty\nA/b.txt\t0\t\n", invalid, true, 0},
      {"dirty, existing resource",
       schema + "state=dirty\ntoken=7\nФормы/Форма.frm\t1\tpreimages-7/0.bin\tabc\n", "", true, 1},
      {"path with drive and root", schema + "state=dirty\nC:\\x.txt\t0\t\t\n", invalid, true, 0},
      {"path with drive only", schema + "state=dirty\nC:x.txt\t0\t\t\n", invalid, true, 0},
      {"path with leading backslash", schema + "state=dirty\n\\x.txt\t0\t\t\n", invalid, true, 0},
      {"path beginning with ..", schema + "state=dirty\n../x.txt\t0\t\t\n", invalid, true, 0},
      {"path with .. inside", schema + "state=dirty\na/../../x.txt\t0\t\t\n", invalid, true, 0},
      {"path with a stream", schema + "state=dirty\na.txt:s\t0\t\t\n", invalid, true, 0},
      // The preimage is copied into the tree by recovery: it must stay in the control folder.
      {"preimage rooted", schema + "state=dirty\na.txt\t1\t/etc/passwd\tabc\n", invalid, true, 0},
      {"preimage on a drive", schema + "state=dirty\na.txt\t1\tC:\\secret\tabc\n", invalid, true,
       0},
      {"preimage climbing out", schema + "state=dirty\na.txt\t1\t../../../x\tabc\n", invalid, true,
       0},
      {"existed without preimage", schema + "state=dirty\na.txt\t1\t\tabc\n", invalid, true, 0},
      {"path not UTF-8", schema + "state=dirty\n\xC0\x80\t0\t\t\n", invalid, true, 0},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    write_state(dir, c.text);
    bool dirty = !c.dirty;
    std::vector<PublicationStateEntry> entries;
    EXPECT_EQ(error_of([&] { entries = read_publication_state(dir.path().u16string(), &dirty); }),
              c.code)
        << c.name;
    if (c.code.empty()) {
      EXPECT_EQ(dirty, c.dirty) << c.name;
      EXPECT_EQ(entries.size(), c.entries) << c.name;
    }
  }
}

TEST(PublicationState, DirtyEntriesNameTheirPreimageInTheControlFolder) {
  test::TempDir dir;
  write_state(dir,
              "schema=pelmora77.source-publication.v1\nstate=dirty\ntoken=7\n"
              "Формы/Форма.frm\t1\tpreimages-7/0.bin\tabc\nnew.txt\t0\t\t\n");
  bool dirty = false;
  const auto entries = read_publication_state(dir.path().u16string(), &dirty);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(dirty);
  EXPECT_EQ(entries[0].path, u"Формы/Форма.frm");
  EXPECT_TRUE(entries[0].existed);
  EXPECT_EQ(fs::path(entries[0].preimage), control_of(dir) / "preimages-7" / "0.bin");
  EXPECT_EQ(entries[0].digest, "abc");
  EXPECT_FALSE(entries[1].existed);
  EXPECT_TRUE(entries[1].preimage.empty());
}

TEST(PublicationState, CommittedStateIsWrittenAtomicallyAndReadsClean) {
  test::TempDir dir;
  const std::u16string root = dir.path().u16string();
  fs::create_directories(control_of(dir));
  commit_publication_state(root, 42, {{u"src/Формы\\Ф.frm", true, "ab"}, {u"src/x", false, ""}});
  EXPECT_EQ(test::read_file(control_of(dir) / "state.tsv"),
            "schema=pelmora77.source-publication.v1\nstate=committed\ntoken=42\n"
            "src/\xD0\xA4\xD0\xBE\xD1\x80\xD0\xBC\xD1\x8B/\xD0\xA4.frm\t1\tab\nsrc/x\t0\t\n");
  bool dirty = true;
  EXPECT_TRUE(read_publication_state(root, &dirty).empty());
  EXPECT_FALSE(dirty);
  for (const auto& entry : fs::directory_iterator(control_of(dir))) {
    EXPECT_EQ(entry.path().filename(), "state.tsv");  // no temporary file left behind
  }
}

TEST(PublicationState, AtomicWriteFlushesBeforeTheMoveAndLeavesTheTargetOnFailure) {
  namespace fault = platform::fault;
  test::TempDir dir;
  const fs::path target = dir / "state.tsv";
  test::write_file(target, "old");
  {
    // The content is flushed before the move: a failing flush keeps the old target.
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::flush), 1, 5);
    EXPECT_FALSE(write_text_atomically(target.u16string(), "new"));
    EXPECT_EQ(plan.failures(), 1u);
  }
  EXPECT_EQ(test::read_file(target), "old");
  for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove(entry.path());
  test::write_file(target, "old");
  {
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::move), 1, 5);
    EXPECT_FALSE(write_text_atomically(target.u16string(), "new"));
  }
  EXPECT_EQ(test::read_file(target), "old");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);  // the temporary file was removed after the failed move
  EXPECT_TRUE(write_text_atomically(target.u16string(), "new"));
  EXPECT_EQ(test::read_file(target), "new");
}

TEST(PublicationGate, StableReadGateRecoversADirtyStateAtMostTwice) {
  test::TempDir dir;
  const std::u16string root = dir.path().u16string();
  write_state(dir, "schema=pelmora77.source-publication.v1\nstate=dirty\ntoken=1\n");
  int recoveries = 0;
  const auto stubborn = [&](const std::u16string&) { ++recoveries; };
  EXPECT_EQ(error_of([&] { acquire_stable_read_gate(root, stubborn); }),
            "src-publication-recovery-failed");
  EXPECT_EQ(recoveries, 2);

  const auto mending = [&](const std::u16string& at) {
    // Recovery runs under the exclusive gate.
    EXPECT_EQ(error_of([&] { acquire_publication_gate(at, false); }), "src-publication-busy");
    commit_publication_state(at, 0, {});
  };
  PublicationGate gate = acquire_stable_read_gate(root, mending);
  EXPECT_TRUE(gate.locked);

  // The built-in recovery undoes a dirty state that lists nothing by committing it empty.
  write_state(dir, "schema=pelmora77.source-publication.v1\nstate=dirty\n");
  gate.release();
  EXPECT_NO_THROW(acquire_stable_read_gate(root));
  bool dirty = true;
  read_publication_state(root, &dirty);
  EXPECT_FALSE(dirty);
}

TEST(PublicationState, ResourceKeysUseSlashesWithoutLeadingDots) {
  EXPECT_EQ(relative_resource_key(u"././Формы\\Ф.frm"), u"Формы/Ф.frm");
  EXPECT_EQ(relative_resource_key(u"a/./b"), u"a/./b");
  SrcWorkspace workspace;
  workspace.root = u"R";
  EXPECT_EQ(publication_root(workspace), u"R");
  workspace.project_root = u"P";
  EXPECT_EQ(publication_root(workspace), u"P");
}

}  // namespace
}  // namespace pelmora77::source
