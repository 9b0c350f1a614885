// The records that the session start-up keeps in the application state for the logged-in user:
// the loaded rights profiles, the user's interface layout, the table of interface commands that
// the menus hand out, the navigator entries and the main-menu entries, and the panel pictures.
// Plain values only: window handles are opaque pointers that window code converts.
//
// Promises: every record starts empty; an InterfaceCommandBinding starts with navigator index -1,
// every other number 0 and enabled false.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "metadata/interfaces/interface_layout.h"
#include "metadata/model/application_model.h"

namespace pelmora77 {

// One rights profile of the source tree, parsed and bound to the model of the session.
struct LoadedRightsProfile {
  std::u16string name;
  std::u16string text;
  application::RightsDefinition definition;
};

// The user's interface as the session loaded it.
struct UserInterfaceLayout {
  bool valid = false;
  std::u16string error;
  std::u16string name;  // the resolved interface name
  std::u16string path;  // the interface's folder (Src) or its streams base path (1Zu7.MD)
  interface_layout::InterfaceLayout layout;
  // The state's pending source-adoption requests when the configuration file's layout was read.
  uint32_t request_count = 0;
};

// Where the session's layout came from, as the summary shows it.
inline constexpr char16_t kSrcUserLayout[] = u"src-user-layout";
inline constexpr char16_t kMdProjectedUserLayout[] = u"md-projected-user-layout";
inline constexpr char16_t kMdUserdefLayout[] = u"md-userdef-layout";

// Kinds of a bound interface command.
enum InterfaceCommandKind : int32_t {
  kCommandMetadataOrShell = 0,
  kCommandTask = 1,
  kCommandExternalFile = 2,
  kCommandChartOfAccounts = 3,
};

// One command text of the configuration's menus with the menu id it was given.
struct InterfaceCommandBinding {
  int32_t id = 0;
  std::u16string command_text;
  std::u16string caption;
  int32_t navigator_index = -1;
  int32_t shell_command = 0;
  int32_t kind = kCommandMetadataOrShell;
  std::u16string target;
  bool enabled = false;
  std::u16string refusal_reason;
};

// An entry of the metadata navigator: what a menu command may open.
struct NavigatorEntry {
  std::u16string caption;
  std::u16string kind;    // canonical kind word: "catalog", "document", "journal", ...
  std::u16string name;    // the object's identifier in the model
  std::u16string action;  // "Открыть" or "Ввести"
};

// A main-menu entry registered from the interface's commands at session start.
struct InterfaceObjectRef {
  std::u16string identity;
  std::u16string caption;
  std::u16string kind;
  std::u16string name;
  std::u16string object_text;
  std::u16string action;
  bool flag = false;
  std::u16string source_label;
  int32_t number = 0;
};

// The picture strip of the interface and the 16 x 16 menu pictures cut from it.
struct PanelPictures {
  void* strip = nullptr;  // a DIB section
  std::map<std::u16string, uint32_t> cells;
  std::vector<void*> bitmaps;
};

// Menu ids of the configuration's commands.
inline constexpr int32_t kFirstInterfaceCommandId = 30000;
inline constexpr size_t kMaxInterfaceCommands = 15000;

}  // namespace pelmora77
