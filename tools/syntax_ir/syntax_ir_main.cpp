// The module compiler program: reads one module text (UTF-8) from standard input to its end and
// writes its binary IR to standard output; exit code 0 on success, 1 with a message on standard
// error for text it cannot compile, 2 when the input or output fails. The program finds it
// beside itself (in syntax-ir/) and runs it once per module with "--stdio-binary".
#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "language/ir/module_compiler.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) != "--stdio-binary") {
    std::fputs("usage: Pelmora.Syntax.Ir --stdio-binary < module text > module IR\n", stderr);
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::string text;
  char buffer[65536];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, stdin);
    text.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  if (std::ferror(stdin)) {
    std::fputs("cannot read the module text\n", stderr);
    return 2;
  }
  std::string image;
  std::string error;
  if (!pelmora77::module_ir::compile_module_text(text, image, error)) {
    std::fprintf(stderr, "cannot compile the module: %s\n", error.c_str());
    return 1;
  }
  if (std::fwrite(image.data(), 1, image.size(), stdout) != image.size() || std::fflush(stdout)) {
    std::fputs("cannot write the module IR\n", stderr);
    return 2;
  }
  return 0;
}
