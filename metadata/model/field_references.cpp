// Field and type reference resolution over a loaded model. Field resolution runs an ordered list
// of steps per kind of owner; the first step whose condition holds decides, so the order of the
// steps is the contract (an attribute named "Код" beats the standard code field, for example).
#include "metadata/model/field_references.h"

#include <array>
#include <vector>

#include "metadata/model/name_keys.h"

namespace pelmora77::application {

namespace {

using field::LogicalFieldRef;

// The fixed ids of the accounting operation and posting fields, in the order they are compared.
constexpr std::array<const char16_t*, 12> kAccountingFieldIds = {
    u"-2670", u"-2672", u"-3159", u"-2685", u"-2683", u"-2686",
    u"-2684", u"-2687", u"-3158", u"-2689", u"-2688", u"-2690"};

bool is_accounting_field_id(const std::u16string& id) {
  for (const char16_t* fixed : kAccountingFieldIds) {
    if (id == fixed) return true;
  }
  return false;
}

bool is_any_of(const std::u16string& name, std::initializer_list<const char16_t*> words) {
  for (const char16_t* word : words) {
    if (equal_folded(name, word)) return true;
  }
  return false;
}

bool is_positive_identifier(const std::u16string& identifier) {
  return !identifier.empty() && identifier[0] != u'-';
}

// An empty given name matches no attribute: an unnamed control must not bind the one attribute
// that happens to have no title.
bool folded_name_matches(const std::u16string& candidate, const std::u16string& name) {
  return !name.empty() && equal_folded(candidate, name);
}

bool object_attribute_matches(const MetadataParameter& attribute, AttributeMatch mode,
                              const std::u16string& name, const std::u16string& identifier) {
  switch (mode) {
    case AttributeMatch::by_name:
      return folded_name_matches(attribute.name, name);
    case AttributeMatch::by_alias:
      return folded_name_matches(attribute.alias, name) ||
             folded_name_matches(attribute.title, name);
    case AttributeMatch::by_identifier:
      return is_positive_identifier(identifier) && attribute.id == identifier;
  }
  return false;
}

bool accounting_attribute_matches(const MetadataParameter& attribute, AttributeMatch mode,
                                  const std::u16string& name, const std::u16string& identifier) {
  switch (mode) {
    case AttributeMatch::by_name:
      return folded_name_matches(attribute.name, name) ||
             (is_positive_identifier(identifier) && attribute.id == identifier);
    case AttributeMatch::by_alias:
      return folded_name_matches(attribute.alias, name) ||
             folded_name_matches(attribute.title, name) ||
             folded_name_matches(attribute.synonym, name);
    case AttributeMatch::by_identifier:
      return false;
  }
  return false;
}

const MetadataObject* find_object_by_id(const ApplicationModel& model, const std::u16string& kind,
                                        const std::u16string& id) {
  for (const MetadataObject& object : model.objects) {
    if (object.kind == kind && object.id == id) return &object;
  }
  return nullptr;
}

bool is_document_or_journal(const std::u16string& kind) {
  return kind == u"document" || kind == u"journal";
}

// The decimal digits only, with at least one digit other than "0".
bool is_numeric_field_id(const std::u16string& id) {
  if (!is_decimal_digits(id)) return false;
  for (char16_t c : id) {
    if (c != u'0') return true;
  }
  return false;
}

std::optional<LogicalFieldRef> resolve_accounting_journal_field(const ApplicationModel& model,
                                                                const std::u16string& name,
                                                                const std::u16string& id) {
  if (id == u"-2669") return LogicalFieldRef::standard_field(8);
  if (id == u"-2671") return LogicalFieldRef::standard_field(9);
  if (id == u"-2574") return LogicalFieldRef::standard_field(10);
  if (id == u"-2570") return LogicalFieldRef::standard_field(7);
  for (const MetadataParameter& attribute : model.common_attributes) {
    if (attribute.id == id) return LogicalFieldRef::attribute_field(attribute.id);
  }
  for (const MetadataParameter& attribute : model.accounting.posting_attributes) {
    if (attribute.id == id) return LogicalFieldRef::attribute_field(attribute.id);
  }
  if (is_accounting_field_id(id)) return LogicalFieldRef::attribute_field(id);
  if (!name.empty()) return LogicalFieldRef::named_field(name);
  return std::nullopt;
}

std::optional<LogicalFieldRef> resolve_account_field(const ApplicationModel& model,
                                                     const std::u16string& name,
                                                     const std::u16string& id) {
  if (id == u"-2638" || equal_folded(name, u"Код")) return LogicalFieldRef::standard_field(1);
  if (id == u"-2639" || equal_folded(name, u"Наименование")) {
    return LogicalFieldRef::standard_field(2);
  }
  if (id == u"-2647" || equal_folded(name, u"Активный")) {
    return LogicalFieldRef::named_field(u"Активность");
  }
  for (const char16_t* word : {u"Валютный", u"Количественный", u"Забалансовый", u"Субконто1",
                               u"Субконто2", u"Субконто3"}) {
    if (equal_folded(name, word)) return LogicalFieldRef::named_field(word);
  }
  const MetadataParameter* attribute =
      find_accounting_attribute(model, AttributeMatch::by_name, name, id);
  if (attribute == nullptr) {
    attribute = find_accounting_attribute(model, AttributeMatch::by_alias, name, id);
  }
  if (attribute != nullptr) return LogicalFieldRef::attribute_field(attribute->id);
  if (is_src_metadata_id(id) && !name.empty()) return LogicalFieldRef::named_field(name);
  return std::nullopt;
}

// The standard fields that a field id or a fixed name selects before any attribute is searched.
std::optional<LogicalFieldRef> standard_field_before_search(const std::u16string& kind,
                                                            const std::u16string& name,
                                                            const std::u16string& id) {
  const bool document_or_journal = is_document_or_journal(kind);
  if (kind == u"catalog") {
    if (id == u"-2568") return LogicalFieldRef::standard_field(1);
    if (id == u"-2569") return LogicalFieldRef::standard_field(2);
  }
  if (document_or_journal && (id == u"-2567" || equal_folded(name, u"Пиктограмма"))) {
    return LogicalFieldRef::named_field(u"Пиктограмма");
  }
  if (document_or_journal) {
    if (id == u"-2570") return LogicalFieldRef::standard_field(7);
    if (id == u"-2571") return LogicalFieldRef::standard_field(8);
    if (id == u"-2573") return LogicalFieldRef::standard_field(9);
  }
  if (kind == u"document") {
    if (id == u"-2669") return LogicalFieldRef::standard_field(8);
    // A document's form may show the fields of the operation it writes.
    if (id == u"-2671") return LogicalFieldRef::standard_field(9);
    if (is_accounting_field_id(id)) return LogicalFieldRef::attribute_field(id);
    if (id == u"-2572" || is_any_of(name, {u"НомерСтроки", u"LINENO"})) {
      return LogicalFieldRef::standard_field(12);
    }
  }
  if (is_any_of(name, {u"ПометкаУдаления", u"ISMARK"})) return LogicalFieldRef::standard_field(6);
  if (document_or_journal) {
    if (is_any_of(name, {u"Проведен", u"Проведение", u"CLOSED"})) {
      return LogicalFieldRef::standard_field(11);
    }
    if (is_any_of(name, {u"ВидДок", u"IDDOCDEF"})) return LogicalFieldRef::standard_field(10);
  }
  return std::nullopt;
}

// The standard fields that only a name selects, once no attribute has that name or id.
std::optional<LogicalFieldRef> standard_field_after_search(const std::u16string& kind,
                                                           const std::u16string& name) {
  if (is_document_or_journal(kind)) {
    if (equal_folded(name, u"ВидДокумента")) return LogicalFieldRef::standard_field(10);
    if (is_any_of(name, {u"Номер", u"НомерДок"})) return LogicalFieldRef::standard_field(7);
    if (is_any_of(name, {u"Дата", u"ДатаДок"})) return LogicalFieldRef::standard_field(8);
    if (is_any_of(name, {u"Время", u"ВремяДок"})) return LogicalFieldRef::standard_field(9);
  }
  if (kind == u"catalog") {
    if (equal_folded(name, u"Код")) return LogicalFieldRef::standard_field(1);
    if (equal_folded(name, u"Наименование")) return LogicalFieldRef::standard_field(2);
  }
  return std::nullopt;
}

std::optional<LogicalFieldRef> resolve_plain_object_field(const ApplicationModel& model,
                                                          const MetadataObject& object,
                                                          const std::u16string& kind,
                                                          const std::u16string& name,
                                                          const std::u16string& id) {
  if (id == u"0") {
    if (name.empty()) return std::nullopt;
    return LogicalFieldRef::named_field(name);
  }
  if (auto standard = standard_field_before_search(kind, name, id)) return standard;
  for (AttributeMatch mode : {AttributeMatch::by_name, AttributeMatch::by_identifier}) {
    const MetadataParameter* found = nullptr;
    if (!find_object_attribute(model, object, kind, mode, name, id, found)) return std::nullopt;
    if (found != nullptr) return LogicalFieldRef::attribute_field(found->id);
  }
  if (auto standard = standard_field_after_search(kind, name)) return standard;
  if (!name.empty() &&
      ((kind == u"journal" && id.empty()) || kind == u"report" || kind == u"processing")) {
    return LogicalFieldRef::named_field(name);
  }
  const MetadataParameter* found = nullptr;
  if (!find_object_attribute(model, object, kind, AttributeMatch::by_alias, name, id, found)) {
    return std::nullopt;
  }
  if (found != nullptr) return LogicalFieldRef::attribute_field(found->id);
  if (name.empty()) return std::nullopt;
  const bool numeric = is_numeric_field_id(id);
  if ((kind == u"catalog" || kind == u"document") && (id.empty() || id == u"-1" || numeric)) {
    return LogicalFieldRef::named_field(name);
  }
  if (kind == u"journal" && numeric) return LogicalFieldRef::named_field(name);
  return std::nullopt;
}

}  // namespace

const MetadataParameter* find_accounting_attribute(const ApplicationModel& model,
                                                   AttributeMatch mode, const std::u16string& name,
                                                   const std::u16string& identifier) {
  const MetadataParameter* found = nullptr;
  for (const MetadataParameter& attribute : model.accounting.account_attributes) {
    if (!accounting_attribute_matches(attribute, mode, name, identifier)) continue;
    if (found != nullptr) return nullptr;
    found = &attribute;
  }
  return found;
}

bool find_object_attribute(const ApplicationModel& model, const MetadataObject& object,
                           const std::u16string& kind, AttributeMatch mode,
                           const std::u16string& name, const std::u16string& identifier,
                           const MetadataParameter*& found) {
  found = nullptr;
  const auto visit = [&](const std::vector<MetadataParameter>& attributes) {
    for (const MetadataParameter& attribute : attributes) {
      if (!object_attribute_matches(attribute, mode, name, identifier)) continue;
      if (found != nullptr) return false;
      found = &attribute;
    }
    return true;
  };
  if (!visit(object.attributes)) {
    found = nullptr;
    return false;
  }
  if (is_document_or_journal(kind) && !visit(model.common_attributes)) {
    found = nullptr;
    return false;
  }
  return true;
}

std::optional<field::LogicalFieldRef> resolve_object_field(const ApplicationModel& model,
                                                           const std::u16string& kind,
                                                           const std::u16string& object_id,
                                                           const std::u16string& field_name,
                                                           const std::u16string& field_id) {
  if (kind == u"accounting_operation_journal" || kind == u"accounting_posting_journal") {
    return resolve_accounting_journal_field(model, field_name, field_id);
  }
  if (kind == u"account" && model.find_chart_of_accounts(object_id) != nullptr) {
    return resolve_account_field(model, field_name, field_id);
  }
  const MetadataObject* object = find_object_by_id(model, kind, object_id);
  if (object == nullptr) return std::nullopt;
  return resolve_plain_object_field(model, *object, kind, field_name, field_id);
}

bool resolve_type_designation(const std::u16string& designation, const ApplicationModel& model,
                              std::u16string* kind, std::u16string* id) {
  if (kind == nullptr || id == nullptr) return false;
  const std::vector<std::u16string> segments = split_identity(designation);
  const std::u16string& root = segments.front();
  if (segments.size() == 2 && (root == u"Справочник" || root == u"Документ")) {
    const std::u16string object_kind = root == u"Справочник" ? u"catalog" : u"document";
    const MetadataObject* object = model.find_object_folded(object_kind, segments[1]);
    if (object == nullptr) return false;
    *kind = object_kind;
    *id = object->id;
    return true;
  }
  if (segments.size() == 2 && root == u"Перечисление") {
    const EnumerationDefinition* enumeration = model.find_enumeration(segments[1]);
    if (enumeration == nullptr) return false;
    *kind = u"enumeration";
    *id = enumeration->id;
    return true;
  }
  if (root != u"Бухгалтерия") return false;
  for (const AccountingIdentity& identity : model.accounting.identities) {
    if (identity.identity != designation) continue;
    *kind = u"accounting";
    *id = identity.id;
    return true;
  }
  return false;
}

}  // namespace pelmora77::application
