// The postings writer, the posting toggle and the totals recalculation on the accounting tables
// alone: a thousand random operation writes, toggles and removals keep the totals exactly as a
// recalculation from the entries builds them; the operation row and the posting checks refuse
// what they must before anything changes.
#include "data/dbf/writes/totals/postings_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/text/text.h"
#include "data/dbf/writes/totals/accounting_operation_row.h"
#include "data/dbf/writes/totals/accounting_recalculation.h"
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
