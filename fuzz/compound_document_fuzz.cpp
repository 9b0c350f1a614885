// Fuzzes the strict compound-file parser and the user list's own reader: any input must end in
// a result or a runtime error, never in a crash, a hang or an out-of-bounds read. Streams that
// parse are also run through the configuration-file payload readers.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/compound/users_compound_file.h"
#include "metadata/md/md_payload.h"
#include "metadata/md/md_stream_index.h"

using namespace pelmora77;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const auto result = compound_document::parse(bytes);
  if (result.ok) {
    try {
      const auto index = configuration_materializer::build_stream_index(result.document);
      for (const auto& [path, entry] : index) {
        if (entry->type != compound_document::kStreamEntry) continue;
        try {
          configuration_materializer::read_stream_payload(entry->data, path);
        } catch (const std::exception&) {
        }
        try {
          configuration_materializer::parse_container_contents(entry->data, path);
        } catch (const std::exception&) {
        }
      }
    } catch (const std::exception&) {
    }
  }
  try {
    users_file::CompoundFile file(bytes);
    file.list_streams();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
