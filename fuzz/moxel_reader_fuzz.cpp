// Fuzzes the Moxel binary reader (and through it the outline extension and layout streams) with
// arbitrary bytes: every input must end in "ok" or in one of the reader's own codes with an empty
// document, never in a crash, a hang, an exception or a read past the end of the buffer.
// Seeds: the test writer's fixtures, written by
//   PELMORA_MOXEL_SEED_DIR=<folder> build/linux/tests/tabledoc/tabledoc_tests \
//     --gtest_filter=MoxelReader.WritesFuzzSeedsWhenAsked
// then build/fuzz/fuzz/moxel_reader_fuzz <folder> -max_total_time=600.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tabledoc/moxel_reader.h"

namespace {

bool own_code(const std::string& code) {
  return code.rfind("moxel-binary-", 0) == 0 || code.rfind("moxel-outline-", 0) == 0 ||
         code.rfind("trial-layout-", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  const auto result = pelmora77::moxel::read_binary(std::move(bytes));
  if (result.status.ok) {
    const auto& document = result.document;
    if (result.status.code != "ok" || document.row_count > 1000000 ||
        document.column_count > 1000000) {
      std::abort();
    }
    for (const auto& cell : document.cells) {
      if (cell.row >= document.row_count || cell.column >= document.column_count) std::abort();
    }
    return 0;
  }
  if (!own_code(result.status.code) || !result.document.cells.empty() ||
      result.document.version != 0) {
    std::abort();
  }
  return 0;
}
