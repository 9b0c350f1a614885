// The postings step of a document write: the writer is run with the request's flag, and the
// write's selections flag follows every postings write of the write.
#include "data/dbf/writes/documents/document_postings_step.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

using test::error_of;

// Records what the writer received and answers as told.
struct PostingsStepRecorder {
  std::vector<bool> replaced;
  std::vector<std::string> identities;
  own_document_storage::Image* entries_seen = nullptr;
  bool answer = true;

  AccountingPostingsWriter writer() {
    return [this](DocumentWriteContext& context, const DocumentPostings& document, bool replace) {
      replaced.push_back(replace);
      identities.push_back(document.link.identity);
      entries_seen = context.accounting.entries;
      return answer;
    };
  }
};

DocumentPostings postings_step_document(bool postings_changed) {
  DocumentPostings document;
  document.link = {"  1ABC   ", "20240515", "0A1B2C"};
  document.postings_changed = postings_changed;
  return document;
}

TEST(DocumentPostingsStep, SelectionsFlagStaysSetOnceAPostingsWriteReplacedPostings) {
  struct Case {
    const char* name;
    std::vector<bool> requests;
    std::vector<bool> results;
  };
  const std::vector<Case> cases = {
      {"header only", {false, false}, {false, false}},
      {"replace first", {true, false}, {true, true}},
      {"replace later", {false, true, false}, {false, true, true}},
  };
  for (const Case& c : cases) {
    PostingsStepRecorder recorder;
    DocumentWriteContext context;
    context.write_accounting_postings = recorder.writer();
    std::vector<bool> results;
    for (const bool request : c.requests) {
      results.push_back(write_document_postings_step(context, postings_step_document(request)));
    }
    EXPECT_EQ(results, c.results) << c.name;
    EXPECT_EQ(recorder.replaced, c.requests) << c.name;
    EXPECT_EQ(context.accounting_selections_needed, c.results.back()) << c.name;
  }
}

TEST(DocumentPostingsStep, WriterWorksOnTheContextImagesOfTheDocument) {
  PostingsStepRecorder recorder;
  DocumentWriteContext context;
  own_document_storage::Image entries;
  context.accounting.entries = &entries;
  context.write_accounting_postings = recorder.writer();
  write_document_postings_step(context, postings_step_document(true));
  EXPECT_EQ(recorder.entries_seen, &entries);
  EXPECT_EQ(recorder.identities, std::vector<std::string>{"  1ABC   "});
}

TEST(DocumentPostingsStep, AMissingOrFailingWriterStopsTheWriteWithoutSettingTheFlag) {
  DocumentWriteContext context;
  EXPECT_EQ(error_of([&] { write_document_postings_step(context, postings_step_document(true)); }),
            "document postings writer is missing");
  EXPECT_FALSE(context.accounting_selections_needed);

  PostingsStepRecorder refusing;
  refusing.answer = false;
  context.write_accounting_postings = refusing.writer();
  EXPECT_EQ(error_of([&] { write_document_postings_step(context, postings_step_document(true)); }),
            "document postings write failed");
  EXPECT_FALSE(context.accounting_selections_needed);

  context.write_accounting_postings = [](DocumentWriteContext&, const DocumentPostings&, bool) {
    throw std::runtime_error("accounting document link is not canonical");
    return true;
  };
  EXPECT_EQ(error_of([&] { write_document_postings_step(context, postings_step_document(true)); }),
            "accounting document link is not canonical");
  EXPECT_FALSE(context.accounting_selections_needed);
}

}  // namespace
}  // namespace pelmora77::data
