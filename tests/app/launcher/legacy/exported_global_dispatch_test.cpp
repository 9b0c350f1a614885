#include "app/launcher/legacy/exported_global_dispatch.h"

#include <gtest/gtest.h>

#include <thread>

namespace pelmora77 {
namespace {

TEST(ExportedGlobalDispatch, FlagIsPerThreadAndNests) {
  EXPECT_FALSE(exported_global_dispatch_active());
  {
    ExportedGlobalDispatchScope outer;
    {
      ExportedGlobalDispatchScope inner;
      EXPECT_TRUE(exported_global_dispatch_active());
    }
    EXPECT_TRUE(exported_global_dispatch_active());
    bool other_thread = true;
    std::thread([&] { other_thread = exported_global_dispatch_active(); }).join();
    EXPECT_FALSE(other_thread);
  }
  EXPECT_FALSE(exported_global_dispatch_active());
}

}  // namespace
}  // namespace pelmora77
