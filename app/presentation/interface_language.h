// The language of the program's own interface texts: Russian by default, English on request.
// The choice is a per-user setting (the registry value "UiLanguage", or the file
// "ui-language.txt" in the folder named by PELMORA77_UI_STATE_DIR), read once per process.
// Translation is a fixed table looked up by exact text; anything else is returned unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora77 {
class IUserRegistry;
}

namespace pelmora77::presentation {

inline constexpr int kUiLanguageRussian = 0;
inline constexpr int kUiLanguageEnglish = 1;

// The file of file mode; empty in registry mode.
std::optional<std::u16string> ui_language_file_path();

// Reads the stored setting without the cache: 1 English, 0 Russian.
int read_ui_language_setting(IUserRegistry& registry);
int read_ui_language_setting();

// The cached language, read on first use.
int current_ui_language();

// Forgets the cached language, so that the next use reads the setting again.
void reset_interface_language();

// Stores the language and updates the cache; false with the system error in *error on failure.
bool save_ui_language(int language, IUserRegistry& registry, uint32_t* error);
bool save_ui_language(int language, uint32_t* error);

// The interface text in the given or the current language.
std::u16string localized_ui_text(std::u16string_view text, int language);
std::u16string localized_ui_text(std::u16string_view text);

// The user text of a failed object write, from its code and technical message.
std::u16string write_failure_text(std::u16string_view code, std::u16string_view message,
                                  int language);
std::u16string write_failure_text(std::u16string_view code, std::u16string_view message);

}  // namespace pelmora77::presentation
