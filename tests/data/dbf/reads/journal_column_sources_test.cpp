// The column routes of a journal column in the header tables of the journal's documents.
#include "data/dbf/reads/journal_column_sources.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/dbf/provider/dbf_provider.h"
#include "metadata/model/application_model.h"
#include "tests/support/dbf_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::data {
namespace {

// Document kinds 50 and 52 keep attribute 7 in SP7; kind 51 has neither the attribute nor the
// column; kind 53 has no header table. The column "Sum" takes attribute 7 from every document.
// The common document attribute 9 is kept in SP9 of kind 50 only.
class JournalColumnSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto model = std::make_shared<application::ApplicationModel>();
    for (const char16_t* id : {u"50", u"51", u"52", u"53"}) {
      application::MetadataObject document;
      document.id = id;
      document.kind = u"document";
      document.name = std::u16string(u"Doc") + id;
      if (std::u16string(id) != u"51") {
        application::MetadataParameter sum;
        sum.id = u"7";
        sum.name = u"Sum";
        document.attributes.push_back(sum);
      }
      model->objects.push_back(document);
    }
    ProviderSetup setup;
    setup.base_directory = test::wide(dir_.path());
    for (const char* id : {"50", "51", "52"}) {
      test::DbfSpec header;
      header.fields = {{"IDDOC", 'C', 9}};
      if (std::string(id) != "51") header.fields.push_back({"SP7", 'N', 10, 2});
      if (std::string(id) == "50") header.fields.push_back({"SP9", 'C', 10});
      const std::string name = std::string("DH") + id + ".DBF";
      test::write_dbf(dir_ / name, header);
      setup.dictionary_map.document_tables[test::wide(std::filesystem::path(id))] =
          test::wide(dir_ / name);
    }
    common_.id = u"9";
    common_.name = u"Note";
    model->common_attributes.push_back(common_);
    setup.model = model;
    provider_ = std::make_unique<DbfApplicationDataProvider>(std::move(setup));

    application::JournalColumnSource source;
    source.field_ref = field::LogicalFieldRef::attribute_field(u"7");
    column_.name = u"Sum";
    column_.sources = {source};
  }

  std::vector<std::u16string> kinds_of(const application::JournalDefinition& journal) {
    const auto routes = collect_journal_column_sources(journal, column_, *provider_);
    std::vector<std::u16string> kinds;
    if (!routes) return kinds;
    for (const auto& [kind, route] : *routes) {
      EXPECT_EQ(route.column, u"SP7");
      kinds.push_back(kind);
    }
    return kinds;
  }

  test::TempDir dir_;
  std::unique_ptr<DbfApplicationDataProvider> provider_;
  application::JournalColumnDefinition column_;
  application::MetadataParameter common_;
};

TEST_F(JournalColumnSourcesTest, EveryIncludedKindWithTheColumnGetsItsRoute) {
  application::JournalDefinition all;
  all.includes_all_documents = true;
  EXPECT_EQ(kinds_of(all), (std::vector<std::u16string>{u"50", u"52"}));

  application::JournalDefinition listed;
  listed.member_document_ids = {u"52", u"51"};
  EXPECT_EQ(kinds_of(listed), (std::vector<std::u16string>{u"52"}));

  application::JournalDefinition without_routes;
  without_routes.member_document_ids = {u"51", u"53"};
  EXPECT_FALSE(collect_journal_column_sources(without_routes, column_, *provider_));
  EXPECT_FALSE(
      collect_journal_column_sources(application::JournalDefinition{}, column_, *provider_));
}

TEST_F(JournalColumnSourcesTest, ACommonAttributeIsRoutedInTheKindsThatKeepIt) {
  application::JournalDefinition all;
  all.includes_all_documents = true;
  const auto routes = collect_journal_column_sources(all, common_, *provider_);
  ASSERT_TRUE(routes);
  ASSERT_EQ(routes->size(), 1u);
  EXPECT_EQ(routes->at(u"50").column, u"SP9");

  application::JournalDefinition listed;
  listed.member_document_ids = {u"52"};
  EXPECT_FALSE(collect_journal_column_sources(listed, common_, *provider_));

  application::MetadataParameter unknown;
  unknown.id = u"7";  // an attribute of the documents, not a common one
  EXPECT_FALSE(collect_journal_column_sources(all, unknown, *provider_));
}

}  // namespace
}  // namespace pelmora77::data
