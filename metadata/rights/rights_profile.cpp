// Rights profile texts: a whole-text brace check, a structural pass over the trimmed lines and a
// block pass that reads every block body into flags. The two passes are kept apart so that a
// structural fault is reported as such even when a block before it would fail to read.
#include "metadata/rights/rights_profile.h"

#include <array>
#include <string_view>
#include <vector>

#include "metadata/model/name_keys.h"

namespace pelmora77::application {
namespace {

constexpr std::u16string_view kYes = u"Да";
constexpr std::u16string_view kNo = u"Нет";
constexpr std::u16string_view kConfigurationWord = u"Конфигурация";
constexpr std::u16string_view kDescriptionPrefix = u"Описание:";
constexpr std::u16string_view kChartPrefix = u"Бухгалтерия.ПланСчетов.";

struct KindWord {
  std::u16string_view word;
  std::u16string_view kind;
};

constexpr std::array<KindWord, 11> kKindWords = {{
    {u"Константа", u"constant"},
    {u"Справочник", u"catalog"},
    {u"Документ", u"document"},
    {u"Журнал документов", u"journal"},
    {u"Журнал", u"journal"},
    {u"Отчет", u"report"},
    {u"Отчёт", u"report"},
    {u"Обработка", u"processing"},
    {u"План счетов", u"account"},
    {u"Операция", u"accounting_operation"},
    {u"Проводка", u"accounting_posting_journal"},
}};

// Indexed by the legacy right code 0 to 46.
constexpr std::array<std::u16string_view, 47> kRightNames = {
    u"0x00",
    u"Чтение",
    u"Использование",
    u"Любые изменения",
    u"Корректировка",
    u"Ввод нового",
    u"Удаление",
    u"Изменение проведенных документов",
    u"Проведение документа",
    u"Проведение документа задним числом",
    u"Управление оперативными итогами",
    u"Административные функции",
    u"Просмотр полного журнала",
    u"Просмотр журнала \"Прочие\"",
    u"Выбор",
    u"Просмотр подчиненных документов",
    u"Монитор",
    u"Изменение документов без перепроведения",
    u"Использование в качестве OLE Automation сервера",
    u"Расчет",
    u"Изменение расчетного периода",
    u"0x15",
    u"0x16",
    u"0x17",
    u"0x18",
    u"Удаление помеченных объектов",
    u"Пометка на удаление",
    u"Использование любых Внешних Отчетов и Обработок",
    u"Снятие пометки на удаление",
    u"Использование функций в табло и формульном калькуляторе",
    u"Поиск ссылок на объекты",
    u"Использование общих Внешних Отчетов и Обработок",
    u"Ввод операции без проверки проводок",
    u"Редактирование списка корректных проводок",
    u"Использование табло счетов",
    u"Управление бухгалтерскими итогами",
    u"Просмотр списка",
    u"Редактирование операции документа",
    u"Просмотр списка корректных проводок",
    u"Выключение проводок операции",
    u"Включение проводок операции",
    u"Групповое проведение документов",
    u"Сохранение/Выгрузка данных",
    u"Монопольный режим",
    u"Автообмен в распределенной ИБ",
    u"Редактировать праздники",
    u"Использование Web компоненты",
};

std::vector<std::u16string> split_lines(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::u16string trim(const std::u16string& text) { return trim_wide_space(text); }

bool is_hex_digit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// "0x" and 1 to 8 hexadecimal digits: a right code that has no name of its own.
bool is_hex_right_code(const std::u16string& name) {
  if (name.size() < 3 || name.size() > 10 || name[0] != u'0' || name[1] != u'x') return false;
  for (size_t i = 2; i < name.size(); ++i) {
    if (!is_hex_digit(name[i])) return false;
  }
  return true;
}

bool is_known_right_name(const std::u16string& name) {
  for (std::u16string_view known : kRightNames) {
    if (name == known) return true;
  }
  return is_hex_right_code(name);
}

// A header has exactly one colon, not as its first character.
bool is_block_header(const std::u16string& line) {
  const size_t colon = line.find(u':');
  if (colon == std::u16string::npos || colon == 0) return false;
  return line.find(u':', colon + 1) == std::u16string::npos;
}

bool starts_with(const std::u16string& text, std::u16string_view prefix) {
  return std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

ObjectRights rights_from_names(const std::u16string& kind,
                               const std::map<std::u16string, bool>& names) {
  const auto has = [&names](std::u16string_view name) {
    return rights_name_seen(names, std::u16string(name));
  };
  const bool any_change = has(u"Любые изменения");
  ObjectRights rights;
  bool read = false;
  if (kind == u"accounting_operation_journal" || kind == u"accounting_posting_journal") {
    read = has(u"Просмотр списка");
  } else {
    read = has(u"Чтение");
    if (kind == u"report" || kind == u"processing") read = read || has(u"Использование");
    if (kind == u"journal") {
      read = read || has(u"Просмотр полного журнала") || has(u"Просмотр журнала \"Прочие\"");
    }
  }
  rights.read = read;
  rights.create = any_change || has(u"Ввод нового");
  rights.write = any_change || has(u"Корректировка");
  rights.mark_delete = any_change || has(u"Пометка на удаление");
  rights.unmark_delete = any_change || has(u"Снятие пометки на удаление");
  rights.delete_ = has(u"Удаление");
  rights.post = has(u"Проведение документа");
  rights.unpost = has(u"Проведение документа") && has(u"Изменение проведенных документов");
  return rights;
}

// The structural pass; an empty message when the blocks are well formed.
std::u16string check_structure(const std::vector<std::u16string>& lines) {
  bool pending_header = false;
  bool inside_block = false;
  bool description_seen = false;
  bool other_line_seen = false;
  for (const std::u16string& raw : lines) {
    const std::u16string line = trim(raw);
    if (line.empty()) continue;
    if (pending_header) {
      if (line != u"{") return u": секция прав без открывающей скобки";
      pending_header = false;
      inside_block = true;
      continue;
    }
    if (inside_block) {
      if (line == u"}") inside_block = false;
      if (line == u"{") return u": вложенные блоки прав не поддержаны";
      continue;
    }
    if (starts_with(line, kDescriptionPrefix)) {
      if (description_seen || other_line_seen) return u": повторное описание прав";
      description_seen = true;
      continue;
    }
    other_line_seen = true;
    if (!is_block_header(line)) return u": неизвестная строка вне блока прав";
    pending_header = true;
  }
  if (pending_header || inside_block) return u": незавершённая секция прав";
  return {};
}

class BlockPass {
 public:
  BlockPass(const std::vector<std::u16string>& lines, ParsedRightsProfile& profile)
      : lines_(lines), profile_(profile) {}

  // The message of the first bad block (without the source label), or empty.
  std::u16string run(SystemRights& system_rights) {
    for (size_t index = 0; index < lines_.size(); ++index) {
      const std::u16string header = trim(lines_[index]);
      const size_t colon = header.find(u':');
      if (colon == std::u16string::npos) continue;
      const std::u16string word = trim(header.substr(0, colon));
      const std::u16string kind = resolve_rights_object_kind(word);
      const bool configuration = word == kConfigurationWord;
      if (kind.empty() && !configuration) continue;
      const std::u16string name = trim(header.substr(colon + 1));
      if (index + 1 >= lines_.size() || trim(lines_[index + 1]) != u"{") {
        return u": повреждён блок прав " + header;
      }
      std::u16string body;
      size_t end = index + 2;
      while (end < lines_.size() && trim(lines_[end]) != u"}") {
        body += u'\n';
        body += lines_[end];
        ++end;
      }
      if (end >= lines_.size()) return u": незакрытый блок прав " + header;
      index = end;
      const std::u16string message = configuration
                                         ? read_configuration_block(name, body, system_rights)
                                         : read_block(kind, name, header, body);
      if (!message.empty()) return message;
    }
    return {};
  }

 private:
  std::u16string read_configuration_block(const std::u16string& name, const std::u16string& body,
                                          SystemRights& system_rights) {
    if (configuration_seen_ || !name.empty()) return u": повреждены системные права ";
    configuration_seen_ = true;
    std::u16string error;
    if (!parse_rights_entry(u"", body, nullptr, &error, &system_rights)) {
      return u": повреждены системные права " + error;
    }
    return {};
  }

  std::u16string read_block(const std::u16string& kind, const std::u16string& name,
                            const std::u16string& header, const std::u16string& body) {
    ObjectRights rights;
    std::u16string error;
    if (!parse_rights_entry(kind, body, &rights, &error, nullptr)) {
      return u": " + error + u" в блоке " + header;
    }
    if (name.empty()) {
      if (!profile_.common.emplace(kind, rights).second) {
        return u": повторный общий блок " + header;
      }
      if (kind != u"accounting_operation") return {};
      // The operation journal has no block of its own: it is read from the operations' block.
      const std::u16string journal_kind = u"accounting_operation_journal";
      if (!parse_rights_entry(journal_kind, body, &rights, &error, nullptr)) {
        return u": " + error + u" в блоке " + header;
      }
      if (!profile_.common.emplace(journal_kind, rights).second) {
        return u": повторный общий блок " + header;
      }
      return {};
    }
    std::u16string identifier;
    if (!normalize_rights_object_name(kind, name, &identifier)) {
      return u": неизвестный объект прав " + name;
    }
    if (!profile_.objects.emplace(kind + u'\n' + identifier, rights).second) {
      return u": повторный блок объекта " + name;
    }
    return {};
  }

  const std::vector<std::u16string>& lines_;
  ParsedRightsProfile& profile_;
  bool configuration_seen_ = false;
};

}  // namespace

std::u16string_view legacy_right_name(uint32_t code) {
  return code < kRightNames.size() ? kRightNames[code] : std::u16string_view();
}

ObjectRights all_object_rights() { return {1, 1, 1, 1, 1, 1, 1, 1}; }

ObjectRights read_only_object_rights() {
  ObjectRights rights;
  rights.read = 1;
  return rights;
}

void copy_object_rights(const ObjectRights& rights, uint8_t (&flags)[8]) {
  flags[0] = rights.read;
  flags[1] = rights.create;
  flags[2] = rights.write;
  flags[3] = rights.mark_delete;
  flags[4] = rights.unmark_delete;
  flags[5] = rights.delete_;
  flags[6] = rights.post;
  flags[7] = rights.unpost;
}

ObjectRights object_rights_from_flags(const uint8_t (&flags)[8]) {
  return {flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6], flags[7]};
}

std::u16string resolve_rights_object_kind(const std::u16string& word) {
  const std::u16string trimmed = trim(word);
  if (trimmed.empty()) return {};
  for (const KindWord& entry : kKindWords) {
    if (trimmed == entry.word) return std::u16string(entry.kind);
  }
  return {};
}

bool normalize_rights_object_name(const std::u16string& kind, const std::u16string& name,
                                  std::u16string* identifier) {
  if (identifier == nullptr) return false;
  if (is_decimal_digits(name)) {
    *identifier = name;
    return true;
  }
  if (kind == u"account" && starts_with(name, kChartPrefix)) {
    const std::u16string rest = name.substr(kChartPrefix.size());
    if (rest.empty() || rest.find(u'.') != std::u16string::npos) return false;
    *identifier = rest;
    return true;
  }
  const size_t dot = name.find(u'.');
  if (dot == std::u16string::npos || dot == 0 || dot + 1 == name.size()) return false;
  if (name.find(u'.', dot + 1) != std::u16string::npos) return false;
  const std::u16string word = name.substr(0, dot);
  bool own_kind = false;
  for (const KindWord& entry : kKindWords) {
    if (word == entry.word && kind == entry.kind) own_kind = true;
  }
  if (!own_kind) return false;
  *identifier = name.substr(dot + 1);
  return true;
}

bool rights_name_seen(const std::map<std::u16string, bool>& names, const std::u16string& name) {
  const auto found = names.find(name);
  return found != names.end() && found->second;
}

bool parse_rights_entry(const std::u16string& kind, const std::u16string& body,
                        ObjectRights* rights, std::u16string* error, SystemRights* system_rights) {
  const auto fail = [error](std::u16string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
  };
  std::map<std::u16string, bool> names;
  for (const std::u16string& raw : split_lines(body)) {
    const std::u16string line = trim(raw);
    if (line.empty()) continue;
    const size_t colon = line.find(u':');
    if (colon == std::u16string::npos) return fail(u"строка прав без ':'");
    const std::u16string name = trim(line.substr(0, colon));
    const std::u16string value = trim(line.substr(colon + 1));
    if (value != kYes && value != kNo) return fail(u"неизвестное значение права " + name);
    if (!kind.empty() && !is_known_right_name(name)) return fail(u"неизвестное право " + name);
    if (!names.emplace(name, value == kYes).second) return fail(u"повторное право " + name);
  }
  if (rights != nullptr) *rights = rights_from_names(kind, names);
  if (system_rights != nullptr) {
    for (const auto& [name, granted] : names) (*system_rights)[name] = granted;
  }
  return true;
}

ParsedRightsProfile parse_rights_profile_text(const std::u16string& text,
                                              const std::u16string& source,
                                              SystemRights* system_rights) {
  ParsedRightsProfile profile;
  if (system_rights != nullptr) system_rights->clear();
  const auto fail = [&profile, &source](std::u16string_view message) {
    profile.ok = false;
    profile.error = source + std::u16string(message);
    return profile;
  };
  if (text.empty()) return fail(u": пустой профиль прав");
  int64_t depth = 0;
  for (char16_t c : text) {
    if (c == u'{') ++depth;
    if (c == u'}' && --depth < 0) return fail(u": повреждённые скобки прав");
  }
  if (depth != 0) return fail(u": незакрытые скобки прав");
  const std::vector<std::u16string> lines = split_lines(text);
  const std::u16string structure = check_structure(lines);
  if (!structure.empty()) return fail(structure);
  SystemRights configuration_rights;
  const std::u16string blocks = BlockPass(lines, profile).run(configuration_rights);
  if (!blocks.empty()) return fail(blocks);
  profile.ok = true;
  if (system_rights != nullptr) *system_rights = std::move(configuration_rights);
  return profile;
}

ParsedRightsProfile parse_rights_profile(const std::u16string& text, const std::u16string& source) {
  return parse_rights_profile_text(text, source, nullptr);
}

}  // namespace pelmora77::application
