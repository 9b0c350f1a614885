// The postings writer, the posting toggle and the totals recalculation on the accounting tables
// alone: a thousand random operation writes, toggles and removals keep the totals exactly as a
// recalculation from the entries builds them; the operation row and the posting checks refuse
// what they must before anything changes.
#include "data/dbf/writes/totals/postings_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/writes/totals/accounting_operation_row.h"
#include "data/dbf/writes/totals/accounting_recalculation.h"
#include "data/dbf/writes/totals/accounting_selection_rows.h"
#include "data/dbf/writes/totals/posting_toggle.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"
#include "tests/data/dbf/writes/documents/accounting_base_fixture.h"

namespace pelmora77::data {
namespace postings_writer_test {

using own_document_storage::Image;
using test::accounting_base::number;
using test::accounting_base::posting;
using test::accounting_base::right_in;
using test::accounting_base::text_value;
using test::accounting_base::totals_by_key;

application::ApplicationModel subconto_model() {
  application::ApplicationModel model;
  application::SubcontoKindDefinition goods;
  goods.id = u"12";
  goods.type_code = u"B";
  goods.reference_resolved = true;
  goods.selection = true;
  model.accounting.subconto_kinds.push_back(goods);
  model.accounting_present = true;
  return model;
}

class AccountingTables : public ::testing::Test {
 protected:
  AccountingTables() {
    test::accounting_base::write_accounting_tables(dir_.path());
    load();
  }

  void load() {
    for (const char* name : {"1SOPER", "1SENTRY", "1SBKTTL", "1SBKTTLC", "1SACCS", "1SSYSTEM"}) {
      images_[name] = own_document_storage::parse_dbf_record_layout(
          test::wide(dir_ / (std::string(name) + ".DBF")));
    }
  }

  DocumentAccountingImages accounting() {
    return {images_["1SOPER"].get(),   images_["1SENTRY"].get(), images_["1SBKTTL"].get(),
            images_["1SBKTTLC"].get(), images_["1SACCS"].get(),  images_["1SSYSTEM"].get()};
  }

  void commit() {
    commit_storage_images(test::wide(dir_.path()),
                          {images_["1SOPER"].get(), images_["1SENTRY"].get(),
                           images_["1SBKTTL"].get(), images_["1SBKTTLC"].get()});
    load();
  }

  OperationSnapshot snapshot(std::vector<AccountingPosting> postings) {
    OperationSnapshot result;
    result.header_values["СуммаОперации"] = number("1");
    result.header_values["Содержание"] = text_value(u"Проводки");
    result.flags.header_changed = true;
    result.flags.postings_changed = true;
    result.flags.operation_row_requested = true;
    result.postings = std::move(postings);
    return result;
  }

  test::TempDir dir_;
  std::map<std::string, std::unique_ptr<Image>> images_;
  application::ApplicationModel model_ = subconto_model();
};

TEST_F(AccountingTables, ThousandRandomStepsKeepTheTotalsARecalculationBuilds) {
  std::mt19937 random(424242);
  const auto pick = [&](int bound) {
    return static_cast<int>(random() % static_cast<unsigned>(bound));
  };
  const std::vector<std::string> accounts = {"A41", "A60", "A90", "A10"};
  std::vector<DocumentAccountingLink> documents;
  uint64_t next_identity = 0;
  int toggles = 0;
  int removals = 0;
  for (int step = 0; step < 1000; ++step) {
    const int choice = documents.empty() ? 0 : pick(20);
    if (choice < 13) {
      std::vector<AccountingPosting> postings;
      for (int i = 0, count = 1 + pick(4); i < count; ++i) {
        AccountingPosting entry =
            posting(accounts[static_cast<size_t>(pick(4))], accounts[static_cast<size_t>(pick(4))],
                    std::to_string(pick(100000)) + "." + std::to_string(pick(100)),
                    pick(3) == 0 ? 0 : 1 + pick(5), std::to_string(pick(4)) + ".5");
        entry.credit.subconto[0] = test::accounting_base::goods(1 + static_cast<uint64_t>(pick(5)));
        if (pick(7) == 0) {
          entry.values[u"Период"] =
              test::accounting_base::date_value("2027-03-0" + std::to_string(1 + pick(8)));
        }
        postings.push_back(std::move(entry));
      }
      DocumentAccountingLink link;
      if (choice < 8) {
        link.identity = right_in(std::to_string(++next_identity), 6) + "   ";
        link.time = "  1000";
        documents.push_back(link);
      } else {
        link = documents[static_cast<size_t>(pick(static_cast<int>(documents.size())))];
      }
      const int month = 1 + pick(12);
      link.date = "2026" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "1" +
                  std::to_string(pick(9));
      const OperationSnapshot operation = snapshot(std::move(postings));
      PostingsWriteSwitches switches;
      switches.replace = true;
      write_accounting_postings(accounting(), model_, link, &operation, switches);
    } else if (choice < 17) {
      prepare_posting_toggle(
          accounting(),
          documents[static_cast<size_t>(pick(static_cast<int>(documents.size())))].identity);
      ++toggles;
    } else {
      const size_t index = static_cast<size_t>(pick(static_cast<int>(documents.size())));
      PostingsWriteSwitches switches;
      switches.replace = true;
      switches.unpost = true;
      DocumentAccountingLink link = documents[index];
      link.date = "20260101";
      write_accounting_postings(accounting(), model_, link, nullptr, switches);
      documents.erase(documents.begin() + static_cast<long>(index));
      ++removals;
    }
    // A commit now and then, so that the writers also meet committed, indexed rows.
    if (step % 250 == 249) commit();
  }
  commit();
  EXPECT_GT(toggles, 100);
  EXPECT_GT(removals, 50);
  const std::map<std::string, std::string> incremental = totals_by_key(dir_.path());
  ASSERT_FALSE(incremental.empty());
  AccountingRecalculationResult result;
  recalculate_accounting_totals(result, test::wide(dir_.path()),
                                [](const std::u16string&) { return true; }, {});
  ASSERT_TRUE(result.ok) << utf16_to_utf8(result.message);
  EXPECT_GT(result.entries_after_period, 0u);
  const std::map<std::string, std::string> rebuilt = totals_by_key(dir_.path());
  for (const auto& [key, amounts] : incremental) {
    const auto found = rebuilt.find(key);
    if (found == rebuilt.end()) {
      ADD_FAILURE() << "kept only incrementally: " << key << " " << amounts;
    } else {
      EXPECT_EQ(found->second, amounts) << key;
    }
  }
  for (const auto& [key, amounts] : rebuilt) {
    if (!incremental.count(key)) {
      ADD_FAILURE() << "kept only by recalculation: " << key << " " << amounts;
    }
  }
}

}  // namespace postings_writer_test
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace postings_writer_test {

const DocumentAccountingLink kLink{"    1A   ", "20260515", "  1000"};

// The operation row is written afresh each time (the earlier one marked deleted) and read back
// as header values; bad input changes nothing.
TEST_F(AccountingTables, TheOperationRowIsWrittenOnceAndReadBack) {
  Image& operations = *images_["1SOPER"];
  OperationHeaderValues values = {{"СуммаОперации", number("12.5")},
                                  {"Содержание", text_value(u"Поставка")}};
  write_accounting_operation_row(operations, kLink, model_, values);
  values["СуммаОперации"] = number("30");
  write_accounting_operation_row(operations, kLink, model_, values);
  // One live row for the document: the earlier one was deleted, and its place taken again.
  EXPECT_EQ(operations.rows_with_field_value("DOCID", kLink.identity).size(), 1u);
  const uint32_t live = *operations.find_first_row("DOCID", kLink.identity);
  EXPECT_EQ(operations.field_bytes(live, "ACTIVE", false), std::vector<uint8_t>{' '});
  const OperationHeaderValues read = read_saved_operation_values(operations, live);
  EXPECT_EQ(read.at("СуммаОперации").number, u"30");
  EXPECT_EQ(read.at("Содержание").text, u"Поставка");

  struct Case {
    const char* name;
    OperationHeaderValues values;
    DocumentAccountingLink link;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no content",
       {{"СуммаОперации", number("1")}},
       kLink,
       "accounting operation header is incomplete"},
      {"not a number",
       {{"СуммаОперации", text_value(u"много")}, {"Содержание", text_value(u"x")}},
       kLink,
       "accounting numeric field is invalid"},
      {"too long",
       {{"СуммаОперации", number("12345678901234567")}, {"Содержание", text_value(u"x")}},
       kLink,
       "accounting numeric value exceeds DBF field"},
      {"short time",
       {{"СуммаОперации", number("1")}, {"Содержание", text_value(u"x")}},
       {"    1A   ", "20260515", " 100"},
       "invalid encoded length for TIME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      write_accounting_operation_row(operations, c.link, model_, c.values);
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }

  // Blank SUM reads as 0, a SUM that is no number refuses.
  const uint32_t row = operations.append_row();
  operations.write_exact_width_field(row, "SUM", std::string(15, ' '));
  EXPECT_EQ(read_saved_operation_values(operations, row).at("СуммаОперации").number, u"0");
  operations.write_exact_width_field(row, "SUM", right_in("12a", 15));
  EXPECT_THROW(read_saved_operation_values(operations, row), std::runtime_error);
}

// The postings writer's own refusals, each before an entry row is written.
TEST_F(AccountingTables, PostingsThatCannotBeStoredAreRefused) {
  struct Case {
    const char* name;
    std::function<void(OperationSnapshot&, DocumentAccountingLink&, PostingsWriteSwitches&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"link",
       [](OperationSnapshot&, DocumentAccountingLink& link, PostingsWriteSwitches&) {
         link.time = " 100";
       },
       "accounting document link is not canonical"},
      {"complex",
       [](OperationSnapshot& s, DocumentAccountingLink&, PostingsWriteSwitches&) {
         s.postings[0].complex = true;
       },
       "accounting-complex-postings-unsupported"},
      {"no sum",
       [](OperationSnapshot& s, DocumentAccountingLink&, PostingsWriteSwitches&) {
         s.postings[0].values.erase(u"Сумма");
       },
       "accounting posting lacks amount"},
      {"currency",
       [](OperationSnapshot& s, DocumentAccountingLink&, PostingsWriteSwitches&) {
         s.postings[0].values[u"Валюта"] = number("1");
       },
       "unsupported non-empty accounting posting field: Валюта"},
      {"period",
       [](OperationSnapshot& s, DocumentAccountingLink&, PostingsWriteSwitches&) {
         s.postings[0].values[u"Период"] = text_value(u"30.02.2026");
       },
       "accounting posting period invalid"},
      {"unknown account",
       [](OperationSnapshot& s, DocumentAccountingLink&, PostingsWriteSwitches&) {
         s.postings[0].debit.account = test::accounting_base::account("B99");
       },
       "accounting account is absent from 1SACCS"},
      {"three words",
       [](OperationSnapshot& s, DocumentAccountingLink&, PostingsWriteSwitches&) {
         s.postings[0].debit.account.reference.storage = u"A B C";
       },
       "accounting account storage identity is invalid"},
      {"unpost with postings",
       [](OperationSnapshot&, DocumentAccountingLink&, PostingsWriteSwitches& switches) {
         switches.unpost = true;
       },
       "unpost operation snapshot unexpectedly contains postings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OperationSnapshot operation = snapshot({posting("A41", "A60", "10", 1, "1")});
    DocumentAccountingLink link = kLink;
    PostingsWriteSwitches switches;
    switches.replace = true;
    c.change(operation, link, switches);
    try {
      write_accounting_postings(accounting(), model_, link, &operation, switches);
      ADD_FAILURE() << "written";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
    EXPECT_EQ(images_["1SENTRY"]->row_count, 0u);
  }
  // Stored entries are not replaced by an empty snapshot.
  OperationSnapshot operation = snapshot({posting("A41", "A60", "10", 1, "1")});
  PostingsWriteSwitches switches;
  switches.replace = true;
  write_accounting_postings(accounting(), model_, kLink, &operation, switches);
  operation.postings.clear();
  EXPECT_THROW(write_accounting_postings(accounting(), model_, kLink, &operation, switches),
               std::runtime_error);
}

}  // namespace postings_writer_test
}  // namespace pelmora77::data

namespace pelmora77::data {
namespace postings_writer_test {

// The selection chain of a sub-account climbs to its parents through the definitions of the
// chart; a chain that comes back to itself is refused.
TEST(AccountSelectionChain, ClimbsThroughTheParentDefinitions) {
  test::TempDir dir;
  test::DbfSpec chart;
  chart.fields = {{"ID", 'C', 9}, {"PLANID", 'C', 4}, {"MDID", 'C', 9}};
  chart.rows = {{false, {right_in("A41", 9), "   A", right_in("2S", 9)}},
                {false, {right_in("A411", 9), "   A", right_in("2T", 9)}},
                {false, {right_in("B41", 9), "   B", right_in("2S", 9)}}};
  test::write_dbf(dir / "1SACCS.DBF", chart);
  const std::unique_ptr<Image> image =
      own_document_storage::parse_dbf_record_layout(test::wide(dir / "1SACCS.DBF"));
  application::ApplicationModel model;
  application::ChartOfAccountsDefinition definitions;
  application::AccountDefinition parent;
  parent.id = u"100";  // "2S"
  parent.account_code = u"41";
  application::AccountDefinition child;
  child.id = u"101";  // "2T"
  child.account_code = u"41.1";
  child.parent = u"100";
  definitions.accounts = {parent, child};
  model.accounting.charts = {definitions};
  EXPECT_EQ(account_selection_chain(*image, model, right_in("A411", 9)),
            (std::vector<std::string>{right_in("A411", 9), right_in("A41", 9)}));
  EXPECT_EQ(account_selection_chain(*image, model, right_in("A41", 9)),
            std::vector<std::string>{right_in("A41", 9)});
  EXPECT_TRUE(account_selection_chain(*image, model, "     0   ").empty());
  EXPECT_THROW(account_selection_chain(*image, model, right_in("C1", 9)), std::runtime_error);
  model.accounting.charts[0].accounts[0].parent = u"101";
  try {
    account_selection_chain(*image, model, right_in("A411", 9));
    ADD_FAILURE() << "a cycle was followed";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "selection account parent cycle");
  }
}

}  // namespace postings_writer_test
}  // namespace pelmora77::data
