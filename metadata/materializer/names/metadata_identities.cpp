// Identity recording and the identity maps of the configuration writer.
#include "metadata/materializer/names/metadata_identities.h"

#include <algorithm>

#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

std::u16string decimal_text(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string dot_count(const std::u16string& text) {
  return decimal_text(static_cast<uint64_t>(std::count(text.begin(), text.end(), u'.')));
}

bool is_metadata_id(const std::u16string& text) {
  if (text.empty()) return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    if (value > 0xFFFFFFFFull) return false;
  }
  return true;
}

}  // namespace

uint32_t parse_metadata_id(const std::u16string& id_text) {
  if (id_text.empty()) {
    throw_failure(u"metadata_identity_invalid", u"Metadata ID is not decimal: " + id_text);
  }
  uint64_t value = 0;
  for (char16_t c : id_text) {
    if (c < u'0' || c > u'9') {
      throw_failure(u"metadata_identity_invalid", u"Metadata ID is not decimal: " + id_text);
    }
    value = value * 10 + static_cast<uint64_t>(c - u'0');
    if (value > 0xFFFFFFFFull) {
      throw_failure(u"metadata_identity_invalid", u"Metadata ID is out of range: " + id_text);
    }
  }
  return static_cast<uint32_t>(value);
}

std::u16string identity_class(const std::u16string& full_name) {
  static const std::pair<const char16_t*, const char16_t*> classes[] = {
      {u"Документ", u"document"},
      {u"Справочник", u"catalog"},
      {u"Журнал", u"journal"},
      {u"Отчет", u"report"},
      {u"Обработка", u"processing"},
      {u"Константа", u"constant"},
      {u"Перечисление", u"enumeration"},
      {u"ВидСубконто", u"subconto"},
      {u"ОбщийРеквизитДокумента", u"common-document-field"},
      {u"Задача", u"task"},
  };
  const std::u16string head = full_name.substr(0, full_name.find(u'.'));
  for (const auto& [word, name] : classes) {
    if (head == word) return name;
  }
  return u"accounting-or-unknown";
}

std::u16string object_kind_word(const std::u16string& kind) {
  if (kind == u"catalog") return u"Справочник";
  if (kind == u"document") return u"Документ";
  if (kind == u"journal") return u"Журнал";
  if (kind == u"report") return u"Отчет";
  if (kind == u"processing") return u"Обработка";
  return {};
}

void IdentityLedger::record_identity(const std::u16string& id_text,
                                     const std::u16string& full_name) {
  const uint32_t id = parse_metadata_id(id_text);
  const auto existing = by_id.find(id);
  if (existing != by_id.end()) {
    if (existing->second == full_name) return;
    throw_failure(u"metadata_identity_conflict",
                  u"Duplicate metadata ID " + id_text + u";existing_class=" +
                      identity_class(existing->second) + u";existing_depth=" +
                      dot_count(existing->second) + u";incoming_class=" +
                      identity_class(full_name) + u";incoming_depth=" + dot_count(full_name));
  }
  by_id.emplace(id, full_name);
  const auto named = by_name.find(full_name);
  if (named != by_name.end()) {
    throw_failure(u"metadata_identity_conflict", u"Duplicate metadata identity;existing_id=" +
                                                     decimal_text(named->second) +
                                                     u";incoming_id=" + id_text);
  }
  by_name.emplace(full_name, id);
  list.emplace_back(id, full_name);
}

std::map<std::u16string, std::u16string> build_identity_map(
    const application::ApplicationModel& model,
    const std::vector<application::MetadataObject>& objects, const AccountingSource& accounting) {
  std::map<std::u16string, std::u16string> map;
  const auto add = [&map](const std::u16string& id, std::u16string name) {
    map.emplace(id, std::move(name));
  };
  for (const auto& object : objects) {
    const std::u16string word = object_kind_word(object.kind);
    if (word.empty()) continue;
    const std::u16string full = word + u"." + object.name;
    add(object.id, full);
    for (const auto& attribute : object.attributes) add(attribute.id, full + u"." + attribute.name);
  }
  for (const auto& constant : model.constants) add(constant.id, u"Константа." + constant.name);
  for (const auto& enumeration : model.enumerations) {
    const std::u16string full = u"Перечисление." + enumeration.name;
    add(enumeration.id, full);
    for (const auto& value : enumeration.values) add(value.id, full + u"." + value.name);
  }
  const auto cell = [](const MmsRow& row, size_t index) {
    return index < row.size() ? row[index] : std::u16string();
  };
  for (const auto& plan : accounting.plans) {
    const std::u16string chart = u"Бухгалтерия.ПланСчетов." + cell(plan.row, 1);
    add(cell(plan.row, 0), chart);
    for (const auto& account : plan.accounts) {
      add(cell(account.row, 0), chart + u".Accounts." + cell(account.row, 4));
    }
  }
  for (const auto& row : accounting.posting_parameters) {
    add(cell(row, 0), u"Бухгалтерия.Проводка." + cell(row, 1));
  }
  for (const auto& row : accounting.posting_fixed_fields) {
    const std::u16string name = cell(row, 1);
    if (name == u"ПланСчетов") {
      add(cell(row, 0), u"Бухгалтерия.ПланСчетов");
    } else if (name == u"Валюта") {
      add(cell(row, 0), u"Бухгалтерия.Валюта");
    } else {
      add(cell(row, 0), u"Бухгалтерия.Проводка." + name);
    }
  }
  for (const auto& row : accounting.subconto_kinds) {
    add(cell(row, 0), u"Бухгалтерия.ВидСубконто." + cell(row, 1));
  }
  for (const auto& row : accounting.first_form_rows) {
    add(cell(row, 0), u"Бухгалтерия.ФормыСпискаСчетов." + cell(row, 1));
  }
  for (const auto& row : accounting.third_form_rows) {
    add(cell(row, 0), u"Бухгалтерия.ФормыСпискаПроводок." + cell(row, 1));
  }
  add(u"7", u"Бухгалтерия.Операция.ФормаСписка");
  for (const auto& row : accounting.journal_rows) {
    add(cell(row, 0), u"Бухгалтерия.Операция.ФормаСписка.Form." + cell(row, 1));
  }
  return map;
}

std::map<uint32_t, std::u16string> build_numeric_identity_map(
    const application::ApplicationModel& model) {
  std::map<uint32_t, std::u16string> map;
  const auto add = [&map](const std::u16string& id, std::u16string name) {
    if (is_metadata_id(id)) map.emplace(parse_metadata_id(id), std::move(name));
  };
  for (const auto& object : model.objects) {
    const std::u16string word = object_kind_word(object.kind);
    if (word.empty()) continue;
    const std::u16string full = word + u"." + object.name;
    add(object.id, full);
    for (const auto& attribute : object.attributes) add(attribute.id, full + u"." + attribute.name);
    for (const auto& form : object.form_designations.forms) {
      add(form.id, full + u".Form." + form.name);
    }
  }
  for (const auto& constant : model.constants) add(constant.id, u"Константа." + constant.name);
  for (const auto& enumeration : model.enumerations) {
    const std::u16string full = u"Перечисление." + enumeration.name;
    add(enumeration.id, full);
    for (const auto& value : enumeration.values) add(value.id, full + u"." + value.name);
  }
  for (const auto& field : model.common_attributes) {
    add(field.id, u"ОбщийРеквизитДокумента." + field.name);
  }
  for (const auto& identity : model.accounting.identities) add(identity.id, identity.identity);
  return map;
}

}  // namespace pelmora77::configuration_materializer
