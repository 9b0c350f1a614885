// The per-user file association registration under the Wine prefix's HKEY_CURRENT_USER: the
// entries it writes, read back and compared with the expected table; the check before and after
// the user chose the program; the preference that switches the check. Each test starts and ends
// with none of the program's entries in the registry and the preference as it was.
#include "app/launcher/associations/win32/file_associations.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/launcher/window/win32/launcher_window.h"
#include "tests/app/win32/ui_driver.h"

namespace pelmora77 {
namespace {

constexpr wchar_t kPreferencesPath[] = L"Software\\Pelmora77\\Preferences";
constexpr wchar_t kTestExecutable[] = L"C:\\Pelmora Test\\pelmora_dovoruzudi.exe";

struct RegistryData {
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

std::optional<RegistryData> read_value(const std::wstring& key, const wchar_t* name) {
  DWORD type = 0, size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  RegistryData data{type, std::vector<BYTE>(size)};
  if (size != 0 && RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND,
                                &type, data.bytes.data(), &size) != ERROR_SUCCESS)
    return std::nullopt;
  data.bytes.resize(size);
  return data;
}

std::vector<BYTE> string_bytes(const std::wstring& text) {
  const auto* begin = reinterpret_cast<const BYTE*>(text.c_str());
  return std::vector<BYTE>(begin, begin + (text.size() + 1) * sizeof(wchar_t));
}

bool key_exists(const std::wstring& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
    return false;
  RegCloseKey(opened);
  return true;
}

void set_class_default(const wchar_t* extension, const wchar_t* progid) {
  const std::wstring key = std::wstring(L"Software\\Classes\\") + extension;
  RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, REG_SZ, progid,
                  static_cast<DWORD>((lstrlenW(progid) + 1) * sizeof(wchar_t)));
}

// Removes every entry a registration may have written, for both executables the tests use.
void remove_association_entries() {
  for (const wchar_t* key :
       {L"Software\\Classes\\Pelmora77.ExternalReport",
        L"Software\\Classes\\Pelmora77.TableDocument", L"Software\\Pelmora77\\Capabilities"}) {
    RegDeleteTreeW(HKEY_CURRENT_USER, key);
  }
  std::vector<std::wstring> applications = {L"pelmora_dovoruzudi.exe"};
  const std::wstring running = current_executable_path();
  applications.push_back(running.substr(running.find_last_of(L'\\') + 1));
  for (const std::wstring& name : applications) {
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\Applications\\" + name).c_str());
  }
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Classes\\.ert\\OpenWithProgids",
                     L"Pelmora77.ExternalReport");
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Classes\\.mxl\\OpenWithProgids",
                     L"Pelmora77.TableDocument");
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Classes\\.ert", nullptr);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Classes\\.mxl", nullptr);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\RegisteredApplications", L"Pelmora77");
}

// Runs the check and answers its question with "No" (the close box); returns the question.
std::wstring prompt_text_answering_no() {
  std::wstring text;
  test::UiDriver driver(
      [&] {
        HWND box = test::thread_window(test::kMessageBoxClass);
        if (box == nullptr) return false;
        text = test::window_text(GetDlgItem(box, 27393));
        PostMessageW(box, WM_CLOSE, 0, 0);
        return true;
      },
      10000);
  check_file_associations_prompt(nullptr);
  return text;
}

class FileAssociationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_preference_ = read_value(kPreferencesPath, L"CheckFileAssociations");
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPreferencesPath, L"CheckFileAssociations");
    remove_association_entries();
  }
  void TearDown() override {
    remove_association_entries();
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kPreferencesPath, L"CheckFileAssociations");
    if (saved_preference_) {
      RegSetKeyValueW(HKEY_CURRENT_USER, kPreferencesPath, L"CheckFileAssociations",
                      saved_preference_->type, saved_preference_->bytes.data(),
                      static_cast<DWORD>(saved_preference_->bytes.size()));
    }
  }
  std::optional<RegistryData> saved_preference_;
};

TEST_F(FileAssociationsTest, TheRegistrationWritesTheExpectedEntries) {
  const AssociationRegistration registration = register_file_associations(kTestExecutable);
  ASSERT_TRUE(registration.ok) << std::string(registration.error.begin(), registration.error.end());
  const std::wstring exe = L"\"C:\\Pelmora Test\\pelmora_dovoruzudi.exe\"";
  const std::wstring report = L"Software\\Classes\\Pelmora77.ExternalReport";
  const std::wstring table = L"Software\\Classes\\Pelmora77.TableDocument";
  const std::wstring application = L"Software\\Classes\\Applications\\pelmora_dovoruzudi.exe";
  struct Entry {
    std::wstring key;
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> bytes;
  };
  const Entry expected[] = {
      {report, nullptr, REG_SZ, string_bytes(L"Pelmora External Report")},
      {report + L"\\DefaultIcon", nullptr, REG_SZ, string_bytes(exe + L",0")},
      {report + L"\\shell\\open\\command", nullptr, REG_SZ, string_bytes(exe + L" --ert \"%1\"")},
      {table, nullptr, REG_SZ, string_bytes(L"Pelmora Table Document")},
      {table + L"\\DefaultIcon", nullptr, REG_SZ, string_bytes(exe + L",0")},
      {table + L"\\shell\\open\\command", nullptr, REG_SZ, string_bytes(exe + L" --mxl \"%1\"")},
      {L"Software\\Classes\\.ert\\OpenWithProgids", L"Pelmora77.ExternalReport", REG_NONE, {}},
      {L"Software\\Classes\\.mxl\\OpenWithProgids", L"Pelmora77.TableDocument", REG_NONE, {}},
      {application + L"\\SupportedTypes", L".ert", REG_SZ, {0, 0}},
      {application + L"\\SupportedTypes", L".mxl", REG_SZ, {0, 0}},
      {application, L"FriendlyAppName", REG_SZ, string_bytes(L"Pelmora")},
      {application + L"\\shell\\open\\command", nullptr, REG_SZ, string_bytes(exe + L" \"%1\"")},
      {L"Software\\Pelmora77\\Capabilities", L"ApplicationName", REG_SZ, string_bytes(L"Pelmora")},
      {L"Software\\Pelmora77\\Capabilities", L"ApplicationDescription", REG_SZ,
       string_bytes(L"Внешние отчёты и обработки 1Zu7")},
      {L"Software\\Pelmora77\\Capabilities\\FileAssociations", L".ert", REG_SZ,
       string_bytes(L"Pelmora77.ExternalReport")},
      {L"Software\\Pelmora77\\Capabilities\\FileAssociations", L".mxl", REG_SZ,
       string_bytes(L"Pelmora77.TableDocument")},
      {L"Software\\RegisteredApplications", L"Pelmora77", REG_SZ,
       string_bytes(L"Software\\Pelmora77\\Capabilities")},
  };
  for (const Entry& entry : expected) {
    const std::string where(entry.key.begin(), entry.key.end());
    const auto found = read_value(entry.key, entry.name);
    ASSERT_TRUE(found.has_value()) << where;
    EXPECT_EQ(found->type, entry.type) << where;
    EXPECT_EQ(found->bytes, entry.bytes) << where;
  }
  const AssociationRegistration again = register_file_associations(kTestExecutable);
  EXPECT_TRUE(again.ok) << "registering again overwrites";
}

TEST_F(FileAssociationsTest, RefusedPathsWriteNothing) {
  struct Case {
    const wchar_t* path;
    const wchar_t* error;
  };
  const Case cases[] = {
      {L"C:\\Pel\"mora\\pelmora_dovoruzudi.exe",
       L"register_handler requires a non-empty executable path without quotes"},
      {L"", L"register_handler requires a non-empty executable path without quotes"},
      {L"C:\\Pelmora\\", L"register_handler could not derive an executable name"},
  };
  for (const Case& c : cases) {
    const AssociationRegistration registration = register_file_associations(c.path);
    EXPECT_FALSE(registration.ok);
    EXPECT_EQ(registration.error, c.error);
    EXPECT_FALSE(key_exists(L"Software\\Classes\\Pelmora77.ExternalReport"));
  }
}

TEST_F(FileAssociationsTest, TheCheckFindsTheRegistrationEqualOnceTheProgramIsChosen) {
  const std::wstring executable = current_executable_path();
  ASSERT_FALSE(executable.empty());
  const std::wstring question = prompt_text_answering_no();
  EXPECT_NE(question.find(L".ert: приложение не назначено\n"), std::wstring::npos)
      << "a clean profile has no handler for reports";
  EXPECT_FALSE(key_exists(L"Software\\Classes\\Pelmora77.ExternalReport"))
      << "answering No writes nothing";

  ASSERT_TRUE(register_file_associations(executable).ok);
  for (const ExtensionAssociation& association : inspect_file_associations(executable)) {
    EXPECT_FALSE(association.handled_by_program) << "registered, but not chosen by the user yet";
  }
  // What the user's choice on the system's page of default applications leaves behind.
  set_class_default(L".ert", L"Pelmora77.ExternalReport");
  set_class_default(L".mxl", L"Pelmora77.TableDocument");
  const auto found = inspect_file_associations(executable);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].extension, u".ert");
  EXPECT_EQ(found[1].extension, u".mxl");
  for (const ExtensionAssociation& association : found) {
    EXPECT_TRUE(association.handled_by_program);
    EXPECT_TRUE(association.has_handler);
  }
  EXPECT_EQ(prompt_text_answering_no(), L"") << "both open with the program: nothing is asked";

  // A program that moved is not the one registered.
  const auto moved = inspect_file_associations(L"D:\\Elsewhere\\pelmora_dovoruzudi.exe");
  EXPECT_FALSE(moved[0].handled_by_program);
  EXPECT_EQ(moved[0].handler_text, u"Pelmora External Report");
}

TEST_F(FileAssociationsTest, ThePreferenceSwitchesTheCheck) {
  AssociationCheckSetting setting = read_association_check_setting();
  EXPECT_TRUE(setting.ok);
  EXPECT_TRUE(setting.check) << "a missing preference means check";

  std::wstring error;
  ASSERT_TRUE(store_association_check_setting(false, error));
  setting = read_association_check_setting();
  EXPECT_TRUE(setting.ok);
  EXPECT_FALSE(setting.check);
  EXPECT_FALSE(association_check_enabled());
  EXPECT_EQ(prompt_text_answering_no(), L"") << "switched off: nothing is asked";

  ASSERT_TRUE(store_association_check_setting(true, error));
  EXPECT_TRUE(association_check_enabled());

  const wchar_t text[] = L"1";
  RegSetKeyValueW(HKEY_CURRENT_USER, kPreferencesPath, L"CheckFileAssociations", REG_SZ, text,
                  sizeof(text));
  setting = read_association_check_setting();
  EXPECT_FALSE(setting.ok);
  EXPECT_EQ(setting.error.rfind(L"RegQueryValueExW failed (13)", 0), 0u)
      << std::string(setting.error.begin(), setting.error.end());
  EXPECT_TRUE(association_check_enabled()) << "an unreadable preference counts as check";
}

}  // namespace
}  // namespace pelmora77
