// Reading the accounting part of a source tree. Each step names its phase before it starts, so
// that a failure anywhere below reports where the reader was; the guard turns the phase into the
// caller's message when the read ends without success.
#include "metadata/model/src_accounting.h"

#include <algorithm>
#include <map>
#include <set>

#include "metadata/model/field_references.h"
#include "metadata/source/zentak_project.h"
#include "metadata/src_model/src_property_values.h"
#include "platform/file_system.h"

namespace pelmora77::application {
namespace {

constexpr char16_t kStructurePath[] = u"ПараметрыБухгалтерии/Структура.mdp";
constexpr char16_t kPostingFormsPath[] = u"ПараметрыБухгалтерии/Проводка/ФормыЖурнала.mdp";
constexpr char16_t kAccountAttributesPath[] = u"ПараметрыБухгалтерии/Счета/РеквизитыСчета.mdp";
constexpr char16_t kOperationFormPath[] = u"ПараметрыБухгалтерии/Операция/ФормаОперации/Форма.frm";
constexpr char16_t kSubcontoPrefix[] = u"Бухгалтерия.ВидСубконто.";

constexpr int32_t kChartClass = 0;
constexpr int32_t kAccountClass = 1;
constexpr int32_t kAccountAttributeClass = 2;
constexpr int32_t kSubcontoKindClass = 3;
constexpr int32_t kPostingAttributeClass = 4;
constexpr int32_t kChartListFormClass = 6;

const char16_t* const kGroupKeys[] = {u"Предопределённые реквизиты проводки", u"Реквизиты проводки",
                                      u"Виды субконто", u"Представление субконто"};

// The child of that key when there is exactly one.
const SrcPropertyNode* single_child(const SrcPropertyNode& node, const std::u16string& key) {
  const SrcPropertyNode* found = nullptr;
  for (const SrcPropertyNode& child : node.children) {
    if (child.key != key) continue;
    if (found != nullptr) return nullptr;
    found = &child;
  }
  return found;
}

bool is_group_key(const std::u16string& key) {
  return std::any_of(std::begin(kGroupKeys), std::end(kGroupKeys),
                     [&key](const char16_t* group) { return key == group; });
}

std::u16string text_of(const SrcPropertyNode& node, const std::u16string& key) {
  const SrcPropertyNode* child = single_child(node, key);
  return child == nullptr ? std::u16string() : child->value;
}

enum class PathState { missing, file, other, unknown };

PathState path_state(const source::SrcWorkspace& tree, const std::u16string& relative) {
  std::u16string path;
  try {
    source::resolve_src_read_path(tree, &path, relative);
  } catch (const std::exception&) {
    return PathState::unknown;
  }
  platform::PathInfo info;
  if (path.empty() || !platform::path_info(path, &info)) return PathState::unknown;
  if (info.kind == platform::PathKind::missing) return PathState::missing;
  return info.kind == platform::PathKind::file ? PathState::file : PathState::other;
}

// One property file read and parsed; its root must hold exactly one node of that key (any key
// when expected_key is empty).
bool read_single_root(source::SrcWorkspace& tree, const std::u16string& path,
                      const std::u16string& expected_key, SrcPropertyNode* root,
                      std::u16string* resource) {
  std::u16string text;
  if (!source::read_src_resource(tree, path, &text, resource)) return false;
  if (!parse_src_property_tree(text, root, BareLines::refused)) return false;
  return root->children.size() == 1 && root->children[0].key == expected_key;
}

std::vector<const AccountingIdentity*> identities_of(const ApplicationModel& model,
                                                     int32_t identity_class) {
  std::vector<const AccountingIdentity*> found;
  for (const AccountingIdentity& identity : model.accounting.identities) {
    if (identity.identity_class == identity_class) found.push_back(&identity);
  }
  return found;
}

bool read_number(const SrcPropertyNode& node, int32_t& target) {
  uint32_t value = 0;
  if (!node.children.empty() || !parse_src_small_number(node.value, value)) return false;
  target = static_cast<int32_t>(value);
  return true;
}

bool read_flag(const SrcPropertyNode& node, bool& target) {
  return node.children.empty() && parse_src_yes_no(node.value, target);
}

class AccountingReader {
 public:
  AccountingReader(source::SrcWorkspace& tree, ApplicationModel& model,
                   const SrcAccountingReaders& readers, std::u16string& phase)
      : tree_(tree), model_(model), readers_(readers), phase_(phase) {}

  bool read() {
    AccountingDefinition& accounting = model_.accounting;
    if (accounting.identities.empty()) {
      model_.accounting_present = true;
      return true;
    }
    phase_ = u"чтение ПараметрыБухгалтерии/Структура.mdp";
    std::u16string text;
    if (!source::read_src_resource(tree_, kStructurePath, &text, &resource_) ||
        trim_src_text(text).empty()) {
      model_.add_diagnostic(u"src-accounting-metadata-unavailable",
                            u"Бухгалтерские классы объявлены без структуры; доступная identity "
                            u"сохранена.",
                            {u"Src/ПараметрыБухгалтерии/Структура.mdp", 0});
      return true;
    }
    SrcPropertyNode root;
    if (!parse_src_property_tree(text, &root, BareLines::refused) || root.children.size() != 1 ||
        root.children[0].key != u"Параметры бухгалтерии") {
      return false;
    }
    const SrcPropertyNode& parameters = root.children[0];
    read_chart_list_forms(parameters);
    std::vector<FormEntry> posting_forms;
    if (!read_posting_journal_forms(posting_forms)) return false;
    const SrcPropertyNode* predefined = single_child(parameters, kGroupKeys[0]);
    const SrcPropertyNode* posting = single_child(parameters, kGroupKeys[1]);
    const SrcPropertyNode* subconto = single_child(parameters, kGroupKeys[2]);
    const SrcPropertyNode* presentation = single_child(parameters, kGroupKeys[3]);
    if (predefined == nullptr || posting == nullptr || subconto == nullptr) {
      for (const SrcPropertyNode& child : parameters.children) {
        if (!child.children.empty() || is_group_key(child.key)) continue;
        add_src_property(child.key, child.value, resource_, child.position, model_,
                         accounting.parameters);
      }
      model_.add_diagnostic(u"src-accounting-class-partial",
                            u"Отсутствующие бухгалтерские секции не блокируют конфигурацию; "
                            u"сохранена доступная часть.",
                            {resource_, parameters.position});
      return true;
    }
    for (const SrcPropertyNode* group : {predefined, posting}) {
      for (const SrcPropertyNode& child : group->children) {
        phase_ = u"реквизит проводки: " + child.key;
        MetadataParameter attribute;
        if (!readers_.read_attribute_node(child, resource_, model_, attribute,
                                          kPostingAttributeClass)) {
          return false;
        }
        accounting.posting_attributes.push_back(std::move(attribute));
      }
    }
    if (presentation != nullptr &&
        !readers_.read_presentation_fields(*presentation, resource_, model_,
                                           accounting.field_bindings)) {
      return false;
    }
    bool identity_only_attributes = false;
    if (!read_account_attributes(parameters, identity_only_attributes)) return false;
    if (!read_subconto_kinds(*subconto)) return false;
    if (!read_parameters(parameters)) return false;
    if (!read_charts()) return false;
    bind_operation_form();
    declare_standard_accounting_parameters(model_);
    readers_.add_journal_objects(model_, posting_forms, u"Src",
                                 readers_.designation.root + u"@" + readers_.designation.revision);
    model_.accounting_present = !identity_only_attributes;
    return true;
  }

 private:
  void read_chart_list_forms(const SrcPropertyNode& parameters) {
    FormDesignationSet& designations = model_.accounting.form_designations;
    init_src_form_designations(designations, u"account", u"account-list", readers_.designation);
    for (const AccountingIdentity* identity : identities_of(model_, kChartListFormClass)) {
      designations.forms.push_back({identity->id,
                                    identity->code,
                                    identity->identity,
                                    {identity->source, identity->ordinal}});
    }
    std::vector<SrcDesignationEntry> entries;
    for (const SrcPropertyNode& child : parameters.children) {
      if (child.key == u"Основная форма" || child.key == u"Форма для выбора") {
        entries.push_back({child.key, child.value, child.position});
      }
    }
    apply_src_form_designation_entries(designations, entries, resource_, u"Форма для выбора");
  }

  bool read_posting_journal_forms(std::vector<FormEntry>& forms) {
    const PathState state = path_state(tree_, kPostingFormsPath);
    if (state == PathState::missing) return true;
    SrcPropertyNode root;
    std::u16string resource;
    if (!read_single_root(tree_, kPostingFormsPath, u"Формы списка проводок", &root, &resource)) {
      return false;
    }
    for (const SrcPropertyNode& child : root.children[0].children) {
      forms.push_back({u"", child.key, u"", {resource, child.position}});
    }
    return true;
  }

  bool read_account_attributes(const SrcPropertyNode& parameters, bool& identity_only) {
    const std::vector<const AccountingIdentity*> declared =
        identities_of(model_, kAccountAttributeClass);
    const PathState state = path_state(tree_, kAccountAttributesPath);
    if (state == PathState::unknown || state == PathState::other) return false;
    std::vector<MetadataParameter>& attributes = model_.accounting.account_attributes;
    if (state == PathState::missing) {
      if (declared.empty()) return true;
      for (const AccountingIdentity* identity : declared) {
        MetadataParameter attribute;
        attribute.id = identity->id;
        attribute.name = identity->code;
        attribute.location = {identity->source, identity->ordinal};
        attributes.push_back(std::move(attribute));
      }
      model_.add_diagnostic(u"src-account-field-class-partial",
                            u"Реквизиты счета объявлены в идентификаторах, но необязательный файл "
                            u"класса отсутствует; используются объявленные identity и "
                            u"storage-проекция без неподтвержденного типа.",
                            {resource_, parameters.position});
      identity_only = true;
      return true;
    }
    phase_ = u"реквизиты счета";
    SrcPropertyNode root;
    std::u16string resource;
    if (!read_single_root(tree_, kAccountAttributesPath, u"Реквизиты счета", &root, &resource)) {
      return false;
    }
    std::set<std::u16string> names;
    size_t read = 0;
    for (const SrcPropertyNode& child : root.children[0].children) {
      MetadataParameter attribute;
      if (!readers_.read_attribute_node(child, resource, model_, attribute,
                                        kAccountAttributeClass) ||
          !names.insert(attribute.name).second) {
        return false;
      }
      attributes.push_back(std::move(attribute));
      ++read;
    }
    return read == declared.size();
  }

  bool read_subconto_property(const SrcPropertyNode& property, SubcontoKindDefinition& kind,
                              std::u16string& price, std::u16string& currency_price) {
    const std::u16string& key = property.key;
    const bool leaf = property.children.empty();
    if (key == u"Представление субконто") {
      return property.value.empty() &&
             readers_.read_presentation_fields(property, resource_, model_, kind.field_bindings);
    }
    if (!leaf) return false;
    if (key == u"Синоним") return (kind.synonym = property.value, true);
    if (key == u"Комментарий") return (kind.comment = property.value, true);
    if (key == u"Тип") return (kind.type_code = property.value, true);
    if (key == u"Агрегатный тип") return (kind.aggregate_type = property.value, true);
    if (key == u"Длина") return read_number(property, kind.length);
    if (key == u"Точность") return read_number(property, kind.precision);
    if (key == u"Отбор") return read_flag(property, kind.selection);
    if (key == u"Неотрицательный") return read_flag(property, kind.non_negative);
    if (key == u"Разделять триады") return read_flag(property, kind.digit_grouping);
    if (key == u"Быстрый выбор") return read_flag(property, kind.quick_choice);
    if (key == u"Ввод пустых субконто") return read_flag(property, kind.empty_input_allowed);
    if (key == u"Цена") return !(price = property.value).empty();
    if (key == u"Валютная цена") return !(currency_price = property.value).empty();
    return false;
  }

  bool read_subconto_kinds(const SrcPropertyNode& group) {
    for (const SrcPropertyNode& node : group.children) {
      phase_ = u"вид субконто: " + node.key;
      const AccountingIdentity* identity =
          find_accounting_identity(model_, kSubcontoKindClass, node.key, u"");
      if (identity == nullptr) return false;
      SubcontoKindDefinition kind;
      kind.id = identity->id;
      kind.name = node.key;
      kind.location = {resource_, node.position};
      std::u16string price;
      std::u16string currency_price;
      for (const SrcPropertyNode& property : node.children) {
        if (!read_subconto_property(property, kind, price, currency_price)) return false;
      }
      if (kind.precision > kind.length) return false;
      if (!kind.aggregate_type.empty()) {
        if (!resolve_type_designation(kind.aggregate_type, model_, &kind.reference_kind,
                                      &kind.reference_target)) {
          phase_ = u"вид субконто: " + node.key + u"; не разрешён агрегат " + kind.aggregate_type +
                   u"; объектов=" + decimal(model_.objects.size());
          return false;
        }
        kind.reference_resolved = true;
      }
      if (!resolve_price(price, kind.price_field)) return false;
      if (!resolve_price(currency_price, kind.currency_price_field)) return false;
      model_.accounting.subconto_kinds.push_back(std::move(kind));
    }
    return model_.accounting.subconto_kinds.size() ==
           identities_of(model_, kSubcontoKindClass).size();
  }

  bool resolve_price(const std::u16string& text, field::LogicalFieldRef& target) {
    if (text.empty()) return true;
    const auto resolved = resolve_src_field_reference(text, model_);
    if (!resolved) return false;
    target = *resolved;
    return true;
  }

  bool read_parameters(const SrcPropertyNode& parameters) {
    std::vector<AccountingParameter>& stored = model_.accounting.parameters;
    for (const SrcPropertyNode& child : parameters.children) {
      if (is_group_key(child.key)) continue;
      if (child.children.empty()) {
        phase_ = u"параметр бухгалтерии: " + child.key;
        if (!add_src_property(child.key, child.value, resource_, child.position, model_, stored)) {
          return false;
        }
        continue;
      }
      phase_ = u"группа параметров бухгалтерии: " + child.key;
      if (!apply_src_property_leaves(child, child.key, resource_, model_, stored)) return false;
    }
    return true;
  }

  bool read_charts() {
    for (const AccountingIdentity* identity : identities_of(model_, kChartClass)) {
      const std::u16string& code = identity->code;
      phase_ = u"план счетов: " + code;
      const std::u16string folder = u"ПараметрыБухгалтерии/Счета/" + code + u".pln";
      SrcPropertyNode root;
      std::u16string resource;
      if (!read_single_root(tree_, folder + u"/Структура.mdp", code, &root, &resource)) {
        return false;
      }
      ChartOfAccountsDefinition chart;
      chart.id = identity->id;
      chart.chart_code = code;
      chart.location = {resource, root.children[0].position};
      chart.synonym = text_of(root.children[0], u"Синоним");
      chart.account_mask = text_of(root.children[0], u"Маска счёта");
      std::set<std::u16string> account_codes;
      for (const AccountingIdentity& account : model_.accounting.identities) {
        if (account.identity_class != kAccountClass || account.chart != code) continue;
        phase_ = u"счёт: " + code + u"." + account.code;
        account_codes.insert(account.code);
        AccountDefinition definition;
        if (!read_account(folder, account, definition)) return false;
        chart.accounts.push_back(std::move(definition));
      }
      if (!bind_parents(chart) || !inherit_account_analytics(chart)) return false;
      std::vector<std::u16string> files;
      if (!source::list_src_resources(tree_, folder, u".acc", &files)) return false;
      std::set<std::u16string> listed;
      for (const std::u16string& file : files) listed.insert(file.substr(0, file.size() - 4));
      if (listed != account_codes || files.size() != account_codes.size()) return false;
      model_.accounting.charts.push_back(std::move(chart));
    }
    return model_.accounting.charts.size() == identities_of(model_, kChartClass).size();
  }

  bool read_account(const std::u16string& folder, const AccountingIdentity& identity,
                    AccountDefinition& account) {
    SrcPropertyNode root;
    std::u16string resource;
    if (!read_single_root(tree_, folder + u"/" + identity.code + u".acc", identity.code, &root,
                          &resource)) {
      return false;
    }
    const SrcPropertyNode& node = root.children[0];
    account.id = identity.id;
    account.account_code = identity.code;
    account.location = {resource, node.position};
    account.identifier = text_of(node, u"Идентификатор");
    account.description = text_of(node, u"Наименование");
    account.activity = text_of(node, u"Активный");
    if (!read_yes_no_property(node, u"Это группа", account.is_group) ||
        !read_yes_no_property(node, u"Забалансовый", account.off_balance) ||
        !read_yes_no_property(node, u"Валютный", account.currency) ||
        !read_yes_no_property(node, u"Количественный", account.quantity)) {
      return false;
    }
    const SrcPropertyNode* analytics = single_child(node, u"Аналитика");
    if (analytics == nullptr) return true;
    account.analytics_declared = true;
    const std::u16string prefix = kSubcontoPrefix;
    for (const SrcPropertyNode& entry : analytics->children) {
      const SrcPropertyNode* kind = single_child(entry, u"Вид субконто");
      if (kind == nullptr || kind->value.rfind(prefix, 0) != 0) return false;
      const AccountingIdentity* subconto = find_accounting_identity(
          model_, kSubcontoKindClass, kind->value.substr(prefix.size()), u"");
      if (subconto == nullptr) return false;
      AccountSubcontoSlot slot;
      slot.subconto_kind_path = kind->value;
      slot.subconto_kind_id = subconto->id;
      slot.location = {resource, entry.position};
      if (!read_yes_no_property(entry, u"Учёт по сумме", slot.by_amount) ||
          !read_yes_no_property(entry, u"Учёт по валютной сумме", slot.by_currency_amount) ||
          !read_yes_no_property(entry, u"Учёт по количеству", slot.by_quantity) ||
          !read_yes_no_property(entry, u"Только обороты", slot.turnovers_only)) {
        return false;
      }
      account.subconto_slots.push_back(std::move(slot));
    }
    return true;
  }

  static bool bind_parents(ChartOfAccountsDefinition& chart) {
    for (AccountDefinition& account : chart.accounts) {
      const size_t dot = account.account_code.rfind(u'.');
      if (dot == std::u16string::npos) continue;
      const std::u16string parent_code = account.account_code.substr(0, dot);
      const auto parent = std::find_if(
          chart.accounts.begin(), chart.accounts.end(), [&](const AccountDefinition& other) {
            return &other != &account && other.account_code == parent_code;
          });
      if (parent == chart.accounts.end()) return false;
      account.parent = parent->id;
    }
    return true;
  }

  void bind_operation_form() {
    for (MetadataObject& object : model_.objects) {
      if (object.kind != u"document" || object.name != u"Операция") continue;
      if (path_state(tree_, kOperationFormPath) == PathState::file) object.main_form_id = object.id;
      return;
    }
  }

  static std::u16string decimal(size_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
  }

  source::SrcWorkspace& tree_;
  ApplicationModel& model_;
  const SrcAccountingReaders& readers_;
  std::u16string& phase_;
  std::u16string resource_;
};

}  // namespace

bool read_src_accounting(source::SrcWorkspace& tree, ApplicationModel* model,
                         const SrcAccountingReaders& readers, std::u16string* error) {
  std::u16string phase = u"инициализация бухгалтерской модели";
  std::u16string message;
  bool succeeded = false;
  {
    AccountingLoadGuard guard(message, phase, succeeded);
    if (model != nullptr && model->accounting.from_source_tree) {
      succeeded = AccountingReader(tree, *model, readers, phase).read();
    }
  }
  if (!succeeded && error != nullptr && error->empty()) *error = message;
  return succeeded;
}

bool read_yes_no_property(const SrcPropertyNode& node, const std::u16string& key, bool& flag) {
  const SrcPropertyNode* child = single_child(node, key);
  if (child == nullptr) return true;
  return child->children.empty() && parse_src_yes_no(child->value, flag);
}

bool inherit_account_analytics(ChartOfAccountsDefinition& chart) {
  std::map<std::u16string, size_t> by_id;
  for (size_t i = 0; i < chart.accounts.size(); ++i) by_id[chart.accounts[i].id] = i;
  std::vector<std::vector<AccountSubcontoSlot>> own;
  for (const AccountDefinition& account : chart.accounts) own.push_back(account.subconto_slots);
  std::vector<std::vector<AccountSubcontoSlot>> effective(chart.accounts.size());
  for (size_t index = 0; index < chart.accounts.size(); ++index) {
    std::vector<size_t> chain;
    std::set<size_t> seen;
    for (size_t at = index;;) {
      if (!seen.insert(at).second) return false;
      chain.push_back(at);
      const std::u16string& parent = chart.accounts[at].parent;
      if (parent.empty()) break;
      const auto found = by_id.find(parent);
      if (found == by_id.end()) return false;
      at = found->second;
    }
    std::vector<AccountSubcontoSlot> working;
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
      if (!chart.accounts[*link].analytics_declared) continue;
      if (own[*link].empty()) working.clear();
      for (const AccountSubcontoSlot& slot : own[*link]) {
        const auto same = std::find_if(working.begin(), working.end(),
                                       [&slot](const AccountSubcontoSlot& present) {
                                         return present.subconto_kind_id == slot.subconto_kind_id;
                                       });
        if (same == working.end()) {
          working.push_back(slot);
        } else {
          *same = slot;
        }
      }
    }
    effective[index] = std::move(working);
  }
  for (size_t i = 0; i < chart.accounts.size(); ++i) {
    chart.accounts[i].subconto_slots = std::move(effective[i]);
  }
  return true;
}

void declare_standard_accounting_parameters(ApplicationModel& model) {
  static const char16_t* const kNumbers[] = {u"Длина наименования счета",
                                             u"Длина кода счета",
                                             u"Максимальное количество субконто",
                                             u"Длина содержания операции",
                                             u"Длина суммы операции",
                                             u"Точность суммы операции",
                                             u"Длина суммы проводки",
                                             u"Точность суммы проводки",
                                             u"Длина валютной суммы проводки",
                                             u"Точность валютной суммы проводки",
                                             u"Длина количества проводки",
                                             u"Точность количества проводки",
                                             u"Param20",
                                             u"Param21",
                                             u"Param22",
                                             u"Param23",
                                             u"Param51",
                                             u"Param52",
                                             u"Количество уровней для отбора проводок"};
  static const char16_t* const kFlags[] = {u"Отбор по сумме операции",
                                           u"Отбор по содержанию операции",
                                           u"Разрешить отбор проводок",
                                           u"Разделять триады сумма операции",
                                           u"Разделять триады сумма проводки",
                                           u"Разделять триады валютной суммы проводки",
                                           u"Разделять триады количества проводки",
                                           u"Отбор по сумме проводки",
                                           u"Отбор по валюте проводки",
                                           u"Отбор по валютной сумме проводки",
                                           u"Отбор по количеству проводки",
                                           u"Сложные проводки",
                                           u"Выбор режима расчета суммы",
                                           u"Отбор проводок по Дебету/Кредиту",
                                           u"Отбор по планам счетов проводки",
                                           u"Количичественный учет только по аналитике"};
  AccountingDefinition& accounting = model.accounting;
  const auto declare = [&accounting](const char16_t* name, AccountingParameterKind kind) {
    for (const AccountingParameter& parameter : accounting.parameters) {
      if (parameter.name == name) return;
    }
    AccountingParameter parameter;
    parameter.name = name;
    parameter.kind = kind;
    parameter.location = accounting.location;
    accounting.parameters.push_back(std::move(parameter));
  };
  for (const char16_t* name : kNumbers) declare(name, AccountingParameterKind::number);
  for (const char16_t* name : kFlags) declare(name, AccountingParameterKind::flag);
}

}  // namespace pelmora77::application
