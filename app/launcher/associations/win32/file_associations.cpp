// The file association registration and its check, over the per-user registry.
#include "app/launcher/associations/win32/file_associations.h"

#include <shellapi.h>
#include <shlobj.h>

#include <optional>

#include "app/launcher/associations/win32/registry_values.h"
#include "app/launcher/state/launcher_internal.h"
#include "app/presentation/win32/modal_scope.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kRegistrationCaption[] = L"Регистрация ERT и MXL";
constexpr wchar_t kCapabilitiesKey[] = L"Software\\Pelmora77\\Capabilities";

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::u16string u16(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

// Closes the key when it goes, so that every key opened on the way is closed.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Creates or opens the key and writes string values into it: {name or null, text}; an empty
// text is written as the empty string.
struct StringValue {
  const wchar_t* name;
  std::wstring text;
};

bool write_strings(HKEY root, const std::wstring& path, const std::vector<StringValue>& values,
                   std::wstring& error_text) {
  OpenKey key;
  if (!create_or_open_registry_key(root, path, key.out(), error_text)) return false;
  for (const StringValue& value : values) {
    const bool written =
        value.text.empty()
            ? set_empty_string_registry_value(key.get(), value.name, error_text)
            : set_registry_string_value(key.get(), value.name, REG_SZ, value.text, error_text);
    if (!written) return false;
  }
  return true;
}

std::optional<std::wstring> read_text(HKEY root, const std::wstring& path, const wchar_t* name) {
  DWORD size = 0;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size == 0 || size > 65536) {
    return std::nullopt;
  }
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  DWORD read = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text.data(), &read) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// The user's own classes first, then the merged view of the machine's.
std::optional<std::wstring> read_class_text(const std::wstring& path, const wchar_t* name) {
  if (auto text = read_text(HKEY_CURRENT_USER, L"Software\\Classes\\" + path, name)) return text;
  return read_text(HKEY_CLASSES_ROOT, path, name);
}

// The ProgID that opens the extension now: the user's choice in the shell, else the class's.
std::wstring current_progid(const std::wstring& extension) {
  const std::wstring choice =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + extension +
      L"\\UserChoice";
  if (auto progid = read_text(HKEY_CURRENT_USER, choice, L"ProgId"); progid && !progid->empty())
    return *progid;
  return read_class_text(extension, nullptr).value_or(std::wstring());
}

}  // namespace

bool register_progid(HKEY root, const std::wstring& progid, const std::wstring& friendly_name,
                     const std::wstring& icon, const std::wstring& command,
                     std::wstring& error_text) {
  const std::wstring key = L"Software\\Classes\\" + progid;
  return write_strings(root, key, {{nullptr, friendly_name}}, error_text) &&
         write_strings(root, key + L"\\DefaultIcon", {{nullptr, icon}}, error_text) &&
         write_strings(root, key + L"\\shell\\open\\command", {{nullptr, command}}, error_text);
}

bool add_open_with_progid(HKEY root, const std::wstring& extension, const std::wstring& progid,
                          std::wstring& error_text) {
  OpenKey key;
  if (!create_or_open_registry_key(root, L"Software\\Classes\\" + extension + L"\\OpenWithProgids",
                                   key.out(), error_text)) {
    return false;
  }
  return set_registry_empty_value(key.get(), progid.c_str(), REG_NONE, error_text);
}

AssociationRegistration register_file_associations(const std::wstring& executable_path) {
  AssociationRegistration result;
  const AssociationCommands commands = association_commands(u16(executable_path));
  if (!commands.ok) {
    result.error = wide(commands.error);
    return result;
  }
  const HKEY root = HKEY_CURRENT_USER;
  const std::wstring report = wide(kExternalReportProgId);
  const std::wstring table = wide(kTableDocumentProgId);
  const std::wstring application = L"Software\\Classes\\Applications\\" + wide(commands.file_name);
  std::wstring& error = result.error;
  result.ok = register_progid(root, report, L"Pelmora External Report", wide(commands.icon),
                              wide(commands.external_report_command), error) &&
              register_progid(root, table, L"Pelmora Table Document", wide(commands.icon),
                              wide(commands.table_document_command), error) &&
              add_open_with_progid(root, L".ert", report, error) &&
              add_open_with_progid(root, L".mxl", table, error) &&
              write_strings(root, application + L"\\SupportedTypes",
                            {{L".ert", L""}, {L".mxl", L""}}, error) &&
              write_strings(root, application, {{L"FriendlyAppName", L"Pelmora"}}, error) &&
              write_strings(root, application + L"\\shell\\open\\command",
                            {{nullptr, wide(commands.open_command)}}, error) &&
              write_strings(root, kCapabilitiesKey,
                            {{L"ApplicationName", L"Pelmora"},
                             {L"ApplicationDescription", L"Внешние отчёты и обработки 1Zu7"}},
                            error) &&
              write_strings(root, std::wstring(kCapabilitiesKey) + L"\\FileAssociations",
                            {{L".ert", report}, {L".mxl", table}}, error) &&
              write_strings(root, L"Software\\RegisteredApplications",
                            {{L"Pelmora77", kCapabilitiesKey}}, error);
  if (!result.ok) return result;
  error.clear();
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
  return result;
}

AssociationCheckSetting read_association_check_setting() {
  AssociationCheckSetting setting;
  HKEY key = nullptr;
  const LONG opened =
      RegOpenKeyExW(HKEY_CURRENT_USER, wide(kAssociationPreferencesKey).c_str(), 0, KEY_READ, &key);
  if (opened == ERROR_FILE_NOT_FOUND) {
    setting.ok = true;
    return setting;
  }
  if (opened != ERROR_SUCCESS) {
    setting.error = registry_error_text(L"RegOpenKeyExW", opened);
    return setting;
  }
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  LONG status = RegQueryValueExW(key, wide(kAssociationCheckValue).c_str(), nullptr, &type,
                                 reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (status == ERROR_FILE_NOT_FOUND) {
    setting.ok = true;
    return setting;
  }
  if (status == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof(value))) {
    status = ERROR_INVALID_DATA;
  }
  if (status != ERROR_SUCCESS) {
    setting.error = registry_error_text(L"RegQueryValueExW", status);
    return setting;
  }
  setting.ok = true;
  setting.check = value != 0;
  return setting;
}

bool association_check_enabled() {
  const AssociationCheckSetting setting = read_association_check_setting();
  return !setting.ok || setting.check;
}

bool store_association_check_setting(bool check, std::wstring& error_text) {
  OpenKey key;
  if (!create_or_open_registry_key(HKEY_CURRENT_USER, wide(kAssociationPreferencesKey), key.out(),
                                   error_text)) {
    return false;
  }
  const DWORD value = check ? 1 : 0;
  const LONG status = RegSetValueExW(key.get(), wide(kAssociationCheckValue).c_str(), 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&value), sizeof(value));
  if (status == ERROR_SUCCESS) return true;
  error_text = registry_error_text(L"RegSetValueExW", status);
  return false;
}

std::vector<ExtensionAssociation> inspect_file_associations(const std::wstring& executable_path) {
  const AssociationCommands commands = association_commands(u16(executable_path));
  struct Ours {
    const wchar_t* extension;
    std::u16string_view progid;
    const std::u16string& command;
  };
  const Ours ours[] = {{L".ert", kExternalReportProgId, commands.external_report_command},
                       {L".mxl", kTableDocumentProgId, commands.table_document_command}};
  std::vector<ExtensionAssociation> found;
  for (const Ours& our : ours) {
    ExtensionAssociation association;
    association.extension = u16(our.extension);
    const std::wstring progid = current_progid(our.extension);
    association.has_handler = !progid.empty();
    if (association.has_handler) {
      // Ours only when it also starts this executable: a moved program registers again.
      const auto command = read_class_text(progid + L"\\shell\\open\\command", nullptr);
      association.handled_by_program = commands.ok &&
                                       equal_ignoring_case(u16(progid), our.progid) &&
                                       command.has_value() && u16(*command) == our.command;
      const auto name = read_class_text(progid, nullptr);
      association.handler_text = u16(name && !name->empty() ? *name : progid);
    }
    found.push_back(std::move(association));
  }
  return found;
}

std::wstring current_executable_path() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::wstring();
  path.resize(length);
  return path;
}

void register_associations_and_open_settings(HWND owner) {
  const AssociationRegistration registration =
      register_file_associations(current_executable_path());
  if (!registration.ok) {
    presentation::show_message_box(owner, registration.error, kRegistrationCaption,
                                   MB_OK | MB_ICONERROR);
    return;
  }
  ShellExecuteW(owner, L"open", L"ms-settings:defaultapps?registeredAppUser=Pelmora77", nullptr,
                nullptr, SW_SHOWNORMAL);
}

void check_file_associations_prompt(HWND owner) {
  if (!association_check_enabled()) return;
  const std::wstring executable = current_executable_path();
  if (executable.empty()) return;
  const std::u16string text = association_prompt_text(inspect_file_associations(executable));
  if (text.empty()) return;
  if (presentation::show_message_box(owner, wide(text), kRegistrationCaption,
                                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
    return;
  }
  register_associations_and_open_settings(owner);
}

}  // namespace pelmora77
