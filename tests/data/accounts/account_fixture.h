// A small 1SACCS.DBF for the account tests: each row given by its plan, id, code, name, MDID,
// level and subconto kinds; the other cells have fixed plain values.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelmora77::test {

struct AccountFixtureRow {
  std::string plan{};
  std::string id{};
  std::string code{};
  std::string name{};
  std::string mdid{};
  std::string level = "1";
  std::string folder = "0";
  std::string sc0{};
  std::string sc1{};
  std::string sc2{};
  bool deleted = false;
  std::string active = "3";
  std::string currency = "0";
  std::string quantity = "0";
  std::vector<std::string> extra{};  // cells of the extra fields, in order
};

// Fields: ID C9, PLANID C4, SCHKOD C20, SCHIM C40, MDID C9, SCHV, SCHKOL, ISFOLDER C1, ACTIVE C1,
// LEVEL C2, SC0..SC2 C9, then `extra_fields` (C10, left blank). `drop` leaves one field out.
void write_account_table(const std::filesystem::path& directory,
                         const std::vector<AccountFixtureRow>& rows, const std::string& drop = "",
                         const std::vector<std::string>& extra_fields = {});

// The ID cell as the platform stores it: the id right-aligned in 6 characters, 3 blanks after.
std::string stored_account_id(const std::string& id);

}  // namespace pelmora77::test
