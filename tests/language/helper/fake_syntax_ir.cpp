// A stand-in module compiler whose behaviour a test picks through PELMORA77_FAKE_COMPILER_MODE:
// "compile" (the default) counts the run as one line in the file named by
// PELMORA77_FAKE_COMPILER_LOG and then compiles like the real one; "hang" never reads nor ends;
// "nothing" ends at once with code 0; "exit-3" writes a message and ends with 3; "bytes-N"
// writes N bytes of output after reading its input. Started as "--load-module FILE" it plays
// the program instead: it loads the module text in FILE through the compiled-module cache and
// prints the status (exit code 0 when the module loaded).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "language/ir/compiled_module_cache.h"
#include "language/ir/module_compiler.h"

namespace {

std::string read_all() {
  std::string text;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, got);
  return text;
}

}  // namespace

int load_module(const char* file_name) {
  std::string text;
  if (FILE* file = std::fopen(file_name, "rb")) {
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  pelmora77::module_ir::SharedModule module;
  std::string status;
  const bool ok = pelmora77::module_ir::load_module_for_program(text.data(), text.size(), "test",
                                                                &module, nullptr, &status);
  std::printf("%s\n", status.c_str());
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--load-module") return load_module(argv[2]);
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const char* mode_setting = std::getenv("PELMORA77_FAKE_COMPILER_MODE");
  const std::string mode = mode_setting ? mode_setting : "compile";
  if (mode == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (mode == "nothing") return 0;
  const std::string text = read_all();
  if (mode == "exit-3") {
    std::fputs("cannot compile\n", stderr);
    return 3;
  }
  if (mode.rfind("bytes-", 0) == 0) {
    const std::string out(std::stoull(mode.substr(6)), 'x');
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  if (const char* log = std::getenv("PELMORA77_FAKE_COMPILER_LOG")) {
    if (FILE* file = std::fopen(log, "ab")) {
      std::fputs("run\n", file);
      std::fclose(file);
    }
  }
  std::string image;
  std::string error;
  if (!pelmora77::module_ir::compile_module_text(text, image, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::fwrite(image.data(), 1, image.size(), stdout);
  return 0;
}
