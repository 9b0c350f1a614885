// A copy of the demo base that keeps accounts: its document kind 60 becomes the standalone
// operation document "Операция" (accounting flag set, operation always), and the base gets
// these accounting tables with their indexes in place of the demo's own (whose operations of
// kind 93 keep only their journal and header rows here): 1SSYSTEM (totals maintained up to October
// 2026), a chart 1SACCS of four accounts, and empty 1SOPER, 1SENTRY, 1SBKTTL, 1SBKTTLC, 1SACCSEL
// and 1SSBSEL.
//
// Accounts: A41 keeps quantity and one subconto of kind 12 (goods); A60 keeps one subconto of
// kind 12 for turnovers only; A90 and A10 keep no subconto.
#pragma once

#include <gtest/gtest.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/value/numbers/decimal.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/writes/mutation_records.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/dbf_table.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/storage/cdx/cdx_fixture.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"
#include "tools/demo_base_builder/accounting_tables.h"

namespace pelmora77::test::accounting_base {

inline const object_runtime::ObjectMutationContext kContext{u"session", u"user", u"correlation",
                                                            u"key", 1};

inline std::string right_in(const std::string& text, size_t width) {
  return std::string(width - std::min(width, text.size()), ' ') + text;
}

// An empty table with the given fields and one tag per (name, expression, width).
inline void write_empty_table(
    const std::filesystem::path& folder, const std::string& name,
    const std::vector<DbfFieldSpec>& fields, const std::vector<CdxTagSpec>& tags,
    const std::vector<DbfRowSpec>& rows = {},
    const std::map<std::string, std::vector<database::CdxLeafEntry>>& entries = {}) {
  DbfSpec spec;
  spec.fields = fields;
  spec.rows = rows;
  write_dbf(folder / (name + ".DBF"), spec);
  // The demo base has the accounting tables already (with its own operations): replaced here.
  std::filesystem::remove(folder / (name + ".CDX"));
  write_cdx_fixture(folder, name + ".CDX", tags, entries);
  std::filesystem::remove(folder / (name + ".CDX.template.cdx"));
}

inline void write_accounting_tables(const std::filesystem::path& folder) {
  std::vector<DbfRowSpec> accounts;
  std::vector<database::CdxLeafEntry> account_keys;
  const std::vector<std::vector<std::string>> chart = {{"A41", "0", "1", "   C", "1"},
                                                       {"A60", "0", "0", "   C", "0"},
                                                       {"A90", "0", "0", "   0", "0"},
                                                       {"A10", "0", "0", "   0", "0"}};
  for (const auto& account : chart) {
    const std::string turnover_only = account[0] == "A60" ? "1" : "0";
    accounts.push_back({false,
                        {right_in(account[0], 9), "   A", account[0], account[1], account[2],
                         account[3], "   0", "   0", turnover_only, "0", "0"}});
    account_keys.push_back({cdx_key(right_in(account[0], 9)), uint32_t(account_keys.size() + 1)});
  }
  write_empty_table(folder, "1SACCS",
                    {{"ID", 'C', 9},
                     {"PLANID", 'C', 4},
                     {"SCHKOD", 'C', 20},
                     {"SCHV", 'C', 1},
                     {"SCHKOL", 'C', 1},
                     {"SC0", 'C', 4},
                     {"SC1", 'C', 4},
                     {"SC2", 'C', 4},
                     {"OSC0", 'C', 1},
                     {"OSC1", 'C', 1},
                     {"OSC2", 'C', 1}},
                    {tag_spec("ID", "ID", 9)}, accounts, {{"ID", account_keys}});
  // The tables beside the chart, as the demo builder lays them out; totals are maintained up to
  // October 2026.
  for (const demo::AccountingTableLayout& table : demo::accounting_table_layouts()) {
    std::vector<CdxTagSpec> tags;
    for (const demo::AccountingTagLayout& tag : table.tags) {
      tags.push_back(tag_spec(tag.name, tag.expression, tag.key_width));
    }
    if (table.name == "1SSYSTEM") {
      write_empty_table(folder, table.name, table.fields, tags, {{false, {"20261001"}}},
                        {{"ACCDATE", {{cdx_key("20261001"), 1}}}});
    } else {
      write_empty_table(folder, table.name, table.fields, tags);
    }
  }
}

// The demo model with kind 60 as "Операция" and the subconto kind 12 of goods.
inline application::ApplicationModel accounting_model() {
  application::ApplicationModel model = demo::demo_model(demo_description());
  for (application::MetadataObject& object : model.objects) {
    if (object.id == u"60") {
      object.name = u"Операция";
      object.bookkeeping = true;
      object.operation_creation_mode = 1;  // always
    }
  }
  application::SubcontoKindDefinition goods;
  goods.id = u"12";
  goods.name = u"Товары";
  goods.type_code = u"B";
  goods.reference_kind = u"catalog";
  goods.reference_target = u"20";
  goods.reference_resolved = true;
  goods.selection = true;
  model.accounting.subconto_kinds.push_back(goods);
  model.accounting_present = true;
  return model;
}

inline value::V7Value account(const std::string& code) {
  value::V7Value value;
  value.kind = value::kind::account_reference;
  value.has_reference = true;
  value.reference.object_kind = u"account";
  value.reference.metadata = u"Основной";
  value.reference.storage = u"A " + std::u16string(code.begin(), code.end());
  value.reference.identity_mode = value::identity_mode::storage;
  return value;
}

inline value::V7Value goods(uint64_t number) {
  value::V7Value value;
  value.kind = value::kind::catalog_reference;
  value.has_reference = true;
  value.reference.object_kind = u"catalog";
  value.reference.metadata = u"20";
  value.reference.storage = data::make_dbf_identity(right_in(std::to_string(number), 6) + "   ");
  value.reference.identity_mode = value::identity_mode::storage;
  return value;
}

inline value::V7Value number(const std::string& text) {
  value::V7Value value;
  value.kind = value::kind::number;
  value.number = std::u16string(text.begin(), text.end());
  return value;
}

inline value::V7Value text_value(const std::u16string& text) {
  value::V7Value value;
  value.kind = value::kind::string;
  value.text = text;
  return value;
}

inline value::V7Value date_value(const std::string& iso) {
  value::V7Value value;
  value.kind = value::kind::date;
  value.date = std::u16string(iso.begin(), iso.end()) + u" 00:00:00";
  return value;
}

inline data::AccountingPosting posting(const std::string& debit, const std::string& credit,
                                       const std::string& sum, uint64_t debit_goods = 0,
                                       const std::string& quantity = {}) {
  data::AccountingPosting posting;
  posting.debit.account = account(debit);
  posting.credit.account = account(credit);
  if (debit_goods != 0) posting.debit.subconto[0] = goods(debit_goods);
  posting.values[u"Сумма"] = number(sum);
  if (!quantity.empty()) posting.values[u"Количество"] = number(quantity);
  return posting;
}

// A standalone operation request of kind 60: create (empty identity) or save.
inline data::DocumentMutationRequest operation_request(
    const data::ObjectKey& key, uint64_t expected_revision, const std::string& date,
    const std::vector<data::AccountingPosting>& postings, const std::string& total) {
  data::DocumentMutationRequest request;
  request.key = key;
  request.kind =
      key.object_identity.empty() ? data::mutation_kind::create : data::mutation_kind::save;
  request.expected_revision = expected_revision;
  request.header_changes.emplace_back(field::LogicalFieldRef::standard_field(8), date_value(date));
  request.standalone_operation = true;
  request.operation_decision = true;
  request.operation_exists = true;
  data::OperationSnapshot snapshot;
  snapshot.header_values["СуммаОперации"] = number(total);
  snapshot.header_values["Содержание"] = text_value(u"Операция");
  snapshot.flags.header_changed = true;
  snapshot.flags.postings_changed = true;
  snapshot.flags.operation_row_requested = true;
  snapshot.postings = postings;
  request.operation_snapshot = snapshot;
  return request;
}

inline std::string trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// A decimal text in one canonical form ("-12.5", "0").
inline std::string canonical(const std::string& text) {
  const std::string trimmed = trim(text);
  value::Decimal number;
  if (!value::parse_decimal(trimmed.data(), trimmed.size(), number)) return "<" + text + ">";
  value::Decimal normal;
  value::validate_decimal(number, normal, true);
  return value::format_decimal(normal);
}

struct LiveRows {
  std::vector<std::map<std::string, std::string>> rows;
};

inline LiveRows live_rows(const std::filesystem::path& file) {
  const database::Table table = database::read_table(file, true);
  LiveRows live;
  for (const database::Row& row : table.rows) {
    if (row.deleted) continue;
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < table.fields.size(); ++i)
      values[table.fields[i].name] = row.values[i].raw;
    live.rows.push_back(std::move(values));
  }
  return live;
}

// The non-zero totals rows by key: the kinds the incremental writers keep (1, 3, 4, 7, 9), the
// correspondences of kind 1.
inline std::map<std::string, std::string> totals_by_key(const std::filesystem::path& folder) {
  std::map<std::string, std::string> totals;
  for (const auto& row : live_rows(folder / "1SBKTTL.DBF").rows) {
    const std::string kind = row.at("KIND");
    if (kind != "1" && kind != "3" && kind != "4" && kind != "7" && kind != "9") continue;
    std::string amounts;
    bool zero = true;
    for (const char* cell : {"SD", "OBDT1", "OBKT1", "OBDT2", "OBKT2", "OBDT3", "OBKT3"}) {
      const std::string value = canonical(row.at(cell));
      if (value != "0") zero = false;
      amounts += value + "|";
    }
    if (zero) continue;
    const std::string key = "T " + row.at("DATE") + kind + row.at("ACCID") + row.at("SC0") +
                            row.at("SC1") + row.at("SC2") + row.at("CURRID") + row.at("FLAGS") +
                            row.at("VSC0") + row.at("OSC0");
    EXPECT_EQ(totals.count(key), 0u) << "two live totals rows of one key: " << key;
    totals[key] = amounts;
  }
  for (const auto& row : live_rows(folder / "1SBKTTLC.DBF").rows) {
    if (row.at("KIND") != "1") continue;
    std::string amounts;
    bool zero = true;
    for (const char* cell : {"OB1", "OB2", "OB3"}) {
      const std::string value = canonical(row.at(cell));
      if (value != "0") zero = false;
      amounts += value + "|";
    }
    if (zero) continue;
    const std::string key = "C " + row.at("DATE") + row.at("ACCDTID") + row.at("ACCKTID") +
                            row.at("DTFLAGS") + row.at("KTFLAGS");
    EXPECT_EQ(totals.count(key), 0u) << "two live correspondence rows of one key: " << key;
    totals[key] = amounts;
  }
  return totals;
}

// The demo base with the accounting tables, opened with the accounting model.
class AccountingBase {
 public:
  AccountingBase() {
    write_demo_base_into(dir.path());
    write_accounting_tables(dir.path());
    auto model = std::make_shared<application::ApplicationModel>(accounting_model());
    session = data::open_data_session(wide(dir.path()), model, 1);
    provider = session->create_provider(wide(dir / "settings"));
    provider->session_token();
  }

  data::MutationResult mutate(const data::DocumentMutationRequest& request,
                              const object_runtime::ObjectMutationContext& context = kContext) {
    data::MutationResult result;
    provider->execute_document_mutation(result, request, context);
    return result;
  }

  TempDir dir;
  std::shared_ptr<data::DbfApplicationDataSession> session;
  std::shared_ptr<data::DbfApplicationDataProvider> provider;
};

}  // namespace pelmora77::test::accounting_base
