// Src text helpers: value decoding, structure paths, number tests, type codes, accounting identity
// lookup, form designations of source-tree owners, the load stopwatch and the accounting guard.
#include "metadata/src_model/src_text.h"

#include "metadata/model/form_designations.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

std::u16string trim_src_text(const std::u16string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_wide_space(text[begin])) ++begin;
  while (end > begin && is_wide_space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::u16string decode_src_value(const std::u16string& raw) {
  std::u16string text = trim_src_text(raw);
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
    text = text.substr(1, text.size() - 2);
  }
  std::u16string unquoted;
  unquoted.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unquoted.push_back(text[i]);
    if (text[i] == u'"' && i + 1 < text.size() && text[i + 1] == u'"') ++i;
  }
  std::u16string decoded;
  decoded.reserve(unquoted.size());
  for (size_t i = 0; i < unquoted.size(); ++i) {
    const char16_t c = unquoted[i];
    if (c == u'\\' && i + 1 < unquoted.size() && unquoted[i + 1] == u'\\') {
      decoded.push_back(u'\\');
      ++i;
    } else if (c == u'\\' && i + 1 < unquoted.size() && unquoted[i + 1] == u'n') {
      decoded.append(u"\r\n");
      ++i;
    } else {
      decoded.push_back(c);
    }
  }
  return decoded;
}

std::u16string object_src_folder(std::u16string_view kind) {
  if (kind == u"catalog") return u"Справочники";
  if (kind == u"document") return u"Документы";
  if (kind == u"journal") return u"ЖурналыДокументов";
  if (kind == u"report") return u"Отчеты";
  if (kind == u"processing") return u"Обработки";
  return {};
}

std::u16string object_structure_path(const MetadataObject& object) {
  const std::u16string folder = object_src_folder(object.kind);
  if (folder.empty()) return {};
  return folder + u'/' + object.name + u"/Структура.mdp";
}

bool parse_src_small_number(const std::u16string& text, uint32_t& value) {
  if (text.empty()) return false;
  uint32_t number = 0;
  for (char16_t c : text) {
    if (!is_wide_digit(c)) return false;
    number = number * 10 + (c - u'0');
    if (number >= 65536) return false;
  }
  value = number;
  return true;
}

std::u16string type_letter_for_word(const std::u16string& word) {
  static const struct {
    const char16_t* word;
    const char16_t* code;
  } kTypeCodes[] = {
      {u"Строка", u"S"},     {u"Число", u"N"},          {u"Дата", u"D"},
      {u"Справочник", u"B"}, {u"Перечисление", u"E"},   {u"Счет", u"T"},
      {u"Счёт", u"T"},       {u"Документ", u"O"},       {u"Календарь", u"C"},
      {u"ВидРасчета", u"A"}, {u"ВидРасчёта", u"A"},     {u"ВидСубконто", u"K"},
      {u"ПланСчетов", u"P"}, {u"Неопределенный", u"U"}, {u"Неопределённый", u"U"},
  };
  for (const auto& entry : kTypeCodes) {
    if (word == entry.word) return entry.code;
  }
  return word;
}

const AccountingIdentity* find_accounting_identity(const ApplicationModel& model,
                                                   int32_t identity_class,
                                                   const std::u16string& code,
                                                   const std::u16string& chart) {
  const AccountingIdentity* found = nullptr;
  for (const AccountingIdentity& identity : model.accounting.identities) {
    if (identity.identity_class != identity_class || identity.code != code) continue;
    if (!chart.empty() && identity.chart != chart) continue;
    if (found != nullptr) return nullptr;
    found = &identity;
  }
  return found;
}

bool parse_src_yes_no(const std::u16string& text, bool& value) {
  if (text == u"Да") {
    value = true;
    return true;
  }
  if (text == u"Нет") {
    value = false;
    return true;
  }
  return false;
}

bool has_empty_segment(const std::vector<std::u16string>& segments) {
  for (const std::u16string& segment : segments) {
    if (segment.empty()) return true;
  }
  return false;
}

bool object_has_attribute(const MetadataObject& object,
                          const std::vector<std::u16string>& segments) {
  if (segments.size() < 3) return false;
  for (const MetadataParameter& attribute : object.attributes) {
    if (attribute.name == segments[2]) return true;
  }
  return false;
}

void default_common_field_types(ApplicationModel& model) {
  for (MetadataParameter& attribute : model.common_attributes) {
    if (attribute.type_code.empty() && attribute.aggregate_type.empty()) attribute.type_code = u"U";
  }
}

void init_src_form_designations(FormDesignationSet& set, const std::u16string& kind,
                                const std::u16string& name, const SrcDesignationContext& context) {
  // The declared forms stay: clearing them here would leave every designation that follows
  // without a target.
  std::vector<FormEntry> declared = std::move(set.forms);
  set = FormDesignationSet{};
  set.forms = std::move(declared);
  set.kind = kind;
  set.object_name = name;
  set.authority = u"Src";
  set.designation_key = context.root + u'@' + context.revision;
  set.main_form.state = FormDesignationState::incomplete;
  set.choice_form.state = FormDesignationState::incomplete;
}

const SrcDesignationEntry* find_designation_entry(const std::vector<SrcDesignationEntry>& entries,
                                                  const std::u16string& form_name) {
  const SrcDesignationEntry* found = nullptr;
  for (const SrcDesignationEntry& entry : entries) {
    if (entry.form_name != form_name) continue;
    if (found != nullptr) return nullptr;
    found = &entry;
  }
  return found;
}

void apply_src_form_designation_entries(FormDesignationSet& set,
                                        const std::vector<SrcDesignationEntry>& entries,
                                        const std::u16string& resource,
                                        const std::u16string& choice_form_name) {
  if (const SrcDesignationEntry* main = find_designation_entry(entries, u"Основная форма")) {
    set_form_designation(set, FormRole::main, main->designated,
                         SrcLocation{resource, main->position});
  }
  if (const SrcDesignationEntry* choice = find_designation_entry(entries, choice_form_name)) {
    set_form_designation(set, FormRole::choice, choice->designated,
                         SrcLocation{resource, choice->position});
  }
}

AccountingLoadGuard::~AccountingLoadGuard() {
  if (succeeded_ || !message_.empty()) return;
  message_ = u"Src accounting: " + phase_;
}

void LoadStopwatch::stop() {
  if (target_ == nullptr) return;
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  const int64_t nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  *target_ = static_cast<uint64_t>(nanoseconds) / 1000;
}

}  // namespace pelmora77::application
