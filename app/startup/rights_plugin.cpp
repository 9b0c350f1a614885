// Binding the rights plug-in beside the executable.
#include "app/startup/rights_plugin.h"

#include "platform/path_status.h"
#include "platform/process_info.h"
#include "platform/shared_library.h"

namespace pelmora77::dovoruzudi_data_access {

namespace {

#ifdef _WIN32
constexpr char16_t kSeparator[] = u"\\";
#else
constexpr char16_t kSeparator[] = u"/";
#endif

std::u16string folder_of(const std::u16string& path) {
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

}  // namespace

CustomLibrary::CustomLibrary() {
  const std::u16string executable = platform::current_executable_path();
  if (executable.empty()) return;
  bind(folder_of(executable));
}

CustomLibrary::CustomLibrary(const std::u16string& folder) { bind(folder); }

CustomLibrary::~CustomLibrary() { platform::free_shared_library(module); }

void CustomLibrary::bind(const std::u16string& folder) {
  if (folder.empty()) return;
  const std::u16string path = folder + kSeparator + kRightsPluginFile;
  const platform::PathStatus status = platform::path_status(path);
  if (status.kind == platform::PathKind::missing) {
    absent = true;
    return;
  }
  module = platform::load_shared_library(path);
  if (module == nullptr) return;
  const auto abi = reinterpret_cast<RightsAbiFunction>(
      platform::find_export_by_name(module, "VantorGlobalRightsAbi"));
  if (abi == nullptr || abi() != 1) return;
  profile = reinterpret_cast<RightsProfileFunction>(
      platform::find_export_by_name(module, "VantorGlobalRightsProfile"));
  evaluate = reinterpret_cast<RightsEvaluateFunction>(
      platform::find_export_by_name(module, "VantorGlobalRightsEvaluate"));
}

}  // namespace pelmora77::dovoruzudi_data_access

namespace pelmora77 {

std::u16string file_name_of_path(std::u16string_view path) {
  const size_t cut = path.find_last_of(u"\\/");
  return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace pelmora77
