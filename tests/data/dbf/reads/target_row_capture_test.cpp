// The target-row visitor of the journal page read.
#include "data/dbf/reads/target_row_capture.h"

#include <gtest/gtest.h>

#include <memory>

namespace pelmora77::data {
namespace {

TEST(TargetRowCapture, OnlyTheFirstVisitOfTheTargetStartsStatisticsAndKeepsTheRow) {
  TargetRowCapture capture;
  capture.target_row = 5;
  auto first = std::make_shared<int>(1);
  auto second = std::make_shared<int>(2);
  capture_target_row(capture, 4, first);
  EXPECT_EQ(capture.visits, 0u);
  EXPECT_EQ(capture.row_handle, nullptr);

  capture_target_row(capture, 5, first);
  EXPECT_EQ(capture.visits, 1u);
  EXPECT_EQ(capture.row_handle, first);
  ASSERT_NE(capture.statistics, nullptr);
  EXPECT_TRUE(capture.statistics->started());

  capture_target_row(capture, 5, second);
  EXPECT_EQ(capture.visits, 2u);
  EXPECT_EQ(capture.row_handle, first);
}

TEST(TargetRowCapture, AScopeAlreadyRunningOnTheThreadIsNotDuplicated) {
  database::CdxReadStats outer;
  TargetRowCapture capture;
  capture.statistics = std::make_unique<database::CdxReadStats>();  // an inner, idle scope
  auto row = std::make_shared<int>(7);
  capture_target_row(capture, 0, row);
  EXPECT_EQ(capture.statistics, nullptr);
  EXPECT_EQ(capture.row_handle, row);
  EXPECT_TRUE(outer.started());
}

}  // namespace
}  // namespace pelmora77::data
