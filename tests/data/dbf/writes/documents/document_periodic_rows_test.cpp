// The periodic movements of a document: a receipt of the demo base that sets the sale price and
// the article of goods writes dated 1SCONST rows carrying its identity, time, movement number and
// line; the next save replaces them, a refused value changes nothing, and a permanent deletion
// takes them away while the catalog's own periodic rows stay.
#include "data/dbf/writes/documents/document_periodic_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "core/text/text.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/session/data_session.h"
#include "data/dbf/values/dbf_identity.h"
#include "tests/data/dbf/demo_base_fixture.h"
#include "tests/data/dbf/writes/documents/accounting_base_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"
#include "tools/demo_base_builder/demo_base_writer.h"

namespace pelmora77::data {
namespace document_periodic_rows_test {

using test::accounting_base::canonical;
using test::accounting_base::date_value;
using test::accounting_base::live_rows;
using test::accounting_base::number;
using test::accounting_base::text_value;
using test::accounting_base::trim;

std::string describe(const MutationResult& result) {
  return utf16_to_utf8(result.code) + ": " + utf16_to_utf8(result.message);
}

PeriodicMovement movement(uint64_t goods, const std::u16string& attribute, value::V7Value value,
                          uint32_t line, const std::u16string& own_date = {}) {
  PeriodicMovement out;
  out.owner_identity = make_dbf_identity(demo::demo_object_id(goods));
  out.attribute = field::LogicalFieldRef::attribute_field(attribute);
  out.value = std::move(value);
  out.line_number = line;
  out.own_date = own_date;
  return out;
}

class DocumentPeriodicRows : public ::testing::Test {
 protected:
  DocumentPeriodicRows() {
    test::write_demo_base_into(dir_.path());
    // The article of goods (23) keeps dated values as well, so that texts are written too.
    auto model =
        std::make_shared<application::ApplicationModel>(demo::demo_model(test::demo_description()));
    for (application::MetadataObject& object : model->objects) {
      for (application::MetadataParameter& attribute : object.attributes) {
        if (object.id == u"20" && attribute.id == u"23") attribute.periodic = true;
      }
    }
    session_ = open_data_session(test::wide(dir_.path()), model, 1);
    provider_ = session_->create_provider(test::wide(dir_ / "settings"));
  }

  MutationResult mutate(const DocumentMutationRequest& request) {
    MutationResult result;
    provider_->execute_document_mutation(result, request, test::accounting_base::kContext);
    return result;
  }

  DocumentMutationRequest receipt(const std::vector<PeriodicMovement>& movements) const {
    DocumentMutationRequest request;
    request.key = ObjectKey{u"document", u"50", {}, {}};
    request.kind = mutation_kind::create;
    request.header_changes.emplace_back(field::LogicalFieldRef::standard_field(8),
                                        date_value("2026-02-14"));
    request.periodic_movements = movements;
    return request;
  }

  // The live 1SCONST rows of the document, in row order.
  std::vector<std::map<std::string, std::string>> rows_of(const std::string& identity) const {
    std::vector<std::map<std::string, std::string>> rows;
    for (auto& row : live_rows(dir_ / "1SCONST.DBF").rows) {
      if (row.at("DOCID") == identity) rows.push_back(std::move(row));
    }
    return rows;
  }

  test::TempDir dir_;
  std::shared_ptr<DbfApplicationDataSession> session_;
  std::shared_ptr<DbfApplicationDataProvider> provider_;
};

TEST_F(DocumentPeriodicRows, AWriteReplacesTheDocumentsRowsAndADeletionRemovesThem) {
  const size_t catalog_rows = live_rows(dir_ / "1SCONST.DBF").rows.size();
  const std::u16string article = u"Артикул поставщика номер 0042 для кисти широкой";  // 47 chars
  const MutationResult created = mutate(receipt({
      movement(6, u"26", number("123.45"), 1),
      movement(7, u"23", text_value(u"   "), 2),  // blank text: no row, no number
      movement(8, u"23", text_value(article), 2, u"2026-03-01"),
  }));
  ASSERT_TRUE(created.ok) << describe(created);
  const std::string identity = *parse_dbf_identity(created.object.key.object_identity);
  std::string time;
  for (const auto& row : live_rows(dir_ / "1SJOURN.DBF").rows) {
    if (row.at("IDDOC") == identity) time = row.at("TIME");
  }
  ASSERT_EQ(time.size(), 6u);

  auto rows = rows_of(identity);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].at("OBJID"), demo::demo_object_id(6));
  EXPECT_EQ(rows[0].at("ID"), "   Q");  // 26 in base 36
  EXPECT_EQ(rows[0].at("DATE"), "20260214");
  EXPECT_EQ(canonical(rows[0].at("VALUE")), "123.45");
  EXPECT_EQ(rows[0].at("TIME"), time);
  EXPECT_EQ(trim(rows[0].at("ACTNO")), "1");
  EXPECT_EQ(trim(rows[0].at("LINENO")), "1");
  // The 47-byte article takes three VALUE parts of one movement, numbered 2, on its own date.
  for (size_t part = 0; part < 3; ++part) {
    SCOPED_TRACE(part);
    EXPECT_EQ(rows[1 + part].at("OBJID"), demo::demo_object_id(8));
    EXPECT_EQ(rows[1 + part].at("ID"), "   N");
    EXPECT_EQ(rows[1 + part].at("DATE"), "20260301");
    EXPECT_EQ(trim(rows[1 + part].at("PARTNO")), std::to_string(part));
    EXPECT_EQ(trim(rows[1 + part].at("ACTNO")), "2");
    EXPECT_EQ(trim(rows[1 + part].at("LINENO")), "2");
    EXPECT_EQ(rows[1 + part].at("TVALUE"), "   ");
  }
  EXPECT_EQ(text::decode_cp1251(rows[1].at("VALUE") + rows[2].at("VALUE") + rows[3].at("VALUE")),
            article + std::u16string(69 - 47, u' '));

  // A save carrying one movement leaves exactly that one.
  DocumentMutationRequest save = receipt({movement(9, u"26", number("7"), 0)});
  save.key = created.object.key;
  save.kind = mutation_kind::save;
  save.expected_revision = created.revision;
  const MutationResult saved = mutate(save);
  ASSERT_TRUE(saved.ok) << describe(saved);
  rows = rows_of(identity);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("OBJID"), demo::demo_object_id(9));
  EXPECT_EQ(trim(rows[0].at("ACTNO")), "1");

  // Refused values write nothing: a number for a text attribute, a non-periodic attribute, an
  // identity that is not one.
  const std::string constants = test::read_file(dir_ / "1SCONST.DBF");
  struct Refusal {
    PeriodicMovement movement;
    std::string reason;
  };
  PeriodicMovement bad_owner = movement(9, u"26", number("1"), 0);
  bad_owner.owner_identity = u"dbf-id:2020";
  const std::vector<Refusal> refusals = {
      {movement(9, u"23", number("5"), 0),
       "periodic attribute numeric type conflicts with metadata"},
      {movement(9, u"21", number("5"), 0), "periodic attribute target is invalid"},
      {movement(9, u"999", number("5"), 0), "periodic attribute is absent from metadata"},
      {bad_owner, "periodic attribute object identity is not canonical"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.reason);
    DocumentMutationRequest bad = save;
    bad.expected_revision = saved.revision;
    bad.periodic_movements = {refusal.movement};
    const MutationResult result = mutate(bad);
    EXPECT_EQ(result.code, u"own-document-write-failed");
    EXPECT_NE(utf16_to_utf8(result.message).find(refusal.reason), std::string::npos)
        << describe(result);
  }
  EXPECT_EQ(test::read_file(dir_ / "1SCONST.DBF"), constants);

  DocumentMutationRequest remove;
  remove.key = created.object.key;
  remove.kind = mutation_kind::permanent_delete;
  remove.expected_revision = saved.revision;
  const MutationResult removed = mutate(remove);
  ASSERT_TRUE(removed.ok) << describe(removed);
  EXPECT_TRUE(rows_of(identity).empty());
  EXPECT_EQ(live_rows(dir_ / "1SCONST.DBF").rows.size(), catalog_rows);
}

}  // namespace document_periodic_rows_test
}  // namespace pelmora77::data
