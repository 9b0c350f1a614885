// The metadata texts of the fixture configuration, written as a source tree, load back through
// the source-tree loader into the objects, attributes, constants and enumerations that the
// configuration file gave.
#include <gtest/gtest.h>

#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/objects/chart_of_accounts_projection.h"
#include "metadata/materializer/objects/metadata_texts.h"
#include "metadata/md/metadata_stream_reader.h"
#include "metadata/model/accounting_settings.h"
#include "metadata/src_loader/src_model_loader.h"
#include "tests/metadata/md/metadata_fixture.h"
#include "tests/metadata/src_loader/src_tree_fixture.h"

namespace pelmora77::configuration_materializer {
namespace {

TEST(MetadataTextsReload, FixtureTextsLoadBack) {
  application::MetadataStreamText source;
  source.name = test::kFixtureStream;
  source.text = test::metadata_fixture_text();
  application::ApplicationModel model = application::parse_main_metadata_stream(source);
  application::read_accounting_settings(model, source);
  const AccountingSource accounting = scan_accounting_source(source.text);
  const auto objects = model.objects;
  project_chart_of_accounts(model, objects, accounting, source.text, u"1Zu7.MD");
  CandidateSet set;
  export_metadata_texts(model, objects, accounting, set);

  test::SrcTreeFixture tree;
  for (const PlannedFile& file : set.files) {
    std::string relative = test::u8(file.relpath);
    for (char& c : relative) {
      if (c == '\\') c = '/';
    }
    tree.put_bytes(relative, std::string(file.bytes.begin(), file.bytes.end()));
  }
  source::SrcWorkspace workspace = tree.open();
  application::ApplicationModel loaded;
  application::load_src_application_model(loaded, workspace, nullptr, {}, nullptr, nullptr);
  ASSERT_TRUE(loaded.indexable) << test::u8(loaded.status_text);
  ASSERT_EQ(loaded.objects.size(), model.objects.size());
  for (size_t i = 0; i < model.objects.size(); ++i) {
    const auto& expected = model.objects[i];
    const auto& actual = loaded.objects[i];
    SCOPED_TRACE(test::u8(expected.name));
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.synonym, expected.synonym);
    EXPECT_EQ(actual.comment, expected.comment);
    EXPECT_EQ(actual.owner_id, expected.owner_id);
    EXPECT_EQ(actual.level_count, expected.level_count);
    EXPECT_EQ(actual.code_length, expected.code_length);
    EXPECT_EQ(actual.description_length, expected.description_length);
    EXPECT_EQ(actual.code_is_text, expected.code_is_text);
    EXPECT_EQ(actual.edit_mode, expected.edit_mode);
    EXPECT_EQ(actual.number_length, expected.number_length);
    EXPECT_EQ(actual.number_periodicity, expected.number_periodicity);
    EXPECT_EQ(actual.posting_allowed, expected.posting_allowed);
    EXPECT_EQ(actual.journal_reference, expected.journal_reference);
    EXPECT_EQ(actual.numberer_name, expected.numberer_name);
    EXPECT_EQ(actual.basis_for_any, expected.basis_for_any);
    EXPECT_EQ(actual.form_designations.forms.size(), expected.form_designations.forms.size());
    ASSERT_EQ(actual.attributes.size(), expected.attributes.size());
    for (size_t a = 0; a < expected.attributes.size(); ++a) {
      SCOPED_TRACE(test::u8(expected.attributes[a].name));
      EXPECT_EQ(actual.attributes[a].id, expected.attributes[a].id);
      EXPECT_EQ(actual.attributes[a].type_code, expected.attributes[a].type_code);
      EXPECT_EQ(actual.attributes[a].length, expected.attributes[a].length);
      EXPECT_EQ(actual.attributes[a].precision, expected.attributes[a].precision);
      EXPECT_EQ(actual.attributes[a].table_part, expected.attributes[a].table_part);
      EXPECT_EQ(actual.attributes[a].reference_kind, expected.attributes[a].reference_kind);
      EXPECT_EQ(actual.attributes[a].reference_target, expected.attributes[a].reference_target);
      EXPECT_EQ(actual.attributes[a].selection, expected.attributes[a].selection);
      EXPECT_EQ(actual.attributes[a].non_negative, expected.attributes[a].non_negative);
      EXPECT_EQ(actual.attributes[a].digit_grouping, expected.attributes[a].digit_grouping);
    }
  }
  ASSERT_EQ(loaded.constants.size(), model.constants.size());
  for (size_t i = 0; i < model.constants.size(); ++i) {
    EXPECT_EQ(loaded.constants[i].name, model.constants[i].name);
    EXPECT_EQ(loaded.constants[i].type_code, model.constants[i].type_code);
    EXPECT_EQ(loaded.constants[i].periodic, model.constants[i].periodic);
    EXPECT_EQ(loaded.constants[i].length, model.constants[i].length);
    EXPECT_EQ(loaded.constants[i].reference_target, model.constants[i].reference_target);
  }
  ASSERT_EQ(loaded.enumerations.size(), model.enumerations.size());
  ASSERT_EQ(loaded.enumerations[0].values.size(), model.enumerations[0].values.size());
  for (size_t i = 0; i < model.enumerations[0].values.size(); ++i) {
    EXPECT_EQ(loaded.enumerations[0].values[i].presentation,
              model.enumerations[0].values[i].presentation);
  }
  EXPECT_EQ(loaded.numberers.size(), model.numberers.size());
  EXPECT_EQ(loaded.selection_criteria.size(), model.selection_criteria.size());
  EXPECT_EQ(loaded.task.identifier, model.task.identifier);
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
