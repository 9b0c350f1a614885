#!/usr/bin/env python3
"""The layering rules of the source tree, checked on every tracked .h/.cpp file:

 - includes: a file of a layered library includes only the libraries it may use (the table
   below, the same as the README's layout), e.g. language/ never includes data/, storage/,
   metadata/, runtime/ or app/;
 - file system: only platform/ touches files. In the libraries of FILE_SYSTEM_FREE no file
   stream (std::ifstream, std::ofstream, std::fstream, std::filebuf, fopen) and no
   std::filesystem operation (exists, directory_iterator, create_directory, remove, ...) is used;
   std::filesystem::path as a value type and std::filesystem::filesystem_error stay allowed.

Prints one line per breach ("file:line: what") and exits 1 when there is any.
  check_layering.py [ROOT]    checks the tracked files of ROOT (default: the current folder)
  check_layering.py --self-test
"""

import re
import subprocess
import sys

# Which top folders a library's files may include (its own folder is always allowed). Libraries
# not named here (app/, tools/, runtime_library/, ...) are not checked. Table documents use
# only core, so the configuration export (metadata/) may normalise them.
MAY_INCLUDE = {
    "platform": set(),
    "core": {"platform"},
    "storage": {"platform", "core"},
    "tabledoc": {"platform", "core"},
    "metadata": {"platform", "core", "storage", "tabledoc"},
    "data": {"platform", "core", "storage", "metadata", "tabledoc"},
    "language": {"platform", "core"},
    "runtime": {"platform", "core", "storage", "metadata", "data", "language", "tabledoc"},
    "forms": {"platform", "core", "storage", "metadata", "data", "language", "runtime",
              "tabledoc"},
}
TOP_FOLDERS = {"platform", "core", "storage", "metadata", "data", "language", "runtime",
               "tabledoc", "accounting", "forms", "addins", "app", "api", "ai",
               "runtime_library", "online_addin", "plugins", "tools", "tests", "bench", "fuzz"}

FILE_SYSTEM_FREE = {"core", "storage", "metadata", "data", "language", "runtime", "forms"}
# Members of std::filesystem that are values or errors, not calls on the disk.
FILE_SYSTEM_VALUES = {"path", "filesystem_error", "u8path", "perms", "file_type", "copy_options",
                      "directory_options", "file_time_type", "space_info"}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z_0-9]+)/')
ALIAS = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std::filesystem\s*;")
USING = re.compile(r"\busing\s+namespace\s+(?:::)?std::filesystem\b|"
                   r"\busing\s+(?:::)?std::filesystem::(\w+)\s*;")
STREAM = re.compile(r"\b(?:std::)?(?:basic_)?(?:i|o)?fstream\b|\b(?:std::)?(?:basic_)?filebuf\b|"
                    r"(?<![\w:])(?:std::|::)?(?:_w)?fopen(?:_s)?\s*\(|(?<![\w:])(?:std::)?freopen\s*\(")
STRING_OR_COMMENT = re.compile(
    r'R"([^(\s]{0,16})\((?:.|\n)*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|'
    r"//[^\n]*|/\*(?:.|\n)*?\*/")


def blank(text):
    """The text with comments and string literals replaced by spaces (line breaks kept)."""
    def keep_lines(match):
        return re.sub(r"[^\n]", " ", match.group(0))
    return STRING_OR_COMMENT.sub(keep_lines, text)


def breaches(path, text):
    """(line, what) for every breach of the rules in one file named by its tree path."""
    top = path.split("/", 1)[0]
    found = []
    allowed = MAY_INCLUDE.get(top)
    if allowed is not None:
        for number, line in enumerate(text.split("\n"), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target in TOP_FOLDERS and target != top and target not in allowed:
                found.append((number, f"{top}/ may not include {target}/"))
    if top in FILE_SYSTEM_FREE:
        code = blank(text)
        names = ["std::filesystem"] + ALIAS.findall(code)
        operation = re.compile(r"(?<![\w:])(?:::)?(?:%s)::(\w+)" %
                               "|".join(re.escape(name) for name in names))
        for number, line in enumerate(code.split("\n"), 1):
            for match in operation.finditer(line):
                if match.group(1) not in FILE_SYSTEM_VALUES:
                    found.append((number, f"std::filesystem::{match.group(1)} outside platform/"))
            for match in USING.finditer(line):
                if match.group(1) is None or match.group(1) not in FILE_SYSTEM_VALUES:
                    found.append((number, "using std::filesystem outside platform/"))
            if STREAM.search(line):
                found.append((number, "file stream outside platform/"))
    return found


def check(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z", "*.h", "*.cpp"],
                            capture_output=True, check=True).stdout.decode("utf-8")
    count = 0
    for path in filter(None, listed.split("\0")):
        try:
            with open(f"{root}/{path}", encoding="utf-8", errors="replace") as file:
                text = file.read()
        except FileNotFoundError:  # deleted in the work tree, not yet in the index
            continue
        for number, what in breaches(path, text):
            print(f"{path}:{number}: {what}")
            count += 1
    return count


# (path, text, expected breach texts): the cases the rules must tell apart.
SELF_TEST_CASES = [
    ("language/a.cpp", '#include "core/value/x.h"\n#include "platform/file.h"\n', []),
    ("language/a.cpp", '#include "data/dbf/x.h"\n', ["language/ may not include data/"]),
    ("language/a.h", '  #  include "storage/x.h"\n', ["language/ may not include storage/"]),
    ("language/a.cpp", '#include "metadata/x.h"\n#include "runtime/x.h"\n#include "app/x.h"\n',
     ["language/ may not include metadata/", "language/ may not include runtime/",
      "language/ may not include app/"]),
    ("language/a.cpp", '#include <filesystem>\n#include "gtest/gtest.h"\n', []),
    ("runtime/a.cpp", '#include "data/x.h"\n#include "language/x.h"\n', []),
    ("runtime/a.cpp", '#include "app/x.h"\n', ["runtime/ may not include app/"]),
    ("storage/a.cpp", '#include "metadata/x.h"\n', ["storage/ may not include metadata/"]),
    ("app/a.cpp", '#include "data/x.h"\n#include "runtime/x.h"\n', []),
    ("storage/a.cpp", "std::filesystem::path p; std::filesystem::filesystem_error* e;\n", []),
    ("storage/a.cpp", "bool b = std::filesystem::exists(p);\n",
     ["std::filesystem::exists outside platform/"]),
    ("data/a.cpp", "namespace fs = std::filesystem;\nfs::path p;\nfs::remove(p);\n",
     ["std::filesystem::remove outside platform/"]),
    ("metadata/a.cpp", "for (auto& e : std::filesystem::directory_iterator(p)) {}\n",
     ["std::filesystem::directory_iterator outside platform/"]),
    ("metadata/a.cpp", "using namespace std::filesystem;\n",
     ["using std::filesystem outside platform/"]),
    ("runtime/a.cpp", "std::ifstream in(p);\n", ["file stream outside platform/"]),
    ("language/a.cpp", "FILE* f = fopen(\"x\", \"rb\");\n", ["file stream outside platform/"]),
    ("data/a.cpp", "std::ostringstream text; std::istringstream in;\n", []),
    ("storage/a.cpp", "// std::ofstream and fs::remove are not used here\n", []),
    ("storage/a.cpp", "/* std::filesystem::remove(p);\n std::ifstream x; */\n", []),
    ("storage/a.cpp", 'const char* t = "std::filesystem::remove(p) and std::ofstream";\n', []),
    ("storage/a.cpp", 'auto t = R"(std::filesystem::remove(p))";\n', []),
    ("platform/posix/a.cpp", "std::filesystem::remove(p); std::ofstream out(p);\n", []),
    ("app/a.cpp", "std::filesystem::remove(p);\n", []),
    ("core/a.cpp", "std::ofstream out(p);\n", ["file stream outside platform/"]),
]


def self_test():
    failures = 0
    for path, text, expected in SELF_TEST_CASES:
        got = [what for _, what in breaches(path, text)]
        if got != expected:
            print(f"self-test: {path} {text!r}: expected {expected}, got {got}")
            failures += 1
    return failures


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(1 if self_test() else 0)
    sys.exit(1 if check(sys.argv[1] if len(sys.argv) > 1 else ".") else 0)
