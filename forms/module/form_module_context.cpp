// The form module context record and the form-extension plug-in probe.
#include "forms/module/form_module_context.h"

#include <mutex>

#include "core/text/text.h"
#include "forms/module/runtime_windows.h"
#include "platform/shared_library.h"

namespace pelmora77::forms {

namespace {

struct FormExtensionBinding {
  std::mutex mutex;
  void* library = nullptr;
  void* parser = nullptr;
};

FormExtensionBinding& binding() {
  static FormExtensionBinding bound;
  return bound;
}

class SystemFormExtensionPort : public FormExtensionLibraryPort {
 public:
  std::optional<std::u16string> version_text(const std::u16string&, std::u16string_view) override {
    return std::nullopt;
  }
  void* load(const std::u16string& path) override { return platform::load_shared_library(path); }
  void* find_ordinal(void* library, uint32_t ordinal) override {
    return platform::find_export_by_ordinal(library, ordinal);
  }
  void free(void* library) override { platform::free_shared_library(library); }
};

std::u16string joined(const std::u16string& folder, std::u16string_view file) {
  std::u16string path = folder;
  if (!path.empty() && path.back() != u'\\' && path.back() != u'/') path.push_back(u'\\');
  path.append(file);
  return path;
}

}  // namespace

bool probe_form_extension_library(FormExtensionLibraryPort& port, const std::u16string& folder) {
  FormExtensionBinding& bound = binding();
  std::lock_guard<std::mutex> lock(bound.mutex);
  if (bound.library) return true;
  const std::u16string path = joined(folder, u"PelmoraFE.dll");
  for (const FormExtensionVersionText& expected : kFormExtensionVersionTexts) {
    const std::optional<std::u16string> text = port.version_text(path, expected.key);
    if (!text || *text != expected.value) return false;
  }
  void* library = port.load(path);
  if (!library) return false;
  void* abi_tag = port.find_ordinal(library, 2);
  void* parser = port.find_ordinal(library, 1);
  if (!abi_tag || !parser || reinterpret_cast<uint32_t (*)()>(abi_tag)() != kFormExtensionAbiTag) {
    port.free(library);
    return false;
  }
  bound.library = library;
  bound.parser = parser;
  return true;
}

void* form_extension_attribute_parser() {
  FormExtensionBinding& bound = binding();
  std::lock_guard<std::mutex> lock(bound.mutex);
  return bound.parser;
}

void reset_form_extension_binding_for_tests() {
  FormExtensionBinding& bound = binding();
  std::lock_guard<std::mutex> lock(bound.mutex);
  bound.library = nullptr;
  bound.parser = nullptr;
}

FormExtensionLibraryPort& system_form_extension_port() {
  static SystemFormExtensionPort port;
  return port;
}

void init_form_module_context(FormModuleContextInfo& record, void* window,
                              const FormModuleEnvironment* environment,
                              FormExtensionLibraryPort& port) {
  record = FormModuleContextInfo();
  if (environment && !environment->alternative_runtime_mode)
    probe_form_extension_library(port, utf8_to_utf16(environment->program_folder));
  record.window = window;
  std::u16string* caption = environment ? environment->system_caption : nullptr;
  ShellWindowPort* shell = environment ? environment->shell : nullptr;
  record.set_system_caption = [caption, shell](std::string& out, std::string_view text) {
    return forms::set_system_caption(caption, shell, text, out);
  };
  if (!environment) return;
  record.base_path = utf16_to_utf8(environment->base_path);
  record.base_path_wide_copy = environment->base_path;
  record.saved_values_path = environment->saved_values_path;
  record.session_data = environment->session_data;
  if (!environment->configuration_source_name.empty()) {
    record.configuration_name = environment->configuration_source_name;
    for (int i = 0; i < 3; ++i) record.profile_texts[i] = environment->profile_texts[i];
  } else {
    record.configuration_name = environment->alternative_configuration_text;
  }
  record.computer_name = environment->computer_name;
  record.program_folder = environment->alternative_runtime_mode
                              ? environment->alternative_runtime_folder
                              : environment->program_folder;
  record.temp_folder = environment->temp_folder;
  record.state_flag = environment->state_flag;
}

}  // namespace pelmora77::forms
