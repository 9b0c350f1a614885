// The 1SACCS fixture writer of the account tests (see the header).
#include "tests/data/accounts/account_fixture.h"

#include "tests/support/dbf_builder.h"

namespace pelmora77::test {

std::string stored_account_id(const std::string& id) {
  std::string text = id;
  if (text.size() < 6) text.insert(0, 6 - text.size(), ' ');
  return text + "   ";
}

void write_account_table(const std::filesystem::path& directory,
                         const std::vector<AccountFixtureRow>& rows, const std::string& drop,
                         const std::vector<std::string>& extra_fields) {
  const std::vector<DbfFieldSpec> all = {
      {"ID", 'C', 9},     {"PLANID", 'C', 4}, {"SCHKOD", 'C', 20}, {"SCHIM", 'C', 40},
      {"MDID", 'C', 9},   {"SCHV", 'C', 1},   {"SCHKOL", 'C', 1},  {"ISFOLDER", 'C', 1},
      {"ACTIVE", 'C', 1}, {"LEVEL", 'C', 2},  {"SC0", 'C', 9},     {"SC1", 'C', 9},
      {"SC2", 'C', 9}};
  DbfSpec spec;
  for (const DbfFieldSpec& field : all) {
    if (field.name != drop) spec.fields.push_back(field);
  }
  for (const std::string& name : extra_fields) spec.fields.push_back({name, 'C', 10});
  for (const AccountFixtureRow& row : rows) {
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"ID", stored_account_id(row.id)},
        {"PLANID", std::string(4 - std::min<size_t>(4, row.plan.size()), ' ') + row.plan},
        {"SCHKOD", row.code},
        {"SCHIM", row.name},
        {"MDID", row.mdid},
        {"SCHV", row.currency},
        {"SCHKOL", row.quantity},
        {"ISFOLDER", row.folder},
        {"ACTIVE", row.active},
        {"LEVEL", row.level},
        {"SC0", row.sc0},
        {"SC1", row.sc1},
        {"SC2", row.sc2}};
    DbfRowSpec stored;
    stored.deleted = row.deleted;
    for (const auto& [name, text] : cells) {
      if (name != drop) stored.values.push_back(text);
    }
    for (size_t i = 0; i < extra_fields.size(); ++i) {
      stored.values.push_back(i < row.extra.size() ? row.extra[i] : "");
    }
    spec.rows.push_back(std::move(stored));
  }
  write_dbf(directory / "1SACCS.DBF", spec);
}

}  // namespace pelmora77::test
