// The command line of the main program as the runner receives it, and its grammar. The entry
// turns the process arguments into LaunchOptions here and nowhere else; it opens no window and
// reads no setting, so the grammar is a pure function of the argument list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77 {

// Switches and texts of acceptance runs. This program's entry leaves them off and empty; the
// runner copies them into the state and raises the process-wide acceptance flag when a switch
// is on.
struct AcceptanceTestOptions {
  std::vector<std::u16string> switches;  // the switches that are on
  std::vector<std::u16string> texts;
};

struct LaunchOptions {
  std::u16string bin_folder;       // program folder: "--bin", else the executable's folder
  std::u16string database;         // "--database"
  bool exclusive = false;          // "--exclusive"
  std::u16string external_report;  // "--ert" or a bare argument ending in ".ert"
  std::u16string login;
  std::u16string password;
  bool credentials_given = false;  // "--login" or "--password" given, even with an empty value
  int32_t renderer = 0;            // 0 win32, 1 html5
  bool own_runtime_only = true;    // always true from this entry
  int32_t standard_mode = 0;       // always 0 from this entry
  bool force_md_authority = false;
  bool force_src_authority = false;
  AcceptanceTestOptions acceptance;
};

// Exit code of a command line that the entry refuses.
inline constexpr int kRefusedCommandLineExitCode = 2;

struct ParsedCommandLine {
  bool accepted = false;
  LaunchOptions options;
};

// Parses the argument list (element 0 is the program path and is skipped). An empty program
// folder is replaced by executable_folder.
ParsedCommandLine parse_launch_arguments(const std::vector<std::u16string>& arguments,
                                         std::u16string_view executable_folder);

// The folder of a module path: cut at the last '\' or '/', dropping separators before it.
std::u16string folder_of_module_path(std::u16string_view module_path);

}  // namespace pelmora77
