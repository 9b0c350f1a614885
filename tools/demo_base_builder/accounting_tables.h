// The accounting tables a base with a chart of accounts keeps beside 1SACCS: 1SSYSTEM (the date up
// to which totals are maintained), the operations 1SOPER, their entries 1SENTRY, the totals
// 1SBKTTL and turnovers by correspondence 1SBKTTLC, and the selections 1SACCSEL and 1SSBSEL, with
// the index tags the accounting writers and recalculation look rows up by. One list for every
// writer of such a base (the demo builder and the test fixtures), so their columns agree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dbf_builder.h"

namespace pelmora77::demo {

struct AccountingTagLayout {
  std::string name;
  std::string expression;
  uint16_t key_width = 0;
};

struct AccountingTableLayout {
  std::string name;  // "1SOPER"
  std::vector<test::DbfFieldSpec> fields;
  std::vector<AccountingTagLayout> tags;
};

const std::vector<AccountingTableLayout>& accounting_table_layouts();

}  // namespace pelmora77::demo
