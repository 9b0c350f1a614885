// Reader of the accounting settings of the metadata text.
#include "metadata/model/accounting_settings.h"

#include <exception>
#include <stdexcept>
#include <vector>

#include "metadata/md/metadata_text.h"
#include "metadata/model/name_keys.h"

namespace pelmora77::application {

field::LogicalFieldRef resolve_accounting_field_ref(const std::u16string& field_id) {
  struct Standard {
    const char16_t* id;
    int32_t number;
  };
  static const Standard kStandard[] = {
      {u"-2568", 1}, {u"-2569", 2}, {u"-2570", 7}, {u"-2571", 8}, {u"-2572", 9}};
  for (const Standard& standard : kStandard) {
    if (field_id == standard.id) return field::LogicalFieldRef::standard_field(standard.number);
  }
  if (field_id == u"-2670") return field::LogicalFieldRef::named_field(u"Содержание");
  if (is_decimal_digits(field_id) && field_id != u"0") {
    return field::LogicalFieldRef::attribute_field(field_id);
  }
  return field::LogicalFieldRef::named_field(u"");
}

namespace {

struct NamedChild {
  size_t index;
  const char16_t* name;
};

constexpr NamedChild kNumeric[] = {
    {7, u"Длина наименования счета"},
    {8, u"Длина кода счета"},
    {9, u"Максимальное количество субконто"},
    {10, u"Длина содержания операции"},
    {11, u"Длина суммы операции"},
    {12, u"Точность суммы операции"},
    {13, u"Длина суммы проводки"},
    {14, u"Точность суммы проводки"},
    {15, u"Длина валютной суммы проводки"},
    {16, u"Точность валютной суммы проводки"},
    {17, u"Длина количества проводки"},
    {18, u"Точность количества проводки"},
    {19, u"Param20"},
    {20, u"Param21"},
    {21, u"Param22"},
    {22, u"Param23"},
    {30, u"Количество уровней для отбора проводок"},
    {50, u"Param51"},
    {51, u"Param52"},
};

// The key "Количичественный" is written as the format has it.
constexpr NamedChild kYesNo[] = {
    {26, u"Отбор по сумме операции"},
    {27, u"Отбор по содержанию операции"},
    {29, u"Разрешить отбор проводок"},
    {31, u"Разделять триады сумма операции"},
    {32, u"Разделять триады сумма проводки"},
    {33, u"Разделять триады валютной суммы проводки"},
    {34, u"Разделять триады количества проводки"},
    {35, u"Отбор по сумме проводки"},
    {36, u"Отбор по валюте проводки"},
    {37, u"Отбор по валютной сумме проводки"},
    {38, u"Отбор по количеству проводки"},
    {40, u"Сложные проводки"},
    {41, u"Выбор режима расчета суммы"},
    {42, u"Отбор проводок по Дебету/Кредиту"},
    {44, u"Отбор по планам счетов проводки"},
    {45, u"Количичественный учет только по аналитике"},
};

struct EnumChild {
  size_t index;
  const char16_t* name;
  std::vector<const char16_t*> options;
};

const EnumChild kEnumerated[] = {
    {4, u"Редактировать", {u"В списке", u"В диалоге", u"Обоими способами"}},
    {28,
     u"Расчет суммы операции",
     {u"0", u"По всем проводкам", u"По всем проводкам в валютной сумме", u"По первой проводке",
      u"По первой проводке в валютной сумме"}},
    {43, u"Редактировать операций документов", {u"Разрешить", u"Запретить", u"Выборочно"}},
};

constexpr NamedChild kFree[] = {{25, u"Param26"}, {48, u"Param49"}};

constexpr NamedChild kReference[] = {
    {5, u"Форма для выбора"},      {6, u"Основная форма"}, {23, u"Справочник валют"},
    {24, u"Реквизит курс"},        {39, u"Кратность"},     {46, u"Разделитель учета"},
    {47, u"Основной план счетов"},
};

struct Settings {
  ApplicationModel& model;
  const std::u16string& stream;

  void store(AccountingParameter parameter, const MetadataNode& node) {
    model.store_accounting_parameter(std::move(parameter), stream, node);
  }
  void store_number(const std::u16string& name, int64_t value, const MetadataNode& node) {
    AccountingParameter parameter;
    parameter.name = name;
    parameter.kind = AccountingParameterKind::number;
    parameter.int_value = value;
    store(std::move(parameter), node);
  }
  void store_flag(const std::u16string& name, bool value, const MetadataNode& node) {
    AccountingParameter parameter;
    parameter.name = name;
    parameter.kind = AccountingParameterKind::flag;
    parameter.flag_value = value;
    store(std::move(parameter), node);
  }
  void store_text(const std::u16string& name, const std::u16string& value,
                  const MetadataNode& node) {
    AccountingParameter parameter;
    parameter.name = name;
    parameter.value = value;
    store(std::move(parameter), node);
  }
  void store_reference(const std::u16string& name, const char16_t* kind,
                       const std::u16string& target, const MetadataNode& node) {
    AccountingParameter parameter;
    parameter.name = name;
    parameter.kind = AccountingParameterKind::reference;
    parameter.reference_kind = kind;
    parameter.display_value = target;
    store(std::move(parameter), node);
  }
};

void read_parameter_tables(Settings& settings, const MetadataNode& p) {
  for (const NamedChild& child : kNumeric) {
    const std::u16string text = element_text(p, child.index);
    if (!text.empty()) settings.store_number(child.name, parse_stoll(text), p);
  }
  for (const NamedChild& child : kYesNo) {
    const std::u16string text = element_text(p, child.index);
    if (text.empty()) continue;
    if (text != u"0" && text != u"1") throw std::runtime_error("Buh boolean");
    settings.store_flag(child.name, text == u"1", p);
  }
  for (const EnumChild& child : kEnumerated) {
    const uint64_t index = parse_stoul(element_text(p, child.index));
    if (index >= child.options.size()) throw std::runtime_error("Buh enum");
    settings.store_text(child.name, child.options[static_cast<size_t>(index)], p);
  }
  for (const NamedChild& child : kFree) {
    const std::u16string text = element_text(p, child.index);
    if (text.empty()) continue;
    if (is_decimal_digits(text)) {
      settings.store_number(child.name, parse_stoll(text), p);
    } else {
      settings.store_text(child.name, text, p);
    }
  }
  for (const NamedChild& child : kReference) {
    const std::u16string text = element_text(p, child.index);
    if (text.empty() || text == u"0") continue;
    settings.store_reference(child.name, child.index == 23 ? u"catalog" : u"field", text, p);
  }
}

void read_standard_lists(Settings& settings, const MetadataNode& p) {
  static const std::pair<const char16_t*, const char16_t*> kLists[] = {
      {u"TypOpersDef", u"Типовые операции..ID"}, {u"CorrProvsDef", u"Корректные проводки..ID"}};
  for (const auto& [key, name] : kLists) {
    const MetadataNode* list = find_child_list(p, key);
    if (list == nullptr || list->children.size() < 2) continue;
    const std::vector<const MetadataNode*> s = leading_strings(list->children[1]);
    if (s.empty() || !is_decimal_digits(s[0]->text)) continue;
    settings.store_number(name, parse_stoll(s[0]->text), p);
  }
}

void read_operation_journal(Settings& settings, const MetadataNode& p) {
  const MetadataNode* journal = find_child_list(p, u"OperJournal");
  if (journal == nullptr) return;
  AccountingDefinition& accounting = settings.model.accounting;
  for (size_t i = 1; i < journal->children.size(); ++i) {
    const MetadataNode& entry = journal->children[i];
    const std::vector<const MetadataNode*> s = leading_strings(entry);
    if (s.size() < 9) continue;
    const std::u16string prefix = u"Журнал операций." + s[1]->text + u".";
    bool known = false;
    for (const AccountingIdentity& identity : accounting.identities)
      known |= identity.id == s[0]->text;
    if (!known) {
      AccountingIdentity identity;
      identity.id = s[0]->text;
      identity.identity = u"Бухгалтерия.Операция.ФормаСписка";
      identity.identity_class = 5;
      identity.code = u"ФормаСписка";
      identity.source = settings.stream;
      identity.ordinal = entry.offset;
      accounting.identities.push_back(std::move(identity));
    }
    settings.store_number(prefix + u"Param5", parse_stoll(s[4]->text), p);
    settings.store_flag(prefix + u"НЕ дополнительный", s[8]->text == u"1", p);
    if (s[6]->text != u"0")
      settings.store_reference(prefix + u"Форма выбора", u"field", s[6]->text, p);
    if (s[7]->text != u"0")
      settings.store_reference(prefix + u"Основная форма", u"field", s[7]->text, p);
    if (const MetadataNode* forms = find_child_list(entry, u"Form")) {
      for (size_t f = 1; f < forms->children.size(); ++f) {
        const std::vector<const MetadataNode*> form = leading_strings(forms->children[f]);
        if (form.size() >= 2)
          settings.store_text(prefix + u"Формы списка." + form[1]->text, u"", p);
      }
    }
  }
}

SubcontoKindDefinition* find_subconto_kind(ApplicationModel& model, const std::u16string& id) {
  for (SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    if (kind.id == id) return &kind;
  }
  return nullptr;
}

void read_subconto_traits(Settings& settings, const MetadataNode& section) {
  for (size_t i = 1; i < section.children.size(); ++i) {
    const MetadataNode& entry = section.children[i];
    if (!entry.is_list || entry.children.size() < 16 || entry.children[0].is_list) continue;
    SubcontoKindDefinition* kind = find_subconto_kind(settings.model, entry.children[0].text);
    if (kind == nullptr) continue;
    const auto flag = [&](size_t index) {
      return read_trait_flag(entry, index, settings.model, settings.stream,
                             TraitFamily::subconto_kind);
    };
    kind->digit_grouping = flag(8);
    kind->non_negative = flag(9);
    kind->quick_choice = flag(14);
    kind->empty_input_allowed = flag(15);
    const std::u16string price = element_text(entry, 11);
    if (is_decimal_digits(price) && price != u"0")
      kind->price_field = field::LogicalFieldRef::attribute_field(price);
    const std::u16string currency = element_text(entry, 12);
    if (is_decimal_digits(currency) && currency != u"0") {
      kind->currency_price_field = field::LogicalFieldRef::attribute_field(currency);
    }
    const MetadataNode& bindings = entry.children[13];
    if (!bindings.is_list) continue;
    for (const MetadataNode& child : bindings.children) {
      const std::vector<const MetadataNode*> s = leading_strings(child);
      if (s.size() < 3) continue;
      AccountingFieldBinding binding;
      binding.field_ref = resolve_accounting_field_ref(s[0]->text);
      binding.title = s[1]->text;
      binding.new_line = s[2]->text == u"1" ? 1 : 0;
      binding.location = {settings.stream, child.offset};
      if (value::reference_identity_is_consistent(binding.field_ref)) {
        kind->field_bindings.push_back(std::move(binding));
      }
    }
  }
}

void read_all(ApplicationModel& model, const MetadataStreamText& source) {
  if (source.truncated || source.text.size() > kMetadataTextLimit) {
    throw std::runtime_error("incomplete MD");
  }
  const MetadataNode root = parse_metadata_root(source.text);
  const MetadataNode* buh = find_child_list(root, u"Buh");
  if (buh == nullptr) return;
  const MetadataNode* second = buh->children.size() > 1 ? &buh->children[1] : nullptr;
  const bool nested = second != nullptr && second->is_list;
  const MetadataNode* subconto = find_child_list(*buh, u"SbKind");
  if (subconto == nullptr && nested) subconto = find_child_list(*second, u"SbKind");
  const MetadataNode* p = buh;
  if (nested) {
    const std::vector<const MetadataNode*> s = leading_strings(*second);
    if (!s.empty() && is_decimal_digits(s[0]->text)) p = second;
  }
  Settings settings{model, source.name};
  if (p->children.size() >= 49) {
    read_parameter_tables(settings, *p);
    read_standard_lists(settings, *p);
    read_operation_journal(settings, *p);
  }
  if (subconto != nullptr) read_subconto_traits(settings, *subconto);
}

}  // namespace

void read_accounting_settings(ApplicationModel& model, const MetadataStreamText& source) {
  try {
    read_all(model, source);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    model.add_diagnostic(u"subconto-traits-incomplete",
                         u"MD: структура свойств видов субконто не прочитана.", {source.name, 0});
  }
}

}  // namespace pelmora77::application
