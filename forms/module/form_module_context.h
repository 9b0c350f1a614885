// The record that tells a form's module context about its environment (texts of the application
// state, the host hooks for HTTP waits, opening application objects and the system caption), and
// the probe of the form-extension plug-in library that list forms use for column styles.
//
// Promises: the record is reset before it is filled; every failure of the probe is silent (the
// library is freed and a later form probes again); once the probe passed, the library stays
// loaded for the life of the process and every probe answers true at once. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora77::forms {

class ShellWindowPort;

struct FormModuleContextInfo {
  std::string base_path;
  std::string saved_values_path;
  std::string session_data;
  std::string configuration_name;
  std::string profile_texts[3];
  std::string computer_name;
  std::string program_folder;
  std::string temp_folder;
  std::u16string base_path_wide_copy;
  bool state_flag = false;
  // Waits for an HTTP request while the form stays responsive; empty until the shell offers it.
  std::function<std::string(int64_t timeout_ms)> http_wait;
  // Opens an application object's window by kind word and name; empty until the shell offers it.
  std::function<bool(std::u16string_view kind, std::u16string_view name)> open_object_form;
  std::function<bool(std::string& out, std::string_view caption)> set_system_caption;
  void* window = nullptr;
};

// What the application state gives the record; absent when there is no application state.
struct FormModuleEnvironment {
  bool alternative_runtime_mode = false;
  std::u16string base_path;
  std::string saved_values_path;
  std::string session_data;
  std::string configuration_source_name;  // empty when none is set
  std::string alternative_configuration_text;
  std::string profile_texts[3];  // only with a configuration source name
  std::string computer_name;
  std::string program_folder;
  std::string alternative_runtime_folder;
  std::string temp_folder;
  bool state_flag = false;
  std::u16string* system_caption = nullptr;
  ShellWindowPort* shell = nullptr;
};

// The system services the probe uses; the tests give their own.
class FormExtensionLibraryPort {
 public:
  virtual ~FormExtensionLibraryPort() = default;
  // One text of the file's Russian string table; none when the version block cannot be read.
  virtual std::optional<std::u16string> version_text(const std::u16string& path,
                                                     std::u16string_view key) = 0;
  virtual void* load(const std::u16string& path) = 0;
  virtual void* find_ordinal(void* library, uint32_t ordinal) = 0;
  virtual void free(void* library) = 0;
};

inline constexpr uint32_t kFormExtensionAbiTag = 0x53465801;

// The texts the plug-in carries in its version block.
struct FormExtensionVersionText {
  std::u16string_view key;
  std::u16string_view value;
};
inline constexpr FormExtensionVersionText kFormExtensionVersionTexts[] = {
    {u"CompanyName", u"Pelmora77"},
    {u"ProductName", u"Pelmora77 Dovoruzudi"},
    {u"FileDescription", u"Расширение форм Pelmora77"},
    {u"InternalName", u"PelmoraFE"},
    {u"OriginalFilename", u"PelmoraFE.dll"},
};

// True when the library in `folder` is bound (now or earlier).
bool probe_form_extension_library(FormExtensionLibraryPort& port, const std::u16string& folder);
// The bound attribute parser, null until a probe passed.
void* form_extension_attribute_parser();
// Forgets the binding (the library stays loaded); for tests.
void reset_form_extension_binding_for_tests();

// The port over the operating system's loader; it reads no version block yet, so its probe
// answers false until the platform offers version texts.
FormExtensionLibraryPort& system_form_extension_port();

void init_form_module_context(FormModuleContextInfo& record, void* window,
                              const FormModuleEnvironment* environment,
                              FormExtensionLibraryPort& port);

}  // namespace pelmora77::forms
