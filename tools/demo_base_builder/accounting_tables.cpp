#include "tools/demo_base_builder/accounting_tables.h"

namespace pelmora77::demo {
namespace {

std::vector<AccountingTableLayout> make_layouts() {
  std::vector<AccountingTableLayout> layouts;
  layouts.push_back({"1SSYSTEM", {{"ACCDATE", 'D', 8}}, {{"ACCDATE", "DTOS(ACCDATE)", 8}}});
  layouts.push_back({"1SOPER",
                     {{"DOCID", 'C', 9},
                      {"DATE", 'D', 8},
                      {"TIME", 'C', 6},
                      {"SUM", 'N', 15, 2},
                      {"DESCR", 'C', 50},
                      {"ACTIVE", 'C', 1}},
                     {{"DOCID", "DOCID", 9}}});
  std::vector<test::DbfFieldSpec> entry_fields = {
      {"DOCID", 'C', 9},  {"DATE", 'D', 8},       {"TIME", 'C', 6},       {"NUMBER", 'N', 4},
      {"CORNO", 'N', 4},  {"ACCDTID", 'C', 9},    {"ACCKTID", 'C', 9},    {"SUM", 'N', 15, 2},
      {"CURRID", 'C', 9}, {"CURSUM", 'N', 15, 2}, {"AMOUNT", 'N', 15, 3}, {"PROVKIND", 'C', 1},
      {"ACTIVE", 'C', 1}, {"DTFLAGS", 'C', 1},    {"KTFLAGS", 'C', 1},    {"DOCLINENO", 'N', 4}};
  // Per side and slot: the subconto kind, its value and its turnover-only flag.
  for (const char* side : {"DT", "KT"}) {
    for (int slot = 0; slot < 3; ++slot) {
      const std::string digit = std::to_string(slot);
      entry_fields.push_back({"V" + std::string(side) + "SC" + digit, 'C', 4});
      entry_fields.push_back({std::string(side) + "SC" + digit, 'C', 13});
      entry_fields.push_back({"O" + std::string(side) + "SC" + digit, 'C', 1});
    }
  }
  layouts.push_back({"1SENTRY", entry_fields, {{"DOCID", "DOCID", 9}, {"DATE", "DTOS(DATE)", 8}}});
  layouts.push_back(
      {"1SBKTTL",
       {{"DATE", 'D', 8},      {"KIND", 'C', 1},      {"ACCID", 'C', 9},     {"SC0", 'C', 13},
        {"SC1", 'C', 13},      {"SC2", 'C', 13},      {"CURRID", 'C', 9},    {"FLAGS", 'C', 1},
        {"VSC0", 'C', 4},      {"VSC1", 'C', 4},      {"VSC2", 'C', 4},      {"OSC0", 'C', 1},
        {"OSC1", 'C', 1},      {"OSC2", 'C', 1},      {"SD", 'N', 17, 2},    {"OBDT1", 'N', 17, 2},
        {"OBKT1", 'N', 17, 2}, {"OBDT2", 'N', 17, 2}, {"OBKT2", 'N', 17, 2}, {"OBDT3", 'N', 17, 2},
        {"OBKT3", 'N', 17, 2}},
       {{"ACCKEY", "DTOS(DATE)+KIND+ACCID+SC0+SC1+SC2+CURRID", 8 + 1 + 9 + 3 * 13 + 9}}});
  layouts.push_back({"1SBKTTLC",
                     {{"DATE", 'D', 8},
                      {"ACCDTID", 'C', 9},
                      {"ACCKTID", 'C', 9},
                      {"CURRID", 'C', 9},
                      {"KIND", 'C', 1},
                      {"DTFLAGS", 'C', 1},
                      {"KTFLAGS", 'C', 1},
                      {"OB1", 'N', 17, 2},
                      {"OB2", 'N', 17, 2},
                      {"OB3", 'N', 17, 2}},
                     {{"CORKEY", "DTOS(DATE)+ACCDTID+ACCKTID", 26}}});
  const std::vector<test::DbfFieldSpec> common = {
      {"DATE", 'D', 8}, {"TIME", 'C', 6}, {"DOCID", 'C', 9}, {"NUMBER", 'N', 4}, {"CORNO", 'N', 4}};
  std::vector<test::DbfFieldSpec> account_selection = common;
  account_selection.insert(account_selection.end(),
                           {{"ACCID", 'C', 9}, {"DT", 'C', 1}, {"KT", 'C', 1}});
  layouts.push_back({"1SACCSEL", account_selection, {{"DOCID", "DOCID", 9}}});
  std::vector<test::DbfFieldSpec> subconto_selection = common;
  subconto_selection.insert(subconto_selection.end(), {{"SBKINDID", 'C', 4}, {"VAL", 'C', 13}});
  layouts.push_back({"1SSBSEL", subconto_selection, {{"DOCID", "DOCID", 9}}});
  return layouts;
}

}  // namespace

const std::vector<AccountingTableLayout>& accounting_table_layouts() {
  static const std::vector<AccountingTableLayout> layouts = make_layouts();
  return layouts;
}

}  // namespace pelmora77::demo
