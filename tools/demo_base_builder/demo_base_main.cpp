// pelmora_demo_base: writes the demo base's data into a folder from its description.
//   pelmora_demo_base --description tools/demo_base/data/demo_base.txt --output build/demo-base
//                     [--rows N] [--catalog-rows N] [--journal-rows N] [--max-lines N]
//                     [--objects N]
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "core/text/text.h"
#include "tools/demo_base_builder/demo_base_writer.h"

int main(int argc, char** argv) {
  using namespace pelmora77;
  std::string description_path;
  std::string output;
  demo::DemoBuildOptions options;
  for (int at = 1; at + 1 < argc; at += 2) {
    if (std::strcmp(argv[at], "--description") == 0) {
      description_path = argv[at + 1];
    } else if (std::strcmp(argv[at], "--output") == 0) {
      output = argv[at + 1];
    } else if (std::strcmp(argv[at], "--rows") == 0) {
      options.rows = static_cast<uint32_t>(std::stoul(argv[at + 1]));
    } else if (std::strcmp(argv[at], "--catalog-rows") == 0) {
      options.catalog_rows = static_cast<uint32_t>(std::stoul(argv[at + 1]));
    } else if (std::strcmp(argv[at], "--journal-rows") == 0) {
      options.journal_rows = static_cast<uint32_t>(std::stoul(argv[at + 1]));
    } else if (std::strcmp(argv[at], "--max-lines") == 0) {
      options.max_lines = static_cast<uint32_t>(std::stoul(argv[at + 1]));
    } else if (std::strcmp(argv[at], "--objects") == 0) {
      // Generated catalogs added to the base (and to its Src tree when the output holds one).
      options.objects = static_cast<uint32_t>(std::stoul(argv[at + 1]));
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[at]);
      return 2;
    }
  }
  if (description_path.empty() || output.empty()) {
    std::fprintf(stderr,
                 "usage: pelmora_demo_base --description FILE --output DIR [--rows N] "
                 "[--catalog-rows N] [--journal-rows N] [--max-lines N] [--objects N]\n");
    return 2;
  }
  try {
    const demo::DemoDescription description =
        demo::read_demo_description(utf8_to_utf16(description_path));
    demo::write_demo_base(description, utf8_to_utf16(output), options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pelmora_demo_base: %s\n", error.what());
    return 1;
  }
  return 0;
}
