// The loop guard of every CDX walk: a page seen again or a walk longer than its bound fails with
// the walk's message, whether the pages are still kept inline or have spilled into the set.
#include "storage/cdx/cdx_page_walk_internal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pelmora77::database {
namespace {

// Walks the pages in order; the error text of the first refused page, or "" when none is.
std::string walk(const std::vector<uint32_t>& pages, uint64_t bound) {
  try {
    CdxPageWalk guard(pages.front(), bound, "leaf node cycle");
    for (size_t i = 1; i < pages.size(); ++i) guard.visit(pages[i]);
    return "";
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

std::vector<uint32_t> distinct_pages(uint32_t count) {
  std::vector<uint32_t> pages;
  for (uint32_t i = 0; i < count; ++i) pages.push_back(512 * (i + 1));
  return pages;
}

TEST(CdxPageWalkTest, RefusesRepeatsAndOverlongWalks) {
  const std::vector<uint32_t> forty = distinct_pages(40);
  const auto with = [&](std::vector<uint32_t> pages, uint32_t extra) {
    pages.push_back(extra);
    return pages;
  };
  struct Case {
    const char* name;
    std::vector<uint32_t> pages;
    uint64_t bound;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"short walk", distinct_pages(3), 3, ""},
      {"long walk within its bound", forty, 40, ""},
      {"repeat while inline", {512, 1024, 512}, 100, "invalid CDX: leaf node cycle"},
      {"first page again after spilling", with(forty, 512), 100, "invalid CDX: leaf node cycle"},
      {"spilled page again", with(forty, 512 * 30), 100, "invalid CDX: leaf node cycle"},
      {"one page past the bound", forty, 39, "invalid CDX: leaf node cycle"},
      {"bound of no page", {512}, 0, "invalid CDX: leaf node cycle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walk(c.pages, c.bound), c.expected);
  }
}

// A walk that goes on in a second phase keeps its pages and fails with the new message.
TEST(CdxPageWalkTest, SecondPhaseKeepsPagesAndTakesItsMessage) {
  CdxPageWalk guard(512, 10, "directory node cycle");
  guard.visit(1024);
  guard.continue_as("directory leaf cycle");
  try {
    guard.visit(512);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "invalid CDX: directory leaf cycle");
  }
}

}  // namespace
}  // namespace pelmora77::database
