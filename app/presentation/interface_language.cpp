#include "app/presentation/interface_language.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "app/launcher/state/user_registry.h"
#include "platform/environment.h"
#include "platform/os_file.h"

namespace pelmora77::presentation {
namespace {

struct TextPair {
  std::u16string_view russian;
  std::u16string_view english;
};

// Both columns are keys; the first row that matches wins.
constexpr TextPair kTexts[] = {
    {u"Дата не входит в поддерживаемый период.", u"The date is outside the supported period."},
    {u"Настройки", u"Settings"},
    {u"Настройка", u"Settings"},
    {u"Pelmora: настройки", u"Pelmora: Settings"},
    {u"Параметры системы…", u"System parameters…"},
    {u"Настройка AI…", u"AI settings…"},
    {u"Настройка AI", u"AI settings"},
    {u"Пока не работают", u"Unavailable commands"},
    {u"Проверять соответствие Src и MD при открытии базы",
     u"Check Src and MD consistency when opening a database"},
    {u"Включить контроль бизнес-кода", u"Enable business-code validation"},
    {u"Интерфейс: классический", u"Interface: classic"},
    {u"Интерфейс: современный", u"Interface: modern"},
    {u"Интерфейс: интегрированный", u"Interface: integrated"},
    {u"Показывать подписи кнопок панелей", u"Show toolbar button labels"},
    {u"Язык", u"Language"},
    {u"Русский", u"Russian"},
    {u"Английский", u"English"},
    {u"Язык интерфейса изменён. Новые окна и сообщения уже используют выбранный язык.",
     u"The interface language has changed. New windows and messages now use the selected "
     u"language."},
    {u"Не удалось сохранить язык интерфейса.", u"Failed to save the interface language."},
    {u"Не удалось записать документ или элемент", u"Failed to save the document or catalog item"},
    {u"Не удалось отменить проведение", u"Failed to unpost the document"},
    {u"Элемент справочника не записан: такой код уже существует.",
     u"The catalog item was not saved: this code already exists."},
    {u"Элемент справочника не записан: код не заполнен.",
     u"The catalog item was not saved: the code is empty."},
    {u"Операция не выполнена", u"The operation failed"},
    {u"ОК", u"OK"},
    {u"Отмена", u"Cancel"},
    {u"Да", u"Yes"},
    {u"Нет", u"No"},
    {u"Повторить", u"Retry"},
    {u"Прервать", u"Abort"},
    {u"Пропустить", u"Ignore"},
    {u"Подключение модели", u"Model connection"},
    {u"Тип подключения:", u"Connection type:"},
    {u"Адрес сервера:", u"Server address:"},
    {u"API key:", u"API key:"},
    {u"Модель:", u"Model:"},
    {u"Обновить модели", u"Refresh models"},
    {u"Изображения:", u"Images:"},
    {u"Не передавать изображения", u"Do not send images"},
    {u"Совместимый OpenAI HTTP", u"OpenAI-compatible HTTP"},
    {u"Ollama adapter (необязательный)", u"Ollama adapter (optional)"},
    {u"OpenAI: content image_url (PNG data URL)", u"OpenAI: content image_url (PNG data URL)"},
    {u"Ollama: message.images (PNG base64)", u"Ollama: message.images (PNG base64)"},
    {u"Программы MCP (*.exe)", u"MCP programs (*.exe)"},
    {u"MCP-сервер инструментов", u"MCP tool server"},
    {u"Режим:", u"Mode:"},
    {u"Встроенный Runtime текущей базы", u"Built-in Runtime for the current database"},
    {u"Внешний Streamable HTTP MCP", u"External Streamable HTTP MCP"},
    {u"Локальная программа MCP (stdio)", u"Local MCP program (stdio)"},
    {u"Адрес MCP:", u"MCP address:"},
    {u"Токен MCP:", u"MCP token:"},
    {u"Программа:", u"Program:"},
    {u"Параметры запуска:", u"Command-line arguments:"},
    {u"Рабочая папка:", u"Working directory:"},
    {u"Проверить MCP и список инструментов", u"Test MCP and list tools"},
    {u"Сохранить", u"Save"},
    {u"Закрыть", u"Close"},
};

int cached_language = -1;

char16_t ascii_lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

std::filesystem::path to_path(const std::u16string& text) { return std::filesystem::path(text); }

// The value of a "key=value" detail that starts the text or follows a ';'.
std::u16string detail_in(std::u16string_view text, std::u16string_view key) {
  const std::u16string needle = std::u16string(key) + u"=";
  size_t from = 0;
  while (true) {
    const size_t at = text.find(needle, from);
    if (at == std::u16string_view::npos) return std::u16string();
    if (at == 0 || text[at - 1] == u';') {
      const size_t begin = at + needle.size();
      const size_t end = text.find(u';', begin);
      return std::u16string(
          text.substr(begin, end == std::u16string_view::npos ? end : end - begin));
    }
    from = at + 1;
  }
}

std::u16string detail(std::u16string_view code, std::u16string_view message,
                      std::u16string_view key) {
  std::u16string value = detail_in(code, key);
  return value.empty() ? detail_in(message, key) : value;
}

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A "dbf-id:" identity of nine printable characters is shown decoded and trimmed; anything
// else stays raw.
std::u16string readable_identity(const std::u16string& identity) {
  constexpr std::u16string_view prefix = u"dbf-id:";
  if (identity.size() != 25 || identity.compare(0, prefix.size(), prefix) != 0) return identity;
  std::u16string decoded;
  for (size_t i = prefix.size(); i < identity.size(); i += 2) {
    const int high = hex_digit(identity[i]);
    const int low = hex_digit(identity[i + 1]);
    if (high < 0 || low < 0) return identity;
    const int value = high * 16 + low;
    if (value < 32 || value > 126) return identity;
    decoded.push_back(static_cast<char16_t>(value));
  }
  const size_t first = decoded.find_first_not_of(u' ');
  if (first == std::u16string::npos) return identity;
  const size_t last = decoded.find_last_not_of(u' ');
  return decoded.substr(first, last - first + 1);
}

bool save_to_file(const std::u16string& file, int language, uint32_t* error) {
  const std::filesystem::path path = to_path(file);
  std::error_code failure;
  std::filesystem::create_directories(path.parent_path(), failure);
  if (failure) {
    if (error) *error = static_cast<uint32_t>(failure.value());
    return false;
  }
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << (language == kUiLanguageEnglish ? "en\n" : "ru\n");
    out.flush();
    if (!out) {
      if (error) *error = 29;  // write fault
      return false;
    }
  }
  // Replace with write-through, like every other per-user file; the move's own error is kept
  // before the temporary file is removed.
  if (!platform::move_file(file + u".tmp", file, platform::MoveOptions{true, true})) {
    const uint32_t move_error = platform::last_error();
    std::filesystem::remove(temporary, failure);
    if (error) *error = move_error;
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::u16string> ui_language_file_path() {
  const std::optional<std::u16string> folder =
      platform::get_environment_variable(u"PELMORA77_UI_STATE_DIR");
  if (!folder || folder->empty() || folder->size() >= 32768) return std::nullopt;
  std::u16string path = *folder;
  if (path.back() != u'\\' && path.back() != u'/') path.push_back(u'/');
  return path + u"ui-language.txt";
}

int read_ui_language_setting(IUserRegistry& registry) {
  if (const std::optional<std::u16string> file = ui_language_file_path()) {
    std::ifstream in(to_path(*file), std::ios::binary);
    std::string token;
    if (in && (in >> token) && token == "en") return kUiLanguageEnglish;
    return kUiLanguageRussian;
  }
  const std::optional<std::u16string> value = registry.read_text(kSettingsKey, u"UiLanguage", 16);
  if (value && value->size() == 2 && ascii_lower((*value)[0]) == u'e' &&
      ascii_lower((*value)[1]) == u'n') {
    return kUiLanguageEnglish;
  }
  return kUiLanguageRussian;
}

int read_ui_language_setting() { return read_ui_language_setting(user_registry()); }

int current_ui_language() {
  if (cached_language < 0) cached_language = read_ui_language_setting();
  return cached_language;
}

void reset_interface_language() { cached_language = -1; }

bool save_ui_language(int language, IUserRegistry& registry, uint32_t* error) {
  const int saved = language == kUiLanguageEnglish ? kUiLanguageEnglish : kUiLanguageRussian;
  if (const std::optional<std::u16string> file = ui_language_file_path()) {
    if (!save_to_file(*file, saved, error)) return false;
    cached_language = saved;
    return true;
  }
  const uint32_t status =
      registry.write_text(kSettingsKey, u"UiLanguage", saved == kUiLanguageEnglish ? u"en" : u"ru");
  if (status != 0) {
    if (error) *error = status;
    return false;
  }
  cached_language = saved;
  return true;
}

bool save_ui_language(int language, uint32_t* error) {
  return save_ui_language(language, user_registry(), error);
}

std::u16string localized_ui_text(std::u16string_view text, int language) {
  if (text.empty()) return std::u16string();
  for (const TextPair& pair : kTexts) {
    if (text == pair.russian || text == pair.english) {
      return std::u16string(language == kUiLanguageEnglish ? pair.english : pair.russian);
    }
  }
  return std::u16string(text);
}

std::u16string localized_ui_text(std::u16string_view text) {
  if (text.empty()) return std::u16string();
  return localized_ui_text(text, current_ui_language());
}

std::u16string write_failure_text(std::u16string_view code, std::u16string_view message,
                                  int language) {
  const bool english = language == kUiLanguageEnglish;
  constexpr std::u16string_view not_found = u"catalog-item-not-found";
  if (code.find(not_found) != std::u16string_view::npos ||
      message.find(not_found) != std::u16string_view::npos) {
    std::u16string name = detail(code, message, u"catalog");
    if (name.empty()) name = detail(code, message, u"metadata");
    const std::u16string identity = readable_identity(detail(code, message, u"storage"));
    std::u16string text = english ? u"The item in catalog" : u"Элемент справочника";
    if (!name.empty()) text += u" «" + name + u"»";
    text += english ? u" was not found." : u" не найден.";
    if (!identity.empty())
      text += (english ? u" Internal ID: «" : u" Внутренний ID: «") + identity + u"».";
    return text;
  }
  if (code.find(u'\u001D') != std::u16string_view::npos) return std::u16string();
  if (code == u"catalog-code-duplicate") {
    return localized_ui_text(u"Элемент справочника не записан: такой код уже существует.",
                             language);
  }
  if (code == u"catalog-code-empty") {
    return localized_ui_text(u"Элемент справочника не записан: код не заполнен.", language);
  }
  std::u16string text = localized_ui_text(u"Операция не выполнена", language);
  if (!code.empty()) text += u" (" + std::u16string(code) + u")";
  return text + u".";
}

std::u16string write_failure_text(std::u16string_view code, std::u16string_view message) {
  return write_failure_text(code, message, current_ui_language());
}

}  // namespace pelmora77::presentation
