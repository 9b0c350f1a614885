// The path of a library built beside the tests, as the platform layer loads it: a Unix build
// path is reached through Wine's drive Z: in the Windows build.
#pragma once

#include <string>

namespace pelmora77::test {

inline std::u16string built_library_path(const char* build_path) {
  std::u16string path;
  for (const char* c = build_path; *c != '\0'; ++c) {
#ifdef _WIN32
    path.push_back(*c == '/' ? u'\\' : char16_t(*c));
#else
    path.push_back(char16_t(*c));
#endif
  }
#ifdef _WIN32
  if (!path.empty() && path[0] == u'\\') path = u"Z:" + path;
#endif
  return path;
}

}  // namespace pelmora77::test
