#include "metadata/source/publication_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "metadata/source/publication_gate.h"
#include "metadata/source/src_workspace.h"
#include "platform/child_process.h"
#include "platform/fault_injection.h"
#include "platform/process_info.h"
#include "tests/metadata/source/helper/publication_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::source {
namespace {

namespace fs = std::filesystem;
namespace fault = platform::fault;
namespace fixture = test::publication_fixture;
using test::wide;

std::string publication_code(const SrcWorkspace& workspace) {
  return std::string(workspace.last_error.begin(), workspace.last_error.end());
}

// The crash fixture's tree, opened.
struct PublishedTree {
  test::TempDir dir;
  fs::path src = dir / "Src";
  SrcWorkspace workspace;

  PublishedTree() {
    fixture::write_old_tree(src);
    EXPECT_TRUE(check_src_root(workspace, wide(src))) << publication_code(workspace);
  }

  std::u16string root() const { return publication_root(workspace); }
  fs::path control() const { return src / ".lintra" / "source-publication"; }
  std::string state() const { return test::read_file(control() / "state.tsv"); }
  fs::path file(const char* name) const { return fixture::at(src, name); }
};

const char* const form_file = "Документы/Счет/Форма.frm";
const char* const module_file = "Документы/Счет/Модуль.1s";
const char* const added_file = "Документы/Счет/Новая.frm";

std::u16string published_name(const char* relative) {
  return u"src/" + fixture::at("", relative).u16string();
}

TEST(SourceDigest, KnownVectorsAndFiles) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  test::TempDir dir;
  // Longer than one 64 KiB chunk, so the file is digested in pieces.
  const std::string content(65536 * 2 + 17, 'x');
  test::write_file(dir / "f.bin", content);
  EXPECT_EQ(sha256_file_hex(wide(dir / "f.bin")), sha256_hex(content));
  EXPECT_EQ(test::error_of([&] { sha256_file_hex(wide(dir / "missing")); }),
            "cannot hash source workspace file");
}

TEST(PublicationRun, PreconditionsFailWithoutAText) {
  PublishedTree tree;
  EXPECT_FALSE(begin_publication(tree.workspace, 0, {published_name(form_file)}));
  EXPECT_EQ(publication_code(tree.workspace), "");
  EXPECT_FALSE(begin_publication(tree.workspace, 1, {}));
  EXPECT_EQ(publication_code(tree.workspace), "");
  ASSERT_TRUE(begin_publication(tree.workspace, 1, {published_name(form_file)}))
      << publication_code(tree.workspace);
  EXPECT_FALSE(begin_publication(tree.workspace, 2, {published_name(form_file)}));
  EXPECT_EQ(publication_code(tree.workspace), "");
  // Another token does not finish this publication; it stays open.
  EXPECT_FALSE(finish_publication(tree.workspace, 2, true, {}));
  EXPECT_TRUE(tree.workspace.gate.locked);
  EXPECT_TRUE(finish_publication(tree.workspace, 1, false, {}));
  SrcWorkspace closed;
  EXPECT_FALSE(begin_publication(closed, 1, {published_name(form_file)}));
}

TEST(PublicationRun, BadResourceNamesGiveTheirCodesAndKeepTheStateClean) {
  const struct {
    const char* label;
    std::u16string name;
    const char* code;
  } cases[] = {
      {"prefix only", u"src/", "src-publication-resource-path-invalid"},
      {"capital S", u"Src/Документы/Счет/Форма.frm", "src-publication-resource-prefix-invalid"},
      {"no prefix", u"Документы/Счет/Форма.frm", "src-publication-resource-prefix-invalid"},
      {"parent element", u"src/Документы/../../x.frm", "src-publication-resource-path-invalid"},
      {"rooted", u"src//etc/x.frm", "src-publication-resource-path-invalid"},
      {"drive", u"src/C:/x.frm", "src-publication-resource-path-invalid"},
      // Names the state file could not be read back with: such a publication could never be
      // rolled back.
      {"device name", u"src/Документы/CON.frm", "src-publication-resource-path-invalid"},
      {"stream name", u"src/Документы/a:b.frm", "src-publication-resource-path-invalid"},
      {"trailing dot", u"src/Документы./x.frm", "src-publication-resource-path-invalid"},
  };
  for (const auto& c : cases) {
    PublishedTree tree;
    EXPECT_FALSE(begin_publication(tree.workspace, 3, {c.name})) << c.label;
    EXPECT_EQ(publication_code(tree.workspace), c.code) << c.label;
    EXPECT_FALSE(tree.workspace.gate.locked) << c.label;
    bool dirty = true;
    read_publication_state(tree.root(), &dirty);
    EXPECT_FALSE(dirty) << c.label;
    // The gate was given back.
    EXPECT_NO_THROW(acquire_publication_gate(tree.root(), true)) << c.label;
  }
}

TEST(PublicationRun, StateListsEachNameOnceInOrderWithPreimagesOfExistingFiles) {
  PublishedTree tree;
  ASSERT_TRUE(begin_publication(tree.workspace, 42,
                                {published_name(module_file), published_name(added_file),
                                 published_name(form_file), published_name(module_file)}))
      << publication_code(tree.workspace);
  EXPECT_TRUE(tree.workspace.publication_in_doubt);
  const std::string expected = std::string(publication_state_schema) +
                               "\nstate=dirty\ntoken=42\n"
                               "Документы/Счет/Модуль.1s\t1\tpreimages-42/0.bin\t" +
                               sha256_hex("old module text\r\n") +
                               "\n"
                               "Документы/Счет/Новая.frm\t0\t\t\n"
                               "Документы/Счет/Форма.frm\t1\tpreimages-42/2.bin\t" +
                               sha256_hex("old form\r\n") + "\n";
  EXPECT_EQ(tree.state(), expected);
  EXPECT_EQ(test::read_file(tree.control() / "preimages-42" / "0.bin"), "old module text\r\n");
  EXPECT_FALSE(fs::exists(tree.control() / "preimages-42" / "1.bin"));
  // Readers of another process are kept out while it is open.
  EXPECT_EQ(test::error_of([&] { acquire_stable_read_gate(tree.root()); }), "src-publication-busy");
  EXPECT_TRUE(finish_publication(tree.workspace, 42, false, {}));
}

TEST(PublicationRun, CommitWritesTheIdentitiesAndRemovesThePreimages) {
  PublishedTree tree;
  ASSERT_TRUE(begin_publication(tree.workspace, 5,
                                {published_name(form_file), published_name(added_file)}));
  test::write_file(tree.file(form_file), "new\r\n");
  test::write_file(tree.file(added_file), "added\r\n");
  const std::vector<ResourceIdentity> identities{
      {published_name(added_file), true, sha256_hex("added\r\n")},
      {published_name(form_file), true, sha256_hex("new\r\n")}};
  ASSERT_TRUE(finish_publication(tree.workspace, 5, true, identities));
  EXPECT_FALSE(tree.workspace.gate.locked);
  EXPECT_EQ(tree.workspace.token, 0u);
  EXPECT_FALSE(tree.workspace.publication_in_doubt);
  EXPECT_FALSE(fs::exists(tree.control() / "preimages-5"));
  EXPECT_EQ(tree.state(), std::string(publication_state_schema) +
                              "\nstate=committed\ntoken=5\n"
                              "src/Документы/Счет/Новая.frm\t1\t" +
                              sha256_hex("added\r\n") +
                              "\n"
                              "src/Документы/Счет/Форма.frm\t1\t" +
                              sha256_hex("new\r\n") + "\n");
  EXPECT_EQ(test::read_file(tree.file(form_file)), "new\r\n");
}

TEST(PublicationRun, RollbackRestoresExistingFilesAndDeletesCreatedOnes) {
  PublishedTree tree;
  ASSERT_TRUE(begin_publication(tree.workspace, 9,
                                {published_name(form_file), published_name(added_file)}));
  test::write_file(tree.file(form_file), "changed\r\n");
  test::write_file(tree.file(added_file), "created\r\n");
  ASSERT_TRUE(finish_publication(tree.workspace, 9, false, {})) << publication_code(tree.workspace);
  EXPECT_EQ(test::read_file(tree.file(form_file)), "old form\r\n");
  EXPECT_FALSE(fs::exists(tree.file(added_file)));
  EXPECT_FALSE(fs::exists(tree.control() / "preimages-9"));
  bool dirty = true;
  read_publication_state(tree.root(), &dirty);
  EXPECT_FALSE(dirty);
}

TEST(PublicationRecovery, AnInterruptedPublicationIsUndoneByTheNextPublisherOrReader) {
  for (const bool by_reader : {false, true}) {
    PublishedTree tree;
    ASSERT_TRUE(begin_publication(tree.workspace, 11,
                                  {published_name(form_file), published_name(added_file)}));
    test::write_file(tree.file(form_file), "half written");
    test::write_file(tree.file(added_file), "created\r\n");
    // The process "dies": its lock goes with its handle, the state stays dirty.
    tree.workspace.gate.release();
    SrcWorkspace next;
    ASSERT_TRUE(check_src_root(next, wide(tree.src)));
    if (by_reader) {
      EXPECT_NO_THROW(acquire_stable_read_gate(publication_root(next)));
    } else {
      ASSERT_TRUE(begin_publication(next, 12, {published_name(module_file)}))
          << publication_code(next);
      EXPECT_TRUE(finish_publication(next, 12, false, {}));
    }
    EXPECT_EQ(test::read_file(tree.file(form_file)), "old form\r\n") << by_reader;
    EXPECT_FALSE(fs::exists(tree.file(added_file))) << by_reader;
  }
}

TEST(PublicationRecovery, AnAlteredPreimageFailsTheRollbackAndKeepsTheStateDirty) {
  PublishedTree tree;
  ASSERT_TRUE(begin_publication(tree.workspace, 4, {published_name(form_file)}));
  test::write_file(tree.file(form_file), "changed\r\n");
  test::write_file(tree.control() / "preimages-4" / "0.bin", "tampered\r\n");
  EXPECT_FALSE(finish_publication(tree.workspace, 4, false, {}));
  EXPECT_EQ(publication_code(tree.workspace), "src-publication-recovery-failed");
  EXPECT_TRUE(tree.workspace.publication_in_doubt);
  EXPECT_FALSE(tree.workspace.gate.locked);
  bool dirty = false;
  read_publication_state(tree.root(), &dirty);
  EXPECT_TRUE(dirty);
  EXPECT_EQ(test::read_file(tree.file(form_file)), "changed\r\n");
}

TEST(PublicationRecovery, ATargetThatCannotBeRemovedFailsTheRollbackAndKeepsTheJournal) {
  PublishedTree tree;
  ASSERT_TRUE(begin_publication(tree.workspace, 6, {published_name(added_file)}));
  test::write_file(tree.file(added_file), "created\r\n");
  {
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::remove), 1, 5,
                          fault::Persistence::from_then_on);
    EXPECT_FALSE(finish_publication(tree.workspace, 6, false, {}));
  }
  EXPECT_EQ(publication_code(tree.workspace), "src-publication-recovery-failed");
  bool dirty = false;
  const auto entries = read_publication_state(tree.root(), &dirty);
  EXPECT_TRUE(dirty);
  EXPECT_EQ(entries.size(), 1u);
  // The next reader finishes the rollback.
  EXPECT_NO_THROW(acquire_stable_read_gate(tree.root()));
  EXPECT_FALSE(fs::exists(tree.file(added_file)));
}

// A created file that the rollback removes must be gone on disk before the state says clean: a
// power loss could otherwise bring it back with nothing left to say it was never published.
TEST(PublicationRecovery, ARemovedCreatedFileReachesTheDiskBeforeTheStateIsClean) {
  bool flushed_between = false;
  for (uint64_t call = 1; call <= 12 && !flushed_between; ++call) {
    PublishedTree tree;
    ASSERT_TRUE(begin_publication(tree.workspace, 7, {published_name(added_file)}));
    test::write_file(tree.file(added_file), "created\r\n");
    const fs::path added = tree.file(added_file);
    fault::FaultPlan plan(fault::operation_bit(fault::Operation::flush), call, [&] {
      // (The new state's own bytes are flushed while it is still a temporary file.)
      for (const auto& entry : fs::directory_iterator(tree.control())) {
        if (entry.path().filename().string().rfind("state.tsv.", 0) == 0) return;
      }
      bool dirty = false;
      if (fs::exists(added)) return;
      read_publication_state(tree.root(), &dirty);
      if (dirty) flushed_between = true;
    });
    EXPECT_TRUE(finish_publication(tree.workspace, 7, false, {}));
    EXPECT_FALSE(fs::exists(added));
  }
  EXPECT_TRUE(flushed_between);
}

TEST(PublicationRecovery, CraftedStateFilesAreRefusedAndTouchNothingOutside) {
  const std::string head = std::string(publication_state_schema) + "\nstate=dirty\ntoken=1\n";
  const std::string digest = sha256_hex("secret\r\n");
  const struct {
    const char* label;
    std::string line;
    const char* code;
  } cases[] = {
      {"preimage above the control folder",
       "Документы/Счет/Форма.frm\t1\t../../../secret.txt\t" + digest + "\n",
       "src-publication-state-invalid"},
      {"absolute preimage", "Документы/Счет/Форма.frm\t1\t/etc/passwd\t" + digest + "\n",
       "src-publication-state-invalid"},
      {"target above the root", "../outside.frm\t0\t\t\n", "src-publication-state-invalid"},
      {"absolute target", "C:/outside.frm\t0\t\t\n", "src-publication-state-invalid"},
      {"existing file without a preimage", "Документы/Счет/Форма.frm\t1\t\t" + digest + "\n",
       "src-publication-state-invalid"},
      {"missing preimage", "Документы/Счет/Форма.frm\t1\tpreimages-1/0.bin\t" + digest + "\n",
       "src-publication-preimage-missing"},
  };
  for (const auto& c : cases) {
    PublishedTree tree;
    test::write_file(tree.dir / "secret.txt", "secret\r\n");
    test::write_file(tree.dir / "outside.frm", "keep\r\n");
    fs::create_directories(tree.control());
    test::write_file(tree.control() / "state.tsv", head + c.line);
    EXPECT_EQ(test::error_of([&] { recover_publication(tree.root()); }), c.code) << c.label;
    EXPECT_EQ(test::read_file(tree.file(form_file)), "old form\r\n") << c.label;
    EXPECT_EQ(test::read_file(tree.dir / "outside.frm"), "keep\r\n") << c.label;
    // The state stays as it was: nothing is reported undone.
    EXPECT_EQ(tree.state(), head + c.line) << c.label;
  }
}

// The crash test: the helper program publishes the fixture's change and is killed just before
// each of its file calls in turn; the next reader must find the tree entirely old or entirely
// new, byte for byte.
std::u16string publication_helper_path() {
  const fs::path self(platform::current_executable_path());
#ifdef _WIN32
  return wide(self.parent_path() / "metadata_publication_helper.exe");
#else
  return wide(self.parent_path() / "metadata_publication_helper");
#endif
}

TEST(PublicationCrash, EveryStepOfAPublicationRecoversToOldOrNew) {
  int old_trees = 0;
  int new_trees = 0;
  for (int step = 1;; ++step) {
    ASSERT_LT(step, 400) << "the publication never finished";
    test::TempDir dir;
    const fs::path src = dir / "Src";
    fixture::write_old_tree(src);
    platform::ChildProcess child;
    ASSERT_TRUE(child.start(publication_helper_path(),
                            {u"publish", wide(src), test::wide(std::to_string(step))}));
    const auto code = child.wait(120000);
    ASSERT_TRUE(code.has_value()) << "helper did not finish";
    if (*code == 0) {
      ASSERT_GT(step, 10) << "the publication reports too few steps to test";
      EXPECT_EQ(fixture::classify(src), fixture::Outcome::new_tree);
      break;
    }
    ASSERT_EQ(*code, platform::killed_exit_code) << "step " << step;
    SrcWorkspace next;
    ASSERT_TRUE(check_src_root(next, wide(src))) << "step " << step;
    EXPECT_NO_THROW(acquire_stable_read_gate(publication_root(next))) << "step " << step;
    const auto outcome = fixture::classify(src);
    ASSERT_NE(outcome, fixture::Outcome::mixed) << "step " << step;
    (outcome == fixture::Outcome::old_tree ? old_trees : new_trees) += 1;
  }
  EXPECT_GT(old_trees, 0);
  EXPECT_GT(new_trees, 0);
}

}  // namespace
}  // namespace pelmora77::source
