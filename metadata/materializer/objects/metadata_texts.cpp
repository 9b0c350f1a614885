// Rendering of the metadata texts: the identity ledger is filled first (so that a conflict stops
// the run before anything is planned), then each text is rendered from the model.
#include "metadata/materializer/objects/metadata_texts.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/materializer/names/metadata_identities.h"
#include "metadata/md/materializer_failure.h"

namespace pelmora77::configuration_materializer {
namespace {

using application::ApplicationModel;
using application::MetadataObject;
using application::MetadataParameter;

constexpr char16_t kEnd[] = u"\r\n";

std::u16string decimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string tabs(int count) { return std::u16string(static_cast<size_t>(count), u'\t'); }

void line(std::u16string& out, const std::u16string& text) {
  out += text;
  out += kEnd;
}

void synonym_and_comment(std::u16string& out, const std::u16string& prefix,
                         const std::u16string& comment, const std::u16string& synonym) {
  if (!comment.empty()) line(out, prefix + u"Комментарий: " + quote_text(comment));
  if (!synonym.empty()) line(out, prefix + u"Синоним: " + quote_text(synonym));
}

void catalog_block(std::u16string& out, const MetadataObject& object,
                   const ApplicationModel& model) {
  if (!object.owner_id.empty()) {
    const MetadataObject* owner = find_object_by_kind_and_id(model, u"catalog", object.owner_id);
    if (owner == nullptr || owner->name.empty()) {
      throw_failure(u"md_catalog_owner_projection_incomplete",
                    u"Catalog owner cannot be projected: " + object.id + u"/" + object.owner_id);
    }
    line(out, u"\tВладелец: Справочник." + owner->name);
  }
  if (object.level_count != 0) line(out, u"\tКоличество уровней: " + decimal(object.level_count));
  line(out, std::u16string(u"\tСерии кодов: ") +
                (object.code_series ? u"В пределах подчинения" : u"Во всём справочнике"));
  line(out, u"\tАвтонумерация: " + yes_no_text(object.catalog_auto_numbering));
  if (object.code_length >= 0) line(out, u"\tДлина кода: " + decimal(object.code_length));
  line(out, u"\tДлина наименования: " + decimal(object.description_length));
  line(out, std::u16string(u"\tТип кода: ") + (object.code_is_text ? u"Текстовый" : u"Числовой"));
  line(out,
       u"\tОдна форма для элемента и группы: " + yes_no_text(object.one_form_for_item_and_group));
  line(out, u"\tУникальность кодов: " + yes_no_text(object.unique_codes));
  line(out, u"\tГруппы сверху: " + yes_no_text(object.groups_on_top));
  static const char16_t* const edit_modes[] = {u"В списке", u"В диалоге", u"Обоими способами"};
  if (object.edit_mode < 0 || object.edit_mode > 2) {
    throw_failure(u"md_catalog_edit_mode_invalid", object.id);
  }
  line(out, std::u16string(u"\tСпособ редактирования: ") + edit_modes[object.edit_mode]);
  if (!object.main_presentation_text.empty()) {
    line(out, u"\tОсновное представление: " + object.main_presentation_text);
  }
  // A designation names the form by its name, the form's identity in the tree's object list.
  const std::u16string forms = u"Справочник." + object.name + u".Form.";
  if (!object.choice_form_identity.empty()) {
    line(out, u"\tФорма для выбора: " + forms + object.choice_form_identity);
  }
  if (!object.main_form_identity.empty())
    line(out, u"\tОсновная форма: " + forms + object.main_form_identity);
}

void document_block(std::u16string& out, const MetadataObject& object,
                    const ApplicationModel& model) {
  if (object.number_length != 0) line(out, u"\tДлина номера: " + decimal(object.number_length));
  line(out,
       std::u16string(u"\tТип номера: ") + (object.number_is_text ? u"Текстовый" : u"Числовой"));
  static const char16_t* const periods[] = {u"По всем данного вида", u"В пределах года",
                                            u"В пределах квартала", u"В пределах месяца",
                                            u"В пределах дня"};
  if (object.number_periodicity < 0 || object.number_periodicity > 4) {
    throw_failure(u"md_document_number_period_invalid", object.id);
  }
  line(out, std::u16string(u"\tПериодичность: ") + periods[object.number_periodicity]);
  line(out, u"\tАвтоматическая нумерация: " + yes_no_text(object.auto_numbering));
  line(out, u"\tКонтроль уникальности номеров: " + yes_no_text(object.unique_number_control));
  line(out, u"\tАвтонумерация строк: " + yes_no_text(object.auto_line_numbering));
  line(out, u"\tАвтоудаление движений: " + yes_no_text(object.auto_delete_movements));
  line(out, u"\tРедактировать операцию: " + yes_no_text(object.operation_editable));
  if (object.posting_allowed) line(out, u"\tРазрешить проведение: Да");
  if (object.operational_accounting) line(out, u"\tОперативный учёт: Да");
  if (object.calculation) line(out, u"\tРасчёт: Да");
  if (object.bookkeeping) line(out, u"\tБухгалтерский учёт: Да");
  if (!object.journal_reference.empty()) {
    const MetadataObject* journal =
        find_object_by_kind_and_id(model, u"journal", object.journal_reference);
    if (journal == nullptr) throw_failure(u"md_primary_journal_unresolved", object.id);
    line(out, u"\tЖурнал документов: Журнал." + journal->name);
  }
  if (object.numberer_declared) line(out, u"\tНумератор: Нумератор." + object.numberer_name);
  line(out, u"\tОснование для любого: " + yes_no_text(object.basis_for_any));
  if (!object.basis_links.empty()) {
    out += u"\tЯвляется основанием для: \r\n\t{\r\n\t\tСсылки: \r\n\t\t{\r\n";
    for (const auto& link : object.basis_links) line(out, u"\t\t\t" + link.link_text);
    out += u"\t\t}\r\n\t}\r\n";
  }
  static const char16_t* const modes[] = {u"Всегда", u"Выборочно", u"Только при проведении"};
  if (object.operation_creation_mode >= 1 && object.operation_creation_mode <= 3) {
    line(out,
         std::u16string(u"\tСоздавать операцию: ") + modes[object.operation_creation_mode - 1]);
  }
}

const MetadataParameter* journal_attribute(const MetadataObject& journal,
                                           const application::JournalColumnDefinition& column) {
  for (const auto& attribute : journal.attributes) {
    if (attribute.id == column.id || attribute.name == column.name) return &attribute;
  }
  return nullptr;
}

void journal_columns(std::u16string& out, const MetadataObject& object,
                     const application::JournalDefinition& definition,
                     const ApplicationModel& model) {
  if (definition.columns.empty()) return;
  out += u"\tПоля журнала: \r\n\t{\r\n";
  for (const auto& column : definition.columns) {
    out += u"\t\t" + column.name + u": \r\n\t\t{\r\n";
    if (const MetadataParameter* attribute = journal_attribute(object, column)) {
      synonym_and_comment(out, u"\t\t\t", attribute->comment, attribute->synonym);
      if (!attribute->type_code.empty()) {
        line(out, u"\t\t\tТип: " + type_name_text(attribute->type_code));
      }
      const std::u16string aggregate = aggregate_type_text(*attribute, &model);
      if (!aggregate.empty()) line(out, u"\t\t\tАгрегатный тип: " + aggregate);
      if (attribute->length != 0) line(out, u"\t\t\tДлина: " + decimal(attribute->length));
      if (attribute->precision != 0) line(out, u"\t\t\tТочность: " + decimal(attribute->precision));
    } else if (!column.display_name.empty() && column.display_name != column.name) {
      line(out, u"\t\t\tСиноним: " + quote_text(column.display_name));
    }
    if (!column.sources.empty()) {
      out += u"\t\t\tПоля документов: \r\n\t\t\t{\r\n";
      for (const auto& source : column.sources) {
        const MetadataObject* document =
            find_object_by_kind_and_id(model, u"document", source.document_id);
        if (document == nullptr || source.field_name.empty()) {
          throw_failure(u"md_journal_projection_incomplete",
                        u"Journal field mapping cannot be projected: " + object.id + u"/" +
                            column.id + u"/" + source.document_id);
        }
        line(out, u"\t\t\t\tДокумент." + document->name + u"." + source.field_name);
      }
      out += u"\t\t\t}\r\n";
    }
    out += u"\t\t}\r\n";
  }
  out += u"\t}\r\n";
}

void journal_members(std::u16string& out, const MetadataObject& object,
                     const application::JournalDefinition& definition,
                     const ApplicationModel& model) {
  std::vector<std::u16string> ids = definition.member_document_ids;
  if (definition.includes_all_documents) {
    ids.clear();
    for (const auto& candidate : model.objects) {
      if (candidate.kind == u"document") ids.push_back(candidate.id);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (ids.empty()) return;
  out += u"\tСостав документов: \r\n\t{\r\n";
  for (const auto& id : ids) {
    const MetadataObject* document = find_object_by_kind_and_id(model, u"document", id);
    if (document == nullptr) {
      throw_failure(u"md_journal_projection_incomplete",
                    u"Journal member cannot be projected: " + object.id + u"/" + id);
    }
    line(out, u"\t\tДокумент." + document->name);
  }
  out += u"\t}\r\n";
}

std::u16string constants_text(const ApplicationModel& model) {
  std::u16string out = u"Константы: \r\n{\r\n";
  for (const auto& constant : model.constants) {
    MetadataParameter attribute;
    attribute.name = constant.name;
    attribute.synonym = constant.synonym;
    attribute.comment = constant.comment;
    attribute.type_code = constant.type_code;
    attribute.aggregate_type = constant.aggregate_type;
    attribute.length = constant.length;
    attribute.precision = constant.precision;
    attribute.non_negative = constant.non_negative;
    attribute.digit_grouping = constant.digit_grouping;
    attribute.periodic = constant.periodic;
    describe_attribute(out, attribute, 1, true, &model, nullptr, &constant.distribution_area);
  }
  out += u"}\r\n";
  return out;
}

std::u16string enumerations_text(const ApplicationModel& model) {
  std::u16string out = u"Перечисления: \r\n{\r\n";
  for (const auto& enumeration : model.enumerations) {
    out += u"\t" + enumeration.name + u": \r\n\t{\r\n";
    synonym_and_comment(out, u"\t\t", enumeration.comment, enumeration.synonym);
    out += u"\t\tЗначения перечисления: \r\n\t\t{\r\n";
    for (const auto& value : enumeration.values) {
      out += u"\t\t\t" + value.name + u": \r\n\t\t\t{\r\n";
      synonym_and_comment(out, u"\t\t\t\t", value.comment, value.synonym);
      if (!value.presentation.empty()) {
        line(out, u"\t\t\t\tПредставление: " + quote_text(value.presentation));
      }
      out += u"\t\t\t}\r\n";
    }
    out += u"\t\t}\r\n\t}\r\n";
  }
  out += u"}\r\n";
  return out;
}

std::u16string common_fields_text(const ApplicationModel& model) {
  std::u16string out = u"Общие поля документов: \r\n{\r\n";
  for (const auto& field : model.common_attributes) {
    describe_attribute(out, field, 1, false, &model, nullptr, nullptr);
  }
  out += u"}\r\n";
  return out;
}

std::u16string task_text(const ApplicationModel& model) {
  std::u16string out = u"Описание задачи: \r\n{\r\n\t{\r\n";
  if (!model.task.identifier.empty()) {
    line(out, u"\t\tИдентификатор: " + quote_text(model.task.identifier));
  }
  if (!model.task.comment.empty()) line(out, u"\t\tКомментарий: " + quote_text(model.task.comment));
  if (model.task.rounding_declared) {
    line(out, std::u16string(u"\t\tСпособ округления: ") +
                  (model.task.round_half_up ? u"Округлять 1.5 до 2" : u"Округлять 1.5 до 1"));
  }
  out += u"\t}\r\n}\r\n";
  return out;
}

std::u16string numberers_text(const ApplicationModel& model) {
  std::u16string out = u"Нумераторы: \r\n{\r\n";
  for (const auto& numberer : model.numberers) {
    out += u"\t" + numberer.name + u": \r\n\t{\r\n";
    synonym_and_comment(out, u"\t\t", numberer.comment, numberer.synonym);
    line(out, u"\t\tДлина номера: " + decimal(numberer.number_length));
    line(out, u"\t\tПериодичность: " + numberer.periodicity);
    line(out, std::u16string(u"\t\tТип номера: ") +
                  (numberer.is_text_number ? u"Текстовый" : u"Числовой"));
    line(out, u"\t\tАвтонумерация: " + yes_no_text(numberer.auto_numbering));
    line(out, u"\t\tКонтроль уникальности: " + yes_no_text(numberer.unique_check));
    out += u"\t}\r\n";
  }
  out += u"}\r\n";
  return out;
}

std::u16string selection_graphs_text(const ApplicationModel& model) {
  std::u16string out = u"Графы отбора: \r\n{\r\n";
  for (const auto& graph : model.selection_criteria) {
    out += u"\t" + graph.name + u": \r\n\t{\r\n";
    synonym_and_comment(out, u"\t\t", graph.comment, graph.synonym);
    line(out, u"\t\tТип: " + type_name_text(graph.type));
    line(out, u"\t\tОтбор пустых значений: " + yes_no_text(graph.filter_empty_values));
    out += u"\t\tСсылки: \r\n\t\t{\r\n";
    for (const auto& reference : graph.references) line(out, u"\t\t\t" + reference.target + u": 1");
    out += u"\t\t}\r\n\t}\r\n";
  }
  out += u"}\r\n";
  return out;
}

IdentityLedger record_identities(const ApplicationModel& model,
                                 const std::vector<MetadataObject>& objects,
                                 const AccountingSource& accounting) {
  IdentityLedger ledger;
  ledger.record_identity(u"1", u"Задача");
  for (const auto& object : objects) {
    const std::u16string word = object_kind_word(object.kind);
    if (word.empty()) continue;
    const std::u16string full = word + u"." + object.name;
    ledger.record_identity(object.id, full);
    for (const auto& attribute : object.attributes) {
      ledger.record_identity(attribute.id, full + u"." + attribute.name);
    }
    if (object.kind == u"journal") {
      if (const auto* definition = find_journal_definition(model, object.id)) {
        for (const auto& column : definition->columns) {
          if (journal_attribute(object, column) != nullptr) continue;
          ledger.record_identity(column.id, full + u"." + column.name);
        }
      }
    }
    for (const auto& form : object.form_designations.forms) {
      ledger.record_identity(form.id, full + u".Form." + form.name);
    }
  }
  for (const auto& field : model.common_attributes) {
    ledger.record_identity(field.id, u"ОбщийРеквизитДокумента." + field.name);
  }
  for (const auto& numberer : model.numberers) {
    ledger.record_identity(numberer.id, u"Нумератор." + numberer.name);
  }
  for (const auto& graph : model.selection_criteria) {
    ledger.record_identity(graph.id, u"ГрафаОтбора." + graph.name);
  }
  for (const auto& constant : model.constants) {
    ledger.record_identity(constant.id, u"Константа." + constant.name);
  }
  for (const auto& enumeration : model.enumerations) {
    const std::u16string full = u"Перечисление." + enumeration.name;
    ledger.record_identity(enumeration.id, full);
    for (const auto& value : enumeration.values) {
      ledger.record_identity(value.id, full + u"." + value.name);
    }
  }
  for (const auto& identity : model.accounting.identities) {
    ledger.record_identity(identity.id, identity.identity);
  }
  for (const auto& [id, name] : build_identity_map(model, objects, accounting)) {
    if (name.rfind(u"Бухгалтерия.", 0) == 0) ledger.record_identity(id, name);
  }
  return ledger;
}

std::u16string identity_list_text(const IdentityLedger& ledger) {
  std::u16string out;
  for (const auto& [id, name] : ledger.list) {
    std::u16string number = decimal(id);
    if (number.size() < 10) number.insert(0, 10 - number.size(), u' ');
    out += number + u"\t" + name + kEnd;
  }
  return out;
}

}  // namespace

std::u16string yes_no_text(bool flag) { return flag ? u"Да" : u"Нет"; }

std::u16string quote_text(const std::u16string& text) {
  std::u16string out = u"\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'"') {
      out += u"\"\"";
    } else if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += u"\\n";
      ++i;
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u' ';  // a lone CR would break the tree's line rule
    } else {
      out += c;
    }
  }
  out += u'"';
  return out;
}

std::u16string type_name_text(const std::u16string& type_code) {
  static const std::pair<const char16_t*, const char16_t*> names[] = {
      {u"S", u"Строка"},      {u"N", u"Число"},        {u"D", u"Дата"},
      {u"B", u"Справочник"},  {u"E", u"Перечисление"}, {u"T", u"Счет"},
      {u"O", u"Документ"},    {u"C", u"Календарь"},    {u"A", u"ВидРасчета"},
      {u"K", u"ВидСубконто"}, {u"P", u"ПланСчетов"},   {u"U", u"Неопределенный"},
  };
  if (type_code.empty()) return u"Неопределенный";
  for (const auto& [code, name] : names) {
    if (type_code == code) return name;
  }
  return type_code;
}

const application::JournalDefinition* find_journal_definition(const ApplicationModel& model,
                                                              const std::u16string& id) {
  for (const auto& journal : model.journals) {
    if (journal.id == id) return &journal;
  }
  return nullptr;
}

const MetadataObject* find_object_by_kind_and_id(const ApplicationModel& model,
                                                 const std::u16string& kind,
                                                 const std::u16string& id) {
  for (const auto& object : model.objects) {
    if (object.kind == kind && object.id == id) return &object;
  }
  return nullptr;
}

std::u16string field_reference_text(const ApplicationModel& model,
                                    const field::LogicalFieldRef& field_ref) {
  if (field_ref.kind == field::form::attribute) {
    for (const auto& object : model.objects) {
      for (const auto& attribute : object.attributes) {
        if (attribute.id != field_ref.name) continue;
        return object_kind_word(object.kind) + u"." + object.name + u"." + attribute.name;
      }
    }
    return field_ref.name;
  }
  if (field_ref.kind == field::form::standard) {
    switch (field_ref.number) {
      case 1:
        return u"-2568";
      case 2:
        return u"-2569";
      case 7:
        return u"-2570";
      case 8:
        return u"-2571";
      case 9:
        return u"-2572";
      default:
        return {};
    }
  }
  if (field_ref.kind == field::form::text && field_ref.presentation == u"Содержание") {
    return u"-2670";
  }
  return {};
}

std::u16string aggregate_type_text(const MetadataParameter& given, const ApplicationModel* model) {
  if (model != nullptr && given.type_code == u"T" && !given.aggregate_type.empty()) {
    if (const auto* chart = model->find_chart_of_accounts(given.aggregate_type)) {
      return u"Бухгалтерия.ПланСчетов." + chart->chart_code;
    }
  }
  if (model == nullptr) return given.aggregate_type;
  const MetadataParameter* attribute = &given;
  if (attribute->reference_kind.empty()) {
    for (const auto& object : model->objects) {
      const auto same =
          std::find_if(object.attributes.begin(), object.attributes.end(),
                       [&given](const MetadataParameter& other) { return other.id == given.id; });
      if (same != object.attributes.end()) {
        attribute = &*same;
        break;
      }
    }
  }
  if (!attribute->aggregate_type.empty()) return attribute->aggregate_type;
  const std::u16string& kind = attribute->reference_kind;
  const std::u16string& target = attribute->reference_target;
  if (kind == u"catalog" || kind == u"document") {
    if (const MetadataObject* object = find_object_by_kind_and_id(*model, kind, target)) {
      return (kind == u"catalog" ? u"Справочник." : u"Документ.") + object->name;
    }
    return {};
  }
  if (kind == u"enumeration") {
    for (const auto& enumeration : model->enumerations) {
      if (enumeration.id == target) return u"Перечисление." + enumeration.name;
    }
    return {};
  }
  if (kind == u"account") {
    if (const auto* chart = model->find_chart_of_accounts(target)) {
      return u"Бухгалтерия.ПланСчетов." + chart->chart_code;
    }
  }
  return {};
}

void describe_attribute(std::u16string& out, const MetadataParameter& attribute, int indent,
                        bool feminine, const ApplicationModel* model,
                        const application::SubcontoKindDefinition* subconto_kind,
                        const std::u16string* migration_area) {
  const std::u16string p = tabs(indent);
  line(out, p + attribute.name + u": ");
  line(out, p + u"{");
  synonym_and_comment(out, p + u"\t", attribute.comment, attribute.synonym);
  if (!attribute.type_code.empty()) line(out, p + u"\tТип: " + type_name_text(attribute.type_code));
  const std::u16string aggregate = aggregate_type_text(attribute, model);
  if (!aggregate.empty()) line(out, p + u"\tАгрегатный тип: " + aggregate);
  if (attribute.length != 0) line(out, p + u"\tДлина: " + decimal(attribute.length));
  if (attribute.precision != 0) line(out, p + u"\tТочность: " + decimal(attribute.precision));
  const bool non_negative =
      subconto_kind != nullptr ? subconto_kind->non_negative : attribute.non_negative;
  const bool triads =
      subconto_kind != nullptr ? subconto_kind->digit_grouping : attribute.digit_grouping;
  if (non_negative) line(out, p + u"\tНеотрицательный: Да");
  if (triads) line(out, p + u"\tРазделять триады: Да");
  if (attribute.periodic) {
    line(out, p + (feminine ? u"\tПериодическая: Да" : u"\tПериодический: Да"));
  }
  const std::pair<bool, const char16_t*> flags[] = {
      {attribute.selection, u"\tОтбор: Да"},
      {attribute.sorting, u"\tСортировка: Да"},
      {attribute.for_item, u"\tДля элемента: Да"},
      {attribute.for_group, u"\tДля группы: Да"},
      {attribute.column_total, u"\tИтог по колонке: Да"},
      {attribute.manual_history_change, u"\tРучное изменение истории: Да"},
      {attribute.history_by_documents, u"\tИзменение истории документами: Да"},
  };
  for (const auto& [set, text] : flags) {
    if (set) line(out, p + text);
  }
  if (subconto_kind != nullptr) {
    line(out, p + u"\tБыстрый выбор: " + yes_no_text(subconto_kind->quick_choice));
    line(out, p + u"\tВвод пустых субконто: " + yes_no_text(subconto_kind->empty_input_allowed));
    if (model != nullptr) {
      const std::u16string price = field_reference_text(*model, subconto_kind->price_field);
      if (!price.empty()) line(out, p + u"\tЦена: " + price);
      const std::u16string currency =
          field_reference_text(*model, subconto_kind->currency_price_field);
      if (!currency.empty()) line(out, p + u"\tВалютная цена: " + currency);
      if (!subconto_kind->field_bindings.empty()) {
        line(out, p + u"\tПредставление субконто: ");
        line(out, p + u"\t{");
        for (const auto& row : subconto_kind->field_bindings) {
          line(out, p + u"\t\tПредставление: ");
          line(out, p + u"\t\t{");
          line(out, p + u"\t\t\tПоле: " + field_reference_text(*model, row.field_ref));
          if (!row.title.empty()) line(out, p + u"\t\t\tЗаголовок: " + quote_text(row.title));
          line(out, p + u"\t\t\tС новой строки: " + yes_no_text(row.new_line != 0));
          line(out, p + u"\t\t}");
        }
        line(out, p + u"\t}");
      }
    }
  }
  if (migration_area != nullptr && !migration_area->empty()) {
    line(out, p + u"\tПараметры миграции: ");
    line(out, p + u"\t{");
    line(out, p + u"\t\tОбласть распространения: " + *migration_area);
    line(out, p + u"\t}");
  }
  line(out, p + u"}");
}

void write_attribute_section(std::u16string& out, const MetadataObject& object,
                             const ApplicationModel& model, bool table_part,
                             const std::u16string& title) {
  const bool any = std::any_of(object.attributes.begin(), object.attributes.end(),
                               [table_part](const MetadataParameter& attribute) {
                                 return attribute.table_part == table_part;
                               });
  if (!any) return;
  out += u"\t" + title + u": \r\n\t{\r\n";
  for (const auto& attribute : object.attributes) {
    if (attribute.table_part == table_part) {
      describe_attribute(out, attribute, 2, false, &model, nullptr, nullptr);
    }
  }
  out += u"\t}\r\n";
}

std::u16string describe_metadata_object(const MetadataObject& object,
                                        const ApplicationModel& model) {
  std::u16string out = object.name + u": \r\n{\r\n";
  synonym_and_comment(out, u"\t", object.comment, object.synonym);
  const application::JournalDefinition* definition = nullptr;
  if (object.kind == u"catalog") {
    catalog_block(out, object, model);
  } else if (object.kind == u"document") {
    document_block(out, object, model);
  } else if (object.kind == u"journal") {
    definition = find_journal_definition(model, object.id);
    if (definition != nullptr) line(out, u"\tЖурнал общий: " + yes_no_text(definition->is_common));
    const std::u16string forms = u"Журнал." + object.name + u".Form.";
    if (!object.choice_form_identity.empty()) {
      line(out, u"\tФорма выбора: " + forms + object.choice_form_identity);
    }
    if (!object.main_form_identity.empty()) {
      line(out, u"\tОсновная форма: " + forms + object.main_form_identity);
    }
  }
  if (object.kind == u"document") {
    write_attribute_section(out, object, model, false, u"Атрибуты шапки");
    write_attribute_section(out, object, model, true, u"Атрибуты табличной части");
  } else if (object.kind == u"journal" && definition != nullptr) {
    journal_columns(out, object, *definition, model);
    journal_members(out, object, *definition, model);
  } else if (object.kind == u"journal") {
    write_attribute_section(out, object, model, false, u"Поля журнала");
  } else {
    write_attribute_section(out, object, model, false, u"Атрибуты");
  }
  const auto& forms = object.form_designations.forms;
  if (!forms.empty()) {
    out += u"\tФормы списка: \r\n\t{\r\n";
    for (const auto& form : forms) out += u"\t\t" + form.name + u": \r\n\t\t{\r\n\t\t}\r\n";
    out += u"\t}\r\n";
  }
  out += u"}\r\n";
  return out;
}

std::vector<MetadataTextFile> plan_metadata_texts(const ApplicationModel& model,
                                                  const std::vector<MetadataObject>& objects,
                                                  const AccountingSource& accounting) {
  const IdentityLedger ledger = record_identities(model, objects, accounting);
  std::vector<MetadataTextFile> files;
  files.push_back({u"ОбъектыМетаданных.txt", u"metadata-identities", u"mms-identities-v1",
                   identity_list_text(ledger)});
  for (const auto& object : objects) {
    const std::u16string folder = object_kind_folder(object.kind);
    if (folder.empty()) continue;
    files.push_back({folder + u"\\" + canonical_basename(object.name) + u"\\Структура.mdp",
                     u"metadata-object", u"mms-object-v1",
                     describe_metadata_object(object, model)});
  }
  files.push_back({u"Константы\\Константы.mdp", u"metadata-constants", u"mms-constants-v1",
                   constants_text(model)});
  files.push_back({u"Перечисления\\Перечисления.mdp", u"metadata-enumerations",
                   u"mms-enumerations-v1", enumerations_text(model)});
  if (!model.common_attributes.empty()) {
    files.push_back({u"ОбщиеПоляДокументов\\ОбщиеПоляДокументов.mdp",
                     u"metadata-common-document-fields", u"mms-common-document-fields-v1",
                     common_fields_text(model)});
  }
  files.push_back(
      {u"ОписаниеКонфигурации.mdp", u"metadata-task", u"mms-task-v1", task_text(model)});
  if (!model.numberers.empty()) {
    files.push_back({u"Нумераторы\\Нумераторы.mdp", u"metadata-numberers", u"mms-numberers-v1",
                     numberers_text(model)});
  }
  if (!model.selection_criteria.empty()) {
    files.push_back({u"ГрафыОтбораДокументов\\ГрафыОтбораДокументов.mdp",
                     u"metadata-selection-graphs", u"mms-selection-graphs-v1",
                     selection_graphs_text(model)});
  }
  return files;
}

void export_metadata_texts(const ApplicationModel& model,
                           const std::vector<MetadataObject>& objects,
                           const AccountingSource& accounting, CandidateSet& candidates) {
  for (MetadataTextFile& file : plan_metadata_texts(model, objects, accounting)) {
    add_candidate_text_file(candidates, std::move(file.relpath), std::move(file.kind),
                            kMetadataSourceStream, std::move(file.transformation),
                            std::move(file.text));
  }
}

}  // namespace pelmora77::configuration_materializer
