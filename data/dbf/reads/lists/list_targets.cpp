// The provider's list target and list schema operations: a free-text list kind and object name
// become a confirmed target with its token, and the target's columns are described from the
// table's field layout alone (no record is read).
#include <exception>
#include <filesystem>

#include "data/dbf/bindings/binding_registry.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/bindings/table_logical_fields.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/list_schemas.h"
#include "metadata/model/application_model.h"
#include "platform/file.h"
#include "storage/dbf/dbf_table.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {

namespace {

ListTarget fail(ListTarget target, const std::u16string& message) {
  target.code = u"provider-unavailable";
  target.message = message;
  target.token.clear();
  return target;
}

std::u16string targets_widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

}  // namespace

ListTarget DbfApplicationDataProvider::resolve_list_target(const std::u16string& kind,
                                                           const std::u16string& id) {
  ListTarget target;
  target.kind = normalize_list_kind(kind);
  target.id = id;
  const bool default_list = kind.empty() && id.empty() && !default_object_name_.empty();
  if (target.id.empty() && target.kind != u"journal") target.id = default_object_name_;
  if (!kind.empty() && target.kind.empty()) {
    return fail(target, u"вид списка не поддержан: " + kind);
  }
  if (target.kind == u"account") {
    const application::ChartOfAccountsDefinition* chart =
        model_ ? model_->find_chart_of_accounts(target.id) : nullptr;
    if (chart == nullptr) return fail(target, u"план счетов не найден в метаданных");
    const std::u16string accounts = database::from_fs_path(database::to_fs_path(base_directory_) /
                                                           std::filesystem::path("1SACCS.DBF"));
    if (!platform::file_info(accounts)) {
      return fail(target, u"1SACCS.DBF не найден для чтения плана счетов");
    }
    target.id = chart->id;
    target.code = u"ok";
    target.token = build_list_target_token(target.kind, target.id, option_flag_);
    return target;
  }
  if (target.kind.empty()) {
    if (target.id.empty()) return fail(target, u"идентификатор объекта списка отсутствует");
    const bool catalog = dictionary_map_.find_catalog_table(target.id) != nullptr;
    const bool document = dictionary_map_.find_document_table(target.id) != nullptr;
    if (catalog && document) {
      return fail(target, u"вид объекта неоднозначен в подтвержденной DD-карте");
    }
    if (catalog) {
      target.kind = u"catalog";
    } else if (document) {
      target.kind = u"document";
    } else if (default_list && !dictionary_map_.journal_table.empty()) {
      target.kind = u"journal";
    } else {
      return fail(target, u"объект не найден в подтвержденной DD-карте");
    }
  }
  if (target.kind == u"journal") {
    if (dictionary_map_.journal_table.empty()) {
      return fail(target, u"физическое хранилище объекта не подтверждено");
    }
  } else {
    if (target.id.empty()) return fail(target, u"идентификатор объекта списка отсутствует");
    const std::u16string* table = target.kind == u"catalog"
                                      ? dictionary_map_.find_catalog_table(target.id)
                                      : dictionary_map_.find_document_table(target.id);
    if (table == nullptr) return fail(target, u"физическое хранилище объекта не подтверждено");
  }
  target.code = u"ok";
  target.token = build_list_target_token(target.kind, target.id, option_flag_);
  return target;
}

ListSchema DbfApplicationDataProvider::build_list_schema(const std::u16string& kind,
                                                         const std::u16string& id,
                                                         bool with_columns) {
  const ListTarget target = resolve_list_target(kind, id);
  ListSchema schema;
  if (target.code != u"ok") {
    schema.code = target.code;
    schema.message = target.message;
    schema.token = target.token;
    return schema;
  }
  if (target.kind == u"account") {
    schema = build_account_list_schema(model_.get());
    schema.token = target.token;
    return schema;
  }
  try {
    const std::u16string* table =
        target.kind == u"catalog"    ? dictionary_map_.find_catalog_table(target.id)
        : target.kind == u"document" ? dictionary_map_.find_document_table(target.id)
                                     : &dictionary_map_.journal_table;
    const database::Table layout = database::read_table(database::to_fs_path(*table), false);
    if (with_columns) {
      static const application::ApplicationModel kNoModel;
      static const BindingRegistry kNoBindings;
      const int32_t kind_code = target.kind == u"catalog"    ? object_kind::catalog
                                : target.kind == u"document" ? object_kind::document_header
                                                             : object_kind::journal;
      for (TableLogicalField& field : describe_table_logical_fields(
               layout.fields, kind_code, target.id, model_ ? *model_ : kNoModel,
               bindings_ ? *bindings_ : kNoBindings)) {
        schema.columns.push_back({std::move(field.field), std::move(field.caption)});
      }
    }
    schema.code = u"ok";
    schema.token = build_data_map_token(layout.fields, target.kind, target.id, option_flag_, {});
  } catch (const std::exception& error) {
    schema = ListSchema{};
    schema.code = u"provider-error";
    schema.message = targets_widen(error.what());
  }
  return schema;
}

ListSchema DbfApplicationDataProvider::describe_list_schema(const std::u16string& kind,
                                                            const std::u16string& id) {
  return build_list_schema(kind, id, true);
}

ListSchema DbfApplicationDataProvider::describe_list_storage_schema(const std::u16string& kind,
                                                                    const std::u16string& id) {
  return build_list_schema(kind, id, false);
}

}  // namespace pelmora77::data
