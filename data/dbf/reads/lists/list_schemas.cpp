// List kinds, data-map tokens and the chart-of-accounts list schema.
#include "data/dbf/reads/lists/list_schemas.h"

#include <array>
#include <string_view>

#include "data/dbf/bindings/name_keys.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_field.h"

namespace pelmora77::data {

namespace {

struct KindWords {
  std::u16string_view kind;
  std::array<std::u16string_view, 9> words;
};

constexpr KindWords kKindWords[] = {
    {u"catalog",
     {u"catalog", u"catalogs", u"reference", u"references", u"directory", u"directories", u"ref",
      u"справочник", u"справочники"}},
    {u"document", {u"document", u"documents", u"doc", u"docs", u"документ", u"документы"}},
    {u"journal",
     {u"journal", u"journals", u"documentjournal", u"documentjournals", u"журнал", u"журналы",
      u"журналдокументов", u"журналыдокументов"}},
    {u"account", {u"account", u"accounts", u"chartofaccounts", u"счет", u"счета", u"плансчетов"}},
};

const char16_t* dd_word(bool confirmed) { return confirmed ? u"confirmed" : u"explicit"; }

std::u16string first_non_empty(const application::MetadataParameter& attribute) {
  for (const std::u16string* text :
       {&attribute.synonym, &attribute.title, &attribute.alias, &attribute.name}) {
    if (!text->empty()) return *text;
  }
  return {};
}

}  // namespace

std::u16string normalize_list_kind(const std::u16string& kind) {
  const std::u16string key = normalize_name_key(kind);
  if (key.empty()) return {};
  for (const KindWords& entry : kKindWords) {
    for (std::u16string_view word : entry.words) {
      if (!word.empty() && key == word) return std::u16string(entry.kind);
    }
  }
  return {};
}

std::u16string build_data_map_token(const std::vector<database::Field>& layout,
                                    const std::u16string& kind, const std::u16string& id,
                                    bool confirmed,
                                    const std::vector<field::LogicalFieldRef>& fields) {
  const std::u16string identity_field = kind == u"catalog" ? u"ID" : u"IDDOC";
  std::u16string token = u"data-map-v2;kind=" + kind + u";id=" + id + u";dd=" + dd_word(confirmed);
  token += u";identity=";
  token += find_dbf_field(layout, identity_field) >= 0 ? u"available" : u"missing";
  token += u";fields=";
  if (fields.empty()) {
    token += u"none";
    return token;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) token += u',';
    token += describe_storage_route(fields[i]);
  }
  return token;
}

std::u16string build_list_target_token(const std::u16string& kind, const std::u16string& id,
                                       bool confirmed) {
  if (kind == u"account") {
    return u"account-list-target-v1;chart=" + id + u";dd=" + dd_word(confirmed);
  }
  return u"list-target-v2;kind=" + kind + u";id=" + id + u";dd=" + dd_word(confirmed);
}

ListSchema build_account_list_schema(const application::ApplicationModel* model) {
  ListSchema schema;
  schema.code = u"ok";
  schema.token = u"account-list-schema-v2";
  schema.columns.push_back({field::LogicalFieldRef::standard_field(1), u"Код"});
  schema.columns.push_back({field::LogicalFieldRef::standard_field(2), u"Наименование"});
  for (const char16_t* name : {u"Валютный", u"Количественный", u"Забалансовый", u"Активность",
                               u"Субконто1", u"Субконто2", u"Субконто3"}) {
    schema.columns.push_back({field::LogicalFieldRef::named_field(name), name});
  }
  if (model == nullptr) return schema;
  for (const application::MetadataParameter& attribute : model->accounting.account_attributes) {
    std::u16string title = first_non_empty(attribute);
    if (attribute.id.empty() || title.empty()) {
      schema.code = u"logical-field-unresolved";
      schema.message = u"объявленный реквизит счета не имеет логической идентичности";
      return schema;
    }
    schema.columns.push_back({field::LogicalFieldRef::attribute_field(attribute.id), title});
  }
  return schema;
}

}  // namespace pelmora77::data
