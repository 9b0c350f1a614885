// The chart-of-accounts list page: the accounts of one chart read from 1SACCS.DBF in storage
// order, each with its parent from LEVEL, narrowed by the code filter, the search and a parent
// group, checked account by account when the session holds a policy, and cut into pages by
// cursor, position or the selected row. 1SACCS.DBF is read anew on every call.
#include "data/dbf/reads/lists/account_page.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "core/text/text.h"
#include "data/accounts/account_lookup.h"
#include "data/accounts/account_texts.h"
#include "data/accounts/posting_access.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/reads/lists/list_schemas.h"
#include "data/dbf/values/identity_text.h"
#include "storage/dbf/dbf_field_text.h"
#include "storage/dbf/dbf_table.h"
#include "storage/dbf/row_selection.h"
#include "storage/transaction/read_coordination.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

const char16_t kDenied[] = u"access_denied";
const char16_t kUnresolved[] = u"access_policy_unresolved";

std::u16string widen(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

DataPage fail(std::u16string code, std::u16string message, std::u16string detail) {
  DataPage page = make_error_page(std::move(code), std::move(message));
  page.plan = std::move(detail);
  return page;
}

std::u16string account_lower(const std::u16string& text) {
  return value::to_lower_case(text.data(), text.size());
}

std::u16string text_of(const database::Row& row, uint32_t field) {
  return field_value_to_text(row.values[field]);
}

std::u16string trimmed(const database::Row& row, uint32_t field) {
  return trim_white_space(text_of(row, field));
}

// The level as a signed decimal prefix ("12abc" is 12); none without digits, on overflow or
// below 1.
int32_t parse_level(const std::u16string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t level = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
    level = level * 10 + (text[i] - u'0');
    if (level > INT32_MAX) throw std::runtime_error("1SACCS account hierarchy level is invalid");
  }
  if (negative) level = -level;
  if (digits == 0 || level < 1)
    throw std::runtime_error("1SACCS account hierarchy level is invalid");
  return static_cast<int32_t>(level);
}

std::u16string activity_text(const std::u16string& active) {
  if (active == u"1") return u"А";
  if (active == u"2") return u"П";
  if (active == u"3") return u"АП";
  return active;
}

// A cell the page computes: its text is also its stored text, so that the presentation step,
// which gives a plain column the stored text, keeps what the page shows.
FieldValue text_cell(std::u16string text) {
  FieldValue cell;
  cell.stored = text;
  cell.display = std::move(text);
  return cell;
}

FieldValue attribute_cell(const database::Row& row, uint32_t field) {
  const database::FieldValue value = row.values[field];
  FieldValue cell;
  cell.display = field_value_to_text(value);
  cell.stored = utf8_to_utf16(value.text);
  cell.raw = value.raw;
  return cell;
}

struct AccountEntry {
  size_t row = 0;
  const application::AccountDefinition* declared = nullptr;
  std::u16string identity;  // plan, one blank, account id
  std::u16string code;
  std::u16string parent;
  bool folder = false;
};

struct Columns {
  uint32_t id = 0, plan = 0, code = 0, name = 0, currency = 0, quantity = 0, folder = 0,
           metadata = 0, active = 0, level = 0;
  std::vector<std::optional<uint32_t>> attributes;
};

uint32_t require_column(const database::Table& table, const char* name) {
  const std::optional<uint32_t> index = database::find_field_index(table, name);
  if (!index) throw std::runtime_error("1SACCS account list schema is incomplete");
  return *index;
}

Columns locate_columns(const database::Table& table, const std::vector<std::string>& attributes) {
  Columns columns;
  columns.id = require_column(table, "ID");
  columns.plan = require_column(table, "PLANID");
  columns.code = require_column(table, "SCHKOD");
  columns.name = require_column(table, "SCHIM");
  columns.currency = require_column(table, "SCHV");
  columns.quantity = require_column(table, "SCHKOL");
  columns.folder = require_column(table, "ISFOLDER");
  columns.metadata = require_column(table, "MDID");
  columns.active = require_column(table, "ACTIVE");
  columns.level = require_column(table, "LEVEL");
  for (const std::string& name : attributes) {
    columns.attributes.push_back(database::find_field_index(table, name));
  }
  return columns;
}

// The trimmed PLANID and ID of a live row, read once for the scans of one page.
struct RowKey {
  std::u16string plan;
  std::u16string id;
};

std::vector<RowKey> read_row_keys(const database::Table& table, const Columns& columns) {
  std::vector<RowKey> keys(table.rows.size());
  for (size_t number = 0; number < table.rows.size(); ++number) {
    const database::Row& row = table.rows[number];
    if (row.deleted) continue;
    keys[number].plan = trimmed(row, columns.plan);
    keys[number].id = trimmed(row, columns.id);
  }
  return keys;
}

// Identity to parent identity of every account of the plan, from the storage order and LEVEL.
std::map<std::u16string, std::u16string> link_parents(const database::Table& table,
                                                      const Columns& columns,
                                                      const std::vector<RowKey>& keys,
                                                      const std::u16string& plan_id) {
  std::map<std::u16string, std::u16string> parents;
  std::vector<std::u16string> path;
  for (size_t number = 0; number < table.rows.size(); ++number) {
    const database::Row& row = table.rows[number];
    if (row.deleted || keys[number].plan != plan_id) continue;
    const std::u16string& id = keys[number].id;
    if (id.empty()) continue;
    const int32_t level = parse_level(trimmed(row, columns.level));
    std::u16string parent;
    if (static_cast<size_t>(level - 1) > path.size()) {
      if (!path.empty()) throw std::runtime_error("1SACCS account hierarchy is invalid");
      path = {id};
    } else if (level > 1) {
      parent = plan_id + u" " + path[static_cast<size_t>(level - 2)];
      path.resize(static_cast<size_t>(level - 1));
      path.push_back(id);
    } else {
      path = {id};
    }
    parents.emplace(plan_id + u" " + id, std::move(parent));
  }
  return parents;
}

}  // namespace

std::u16string base36_to_decimal_text(const std::u16string& text) {
  const std::u16string value = trim_white_space(text);
  if (value == u"0") return u"0";
  return account::canonical_base36_id(value).value_or(u"");
}

bool field_value_means_true(const database::FieldValue& value) {
  const std::u16string key = normalize_name_key(field_value_to_text(value));
  return key == u"1" || key == u"t" || key == u"true";
}

bool account_code_filter_accepts(const JournalPageRequest& request, const std::u16string& code) {
  for (const FilterCondition& condition : request.and_conditions) {
    if (!condition.has_field || condition.field != field::LogicalFieldRef::standard_field(1)) {
      continue;
    }
    const std::u16string wanted =
        trim_white_space(condition.value.plain.empty() && condition.value.has_typed
                             ? v7value_text(condition.value.typed)
                             : condition.value.plain);
    if (wanted.empty()) continue;
    if (account_lower(wanted) == account_lower(code)) continue;
    const std::optional<std::u16string> wanted_key = account_digit_key(wanted);
    if (wanted_key && wanted_key == account_digit_key(code)) continue;
    return false;
  }
  return true;
}

bool account_search_accepts(const std::u16string& code, const std::u16string& code_and_name,
                            const std::u16string& search) {
  if (search.empty()) return true;
  if (!code_and_name.empty() &&
      account_lower(code_and_name).find(account_lower(search)) != std::u16string::npos) {
    return true;
  }
  const std::optional<std::u16string> search_key = account_digit_key(search);
  const std::optional<std::u16string> code_key = account_digit_key(code);
  return search_key && code_key && code_key->compare(0, search_key->size(), *search_key) == 0;
}

bool select_account_list_columns(std::vector<AccountListColumn>& columns,
                                 const std::vector<field::LogicalFieldRef>& requested,
                                 const ListSchema& schema, std::u16string* diagnostics) {
  columns.clear();
  if (requested.empty()) {
    for (size_t i = 0; i < schema.columns.size(); ++i) columns.push_back({i, true});
    return true;
  }
  for (const field::LogicalFieldRef& wanted : requested) {
    std::optional<size_t> found;
    for (size_t i = 0; i < schema.columns.size() && !found; ++i) {
      if (schema.columns[i].field == wanted) found = i;
    }
    if (!found && wanted.kind != field::LogicalFieldRef::named_field(u"").kind) {
      if (diagnostics != nullptr) *diagnostics = u"логическое поле списка счетов не поддержано";
      return false;
    }
    columns.push_back({found.value_or(0), found.has_value()});
  }
  return true;
}

bool resolve_account_list_fields(const JournalPageRequest& request, const ListSchema& schema,
                                 std::vector<std::optional<size_t>>& columns,
                                 std::u16string& message) {
  std::vector<AccountListColumn> selected;
  columns.clear();
  if (!select_account_list_columns(selected, request.fields, schema, &message)) return false;
  for (const AccountListColumn& column : selected) {
    columns.push_back(column.present ? std::optional<size_t>(column.column) : std::nullopt);
  }
  return true;
}

std::optional<size_t> find_account_list_column(const ListSchema& schema,
                                               const std::u16string& name) {
  for (size_t i = 0; i < schema.columns.size(); ++i) {
    if (schema.columns[i].title == name) return i;
  }
  return std::nullopt;
}

std::pair<bool, bool> account_code_matches(const std::u16string& filter,
                                           const std::u16string& candidate) {
  const std::optional<std::u16string> filter_digits = account_digit_key(filter);
  if (account_lower(candidate).find(account_lower(filter)) != std::u16string::npos) {
    return {true, filter_digits.has_value()};
  }
  const std::optional<std::u16string> candidate_digits = account_digit_key(candidate);
  const bool sub_account = filter_digits && candidate_digits &&
                           candidate_digits->compare(0, filter_digits->size(), *filter_digits) == 0;
  return {sub_account, filter_digits.has_value()};
}

std::u16string account_list_column_caption(const application::ApplicationModel& model,
                                           const ListSchema& schema, size_t column) {
  if (column >= schema.columns.size()) return {};
  const std::u16string& name = schema.columns[column].field.name;
  if (name.empty()) return {};
  for (const application::MetadataParameter& attribute : model.accounting.account_attributes) {
    if (attribute.name != name && attribute.id != name) continue;
    return attribute.synonym.empty() ? attribute.name : attribute.synonym;
  }
  return {};
}

const application::AccountDefinition* find_chart_account_by_id(
    const application::ChartOfAccountsDefinition& chart, const std::u16string& id) {
  for (const application::AccountDefinition& account : chart.accounts) {
    if (account.id == id) return &account;
  }
  return nullptr;
}

std::u16string subconto_kind_caption(const application::ApplicationModel& model,
                                     const application::AccountDefinition* account,
                                     size_t position) {
  if (account == nullptr || position >= account->subconto_slots.size()) return {};
  const application::AccountSubcontoSlot& slot = account->subconto_slots[position];
  const size_t dot = slot.subconto_kind_path.rfind(u'.');
  const std::u16string last = dot == std::u16string::npos ? slot.subconto_kind_path
                                                          : slot.subconto_kind_path.substr(dot + 1);
  for (const application::SubcontoKindDefinition& kind : model.accounting.subconto_kinds) {
    const bool same =
        (!slot.subconto_kind_id.empty() && kind.id == slot.subconto_kind_id) ||
        (!kind.name.empty() && (kind.name == slot.subconto_kind_path || kind.name == last));
    if (same) return kind.synonym.empty() ? kind.name : kind.synonym;
  }
  return {};
}

DataPage DbfApplicationDataProvider::read_account_list_page(const JournalPageRequest& request) {
  security::Resource resource;
  resource.kind = u"account";
  resource.name =
      request.metadata_identity.empty() ? default_object_name_ : request.metadata_identity;
  const security::Verdict access =
      security::evaluate_session_access(base_directory_, resource, false, true);
  if (access.code != 0) {
    return fail(access.code == 1 ? kDenied : kUnresolved, security::access_denied_text(access.code),
                {});
  }
  std::shared_ptr<database::ReadCoordinationLock> lease;
  try {
    lease = database::acquire_read_coordination_lock(base_directory_);
  } catch (const std::exception& error) {
    return fail(u"storage-busy", widen(error.what()), {});
  }
  const ListTarget target = resolve_list_target(u"account", request.metadata_identity);
  if (target.code != u"ok") return fail(target.code, target.message, target.token);
  const std::u16string& token = target.token;
  if (model_ == nullptr) {
    return fail(u"provider-unavailable", u"метаданные плана счетов не подключены", token);
  }
  const application::ChartOfAccountsDefinition* chart = model_->find_chart_of_accounts(target.id);
  if (chart == nullptr) {
    return fail(u"provider-unavailable", u"план счетов не найден в метаданных", token);
  }
  const ListSchema schema = build_account_list_schema(model_.get());
  if (schema.code != u"ok") return fail(schema.code, schema.message, token);
  std::vector<std::optional<size_t>> requested;
  std::u16string unresolved;
  if (!resolve_account_list_fields(request, schema, requested, unresolved)) {
    return fail(u"logical-field-unresolved", unresolved, token);
  }
  try {
    std::vector<std::string> projection = {"ID",     "PLANID",   "SCHKOD", "SCHIM",  "SCHV",
                                           "SCHKOL", "ISFOLDER", "MDID",   "ACTIVE", "LEVEL"};
    std::vector<std::string> attribute_columns;
    for (const application::MetadataParameter& attribute : model_->accounting.account_attributes) {
      if (attribute.id.empty() || !text::is_all_digits(attribute.id)) {
        throw std::runtime_error("account field metadata id is invalid");
      }
      attribute_columns.push_back("SP" + text::ascii_from_wide(attribute.id));
    }
    projection.insert(projection.end(), attribute_columns.begin(), attribute_columns.end());
    const std::filesystem::path path =
        database::to_fs_path(base_directory_) / std::filesystem::path("1SACCS.DBF");
    database::Table table;
    if (security::session_has_account_policy(base_directory_)) {
      const database::Table narrow = database::read_table_projected(
          path, {"ID", "PLANID", "MDID", "SCHKOD", "LEVEL", "ISFOLDER"});
      const std::optional<uint32_t> id_field = database::find_field_index(narrow, "ID");
      if (!id_field) throw std::runtime_error("account-policy-identity-field-missing");
      std::vector<uint32_t> kept;
      for (size_t number = 0; number < narrow.rows.size(); ++number) {
        const database::Row& row = narrow.rows[number];
        if (row.deleted) continue;
        const account::AccountLookupResult found =
            account::require_storage_id(base_directory_, row.values[*id_field].raw);
        if (!found.ok) {
          return fail(kUnresolved,
                      u"Права доступа для счета не установлены. Данные не предоставлены.", {});
        }
        security::PostingAccessRequest posting;
        posting.main_account = found.value;
        const security::Verdict verdict =
            security::evaluate_posting_access(base_directory_, posting, false, false);
        if (verdict.code == 0) {
          kept.push_back(static_cast<uint32_t>(number));
        } else if (verdict.code != 1) {
          security::note_access_verdict(verdict, true);
          return fail(kUnresolved, security::access_denied_text(verdict.code), {});
        }
      }
      table = database::read_table_with_stats(path, projection, kept, false, 0).table;
    } else {
      table = database::read_table_projected(path, projection);
    }
    const Columns columns = locate_columns(table, attribute_columns);
    // The declared accounts by id, so that naming each row's account costs one probe.
    std::unordered_map<std::u16string, const application::AccountDefinition*> declared_by_id;
    declared_by_id.reserve(chart->accounts.size());
    for (const application::AccountDefinition& account : chart->accounts) {
      declared_by_id.emplace(account.id, &account);
    }
    auto declared = [&](const std::u16string& id) -> const application::AccountDefinition* {
      const auto found = declared_by_id.find(id);
      return found == declared_by_id.end() ? nullptr : found->second;
    };

    const std::vector<RowKey> keys = read_row_keys(table, columns);
    std::u16string plan_id;
    for (size_t number = 0; number < table.rows.size(); ++number) {
      const database::Row& row = table.rows[number];
      if (row.deleted) continue;
      const std::u16string metadata = base36_to_decimal_text(text_of(row, columns.metadata));
      if (metadata.empty() || declared(metadata) == nullptr) continue;
      if (keys[number].plan.empty() || keys[number].id.empty()) continue;
      plan_id = keys[number].plan;
      break;
    }
    if (plan_id.empty()) {
      return fail(u"account-plan-storage-unavailable", u"для плана счетов не найдены строки 1SACCS",
                  token);
    }

    std::vector<AccountEntry> entries;
    for (size_t number = 0; number < table.rows.size(); ++number) {
      const database::Row& row = table.rows[number];
      if (row.deleted || keys[number].plan != plan_id) continue;
      const std::u16string& id = keys[number].id;
      if (id.empty()) continue;
      AccountEntry entry;
      entry.row = number;
      const std::u16string metadata = base36_to_decimal_text(text_of(row, columns.metadata));
      if (!metadata.empty()) entry.declared = declared(metadata);
      entry.identity = plan_id + u" " + id;
      entry.code = account::normalize_account_code(text_of(row, columns.code));
      entry.folder = field_value_means_true(row.values[columns.folder]);
      if (!account_code_filter_accepts(request, entry.code)) continue;
      if (!request.search_text.empty() &&
          !account_search_accepts(entry.code, entry.code + u" " + trimmed(row, columns.name),
                                  request.search_text)) {
        continue;
      }
      entries.push_back(std::move(entry));
    }

    const std::map<std::u16string, std::u16string> parents =
        link_parents(table, columns, keys, plan_id);
    for (AccountEntry& entry : entries) {
      const auto found = parents.find(entry.identity);
      if (found == parents.end())
        throw std::runtime_error("1SACCS account hierarchy row is missing");
      entry.parent = found->second;
    }

    if (request.parent && !request.parent->empty) {
      const value::Reference& parent = *request.parent;
      if (parent.object_kind != u"account" ||
          (parent.metadata != target.id &&
           model_->chart_name_for_account(parent.metadata) != target.id)) {
        return fail(u"account-parent-reference-required",
                    u"родитель списка счетов должен принадлежать текущему плану", token);
      }
      const std::u16string parent_identity = parent.storage;
      const AccountEntry* group = nullptr;
      for (const AccountEntry& entry : entries) {
        if (entry.identity == parent_identity) {
          group = &entry;
          break;
        }
      }
      if (group == nullptr) {
        return fail(u"account-parent-not-found", u"родитель списка счетов не найден", token);
      }
      if (!group->folder) {
        return fail(u"account-parent-group-required", u"родитель списка счетов должен быть группой",
                    token);
      }
      std::vector<AccountEntry> children;
      for (AccountEntry& entry : entries) {
        if (entry.parent == parent_identity) children.push_back(std::move(entry));
      }
      entries = std::move(children);
    }

    const std::u16string plan_token = u"account-list-v1:" + target.id;
    uint64_t start = 0;
    bool anchored = false;
    if (request.start_position) {
      start = *request.start_position;
    } else {
      start = parse_page_cursor(request.cursor, plan_token);
      if (request.anchor() && request.cursor.empty()) {
        for (size_t i = 0; i < entries.size(); ++i) {
          if (entries[i].identity != request.anchor_identity) continue;
          start = i;
          anchored = true;
          break;
        }
      }
    }
    const uint64_t total = entries.size();
    if (start > total) return fail(u"cursor-invalid", u"курсор списка счетов вне диапазона", token);
    const uint32_t page_size = request.page_size();
    const uint64_t end = page_size == 0 ? total : std::min<uint64_t>(start + page_size, total);

    DataPage page;
    page.code = u"ok";
    page.position = start;
    page.total = total;
    page.has_more = end < total;
    if (page.has_more) page.next_cursor = make_page_cursor(plan_token, static_cast<uint32_t>(end));
    page.plan = token + u";storage=1SACCS;plan=" + plan_id + u";rows=" +
                decimal_text(static_cast<int64_t>(total));
    if (anchored) page.plan += u";anchor=selected-row";

    for (uint64_t i = start; i < end; ++i) {
      const AccountEntry& entry = entries[i];
      const database::Row& row = table.rows[entry.row];
      std::vector<FieldValue> cells;
      cells.push_back(text_cell(entry.code));
      cells.push_back(text_cell(trimmed(row, columns.name)));
      auto yes_no = [](bool flag) { return text_cell(flag ? u"Да" : u"Нет"); };
      cells.push_back(yes_no(field_value_means_true(row.values[columns.currency])));
      cells.push_back(yes_no(field_value_means_true(row.values[columns.quantity])));
      cells.push_back(yes_no(entry.declared != nullptr && entry.declared->off_balance));
      cells.push_back(text_cell(activity_text(trimmed(row, columns.active))));
      for (size_t slot = 0; slot < 3; ++slot) {
        cells.push_back(text_cell(subconto_kind_caption(*model_, entry.declared, slot)));
      }
      for (const std::optional<uint32_t>& column : columns.attributes) {
        cells.push_back(column ? attribute_cell(row, *column) : text_cell(u""));
      }
      DataRow out;
      out.identity = entry.identity;
      out.key.kind = u"account";
      out.key.metadata_identity = target.id;
      out.key.object_identity = entry.identity;
      out.parent_identity = entry.parent;
      out.is_folder = entry.folder;
      for (const std::optional<size_t>& column : requested) {
        out.cells.push_back(column ? cells[*column] : text_cell(u""));
      }
      page.rows.push_back(std::move(out));
    }
    // The cells' typed values and presented texts: the requested columns, or every schema
    // column when the request named none.
    std::vector<field::LogicalFieldRef> presented = request.fields;
    if (presented.empty()) {
      for (const RecordField& column : schema.columns) presented.push_back(column.field);
    }
    present_list_rows(page, presented, u"account", target.id, true);
    return page;
  } catch (const std::exception& error) {
    return fail(u"provider-error", widen(error.what()), token);
  }
}

}  // namespace pelmora77::data
