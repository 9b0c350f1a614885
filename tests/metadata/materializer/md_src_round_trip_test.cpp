// The whole fixture configuration file written out as a source tree: every file keeps the tree's
// text rules, the tree loads through the source-tree loader into the model that the
// configuration file gave (apart from the differences listed in one place below), and damaged
// streams stop the writing with their codes before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "metadata/compound/compound_document.h"
#include "metadata/interfaces/src_interface_tree.h"
#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/candidate/src_candidate_writer.h"
#include "metadata/materializer/driver/materialize_md.h"
#include "metadata/materializer/interfaces/interface_export.h"
#include "metadata/materializer/names/metadata_identities.h"
#include "metadata/materializer/objects/chart_of_accounts_projection.h"
#include "metadata/materializer/objects/metadata_texts.h"
#include "metadata/materializer/objects/mms_records.h"
#include "metadata/materializer/pictures/picture_export.h"
#include "metadata/materializer/rights/rights_export.h"
#include "metadata/md/md_payload.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/md/metadata_stream_reader.h"
#include "metadata/model/accounting_settings.h"
#include "metadata/source/source_text.h"
#include "metadata/source/src_workspace.h"
#include "metadata/src_loader/src_model_loader.h"
#include "tests/metadata/materializer/demo_configuration_md.h"
#include "tests/metadata/materializer/full_configuration_fixture.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::configuration_materializer {
namespace {

namespace fs = std::filesystem;
using test_probe::materializer_failure_of;

std::string utf8_text(const std::u16string& text) { return source::wide_to_utf8_strict(text); }

// The decoders run in the order the configuration writer runs them, into one candidate set; the
// set is then written under root. model receives what the configuration file gives.
void write_fixture_tree(const std::vector<uint8_t>& file, const std::u16string& root,
                        application::ApplicationModel& model,
                        std::vector<CandidateManifestEntry>& manifest) {
  const compound_document::ParseResult parsed = compound_document::parse(file);
  ASSERT_TRUE(parsed.ok) << parsed.code;
  const StreamIndex index = build_stream_index(parsed.document);
  const std::u16string stream = u"Metadata/Main MetaData Stream";
  application::MetadataStreamText source;
  source.name = u"1Zu7.MD:" + stream;
  source.text = decode_cp1251(read_stream_payload(require_stream(index, stream), stream));
  model = application::parse_main_metadata_stream(source);
  application::read_accounting_settings(model, source);
  const AccountingSource accounting = scan_accounting_source(source.text);
  const std::vector<application::MetadataObject> objects = model.objects;
  project_chart_of_accounts(model, objects, accounting, source.text, u"1Zu7.MD");

  CandidateSet candidates;
  export_metadata_texts(model, objects, accounting, candidates);
  export_user_interfaces(index, candidates, true, &model, true, nullptr);
  export_rights_profiles(index, model, candidates, true, build_numeric_identity_map(model));
  export_picture_storage(index, candidates, u"Picture", u"PictureGallery");
  write_src_candidate(root, candidates.files, manifest, nullptr, nullptr);
}

application::ApplicationModel load_tree(const std::u16string& root) {
  source::SrcWorkspace workspace;
  EXPECT_TRUE(source::check_src_root(workspace, root)) << utf8_text(workspace.last_error);
  application::ApplicationModel loaded;
  application::load_src_application_model(loaded, workspace, nullptr, {}, nullptr, nullptr,
                                          application::standard_src_load_steps());
  return loaded;
}

// Every difference between the model of the configuration file and the model of the tree that
// the writer's own rules make, in one place. Both models pass through here before they are
// compared.
void forget_named_differences(application::ApplicationModel& model, bool forms_exported = false) {
  // Where each record was read: a stream label on one side, a file and line of the tree on the
  // other.
  for (auto& object : model.objects) {
    object.location = {};
    object.basis_for_any_location = {};
    for (auto& attribute : object.attributes) {
      attribute.location = {};
      attribute.form_role_location = {};
    }
  }
  for (auto& constant : model.constants) constant.location = {};
  for (auto& enumeration : model.enumerations) {
    enumeration.location = {};
    for (auto& value : enumeration.values) value.location = {};
  }
  for (auto& journal : model.journals) {
    journal.location = {};
    for (auto* columns : {&journal.columns, &journal.general_fields}) {
      for (auto& column : *columns) {
        column.location = {};
        for (auto& source : column.sources) source.location = {};
      }
    }
  }
  for (auto& numberer : model.numberers) numberer.location = {};
  for (auto& criterion : model.selection_criteria) {
    criterion.location = {};
    for (auto& reference : criterion.references) reference.location = {};
  }
  for (auto& attribute : model.common_attributes) attribute.location = {};
  model.task.identifier_location = {};
  model.task.comment_location = {};
  model.task.rounding_location = {};
  for (auto& profile : model.rights) {
    profile.location = {};
    for (auto& entry : profile.entries) entry.location = {};
  }
  for (auto& interface : model.interfaces) {
    interface.location = {};
    for (auto& group : interface.groups) {
      group.location = {};
      for (auto& command : group.commands) command.location = {};
    }
  }
  model.diagnostics.clear();

  // Dialog forms and the list-form designations reach the tree with the dialog form export,
  // which the writer of the fixture tree does not run; with it, only where the designations
  // were read differs.
  for (auto& object : model.objects) {
    if (forms_exported) {
      // The configuration file designates a form by its id and "0" for none; the tree by its
      // full name ("Справочник.Товары.Form.Список") and by no line for none. Both bind the same
      // form (state and resolved form compared), and the file's reader also keeps every
      // object's id as its main form id.
      auto& forms = object.form_designations;
      forms.authority.clear();
      forms.designation_key.clear();
      for (auto* slot : {&forms.main_form, &forms.choice_form}) {
        slot->location = {};
        slot->text.clear();
        if (slot->state == application::FormDesignationState::unassigned) {
          slot->state = application::FormDesignationState::incomplete;
        }
      }
      for (auto& form : forms.forms) {
        form.location = {};
        form.key_path.clear();
      }
      object.main_form_id.clear();
      for (auto& link : object.basis_links) link.location = {};
      continue;
    }
    object.main_form_name.clear();
    object.main_form_identity.clear();
    object.choice_form_name.clear();
    object.choice_form_identity.clear();
    object.form_designations = {};
    object.main_form_id.clear();
    for (auto& link : object.basis_links) link.location = {};
  }
  if (!forms_exported) {
    for (auto& journal : model.journals) journal.form_name.clear();
  }

  // The tree names an attribute's aggregate type in words ("Перечисление.СтатусДоговора"); the
  // configuration file's reader keeps only the kind and the target.
  for (auto& object : model.objects) {
    for (auto& attribute : object.attributes) attribute.aggregate_type.clear();
  }
  for (auto& attribute : model.common_attributes) attribute.aggregate_type.clear();
  for (auto& criterion : model.selection_criteria) criterion.aggregate_type.clear();
  for (auto& constant : model.constants) constant.aggregate_type.clear();

  // The tree's loader shows an enumeration by its synonym; the configuration file has none.
  for (auto& enumeration : model.enumerations) enumeration.presentation.clear();

  // A profile's file is named relative to the tree by one side and by the loaded root by the
  // other.
  for (auto& profile : model.rights) profile.source.clear();

  // User interfaces are read from the tree by the interface layout reader, not by the model
  // loader; the round trip of their texts is checked through that reader's plan.
  model.interfaces.clear();

  // Accounting settings and charts of accounts reach the tree with the accounting export, which
  // this writer does not run yet.
  model.accounting = {};
  model.accounting_present = false;
}

#define PELMORA_DIFFER(field) \
  if (!(left.field == right.field)) differences.push_back(prefix + "." #field)

void attribute_differences(const application::MetadataParameter& left,
                           const application::MetadataParameter& right, const std::string& prefix,
                           std::vector<std::string>& differences) {
  PELMORA_DIFFER(id);
  PELMORA_DIFFER(name);
  PELMORA_DIFFER(alias);
  PELMORA_DIFFER(title);
  PELMORA_DIFFER(synonym);
  PELMORA_DIFFER(comment);
  PELMORA_DIFFER(aggregate_type);
  PELMORA_DIFFER(reference_kind);
  PELMORA_DIFFER(reference_target);
  PELMORA_DIFFER(reference_resolved);
  PELMORA_DIFFER(selection);
  PELMORA_DIFFER(sorting);
  PELMORA_DIFFER(non_negative);
  PELMORA_DIFFER(digit_grouping);
  PELMORA_DIFFER(periodic);
  PELMORA_DIFFER(history_by_documents);
  PELMORA_DIFFER(manual_history_change);
  PELMORA_DIFFER(table_part);
  PELMORA_DIFFER(for_item);
  PELMORA_DIFFER(for_group);
  PELMORA_DIFFER(column_total);
  PELMORA_DIFFER(type_code);
  PELMORA_DIFFER(length);
  PELMORA_DIFFER(precision);
  PELMORA_DIFFER(standard_field);
  PELMORA_DIFFER(form_role);
}

void object_differences(const application::MetadataObject& left,
                        const application::MetadataObject& right, const std::string& prefix,
                        std::vector<std::string>& differences) {
  PELMORA_DIFFER(id);
  PELMORA_DIFFER(kind);
  PELMORA_DIFFER(name);
  PELMORA_DIFFER(presentation);
  PELMORA_DIFFER(synonym);
  PELMORA_DIFFER(comment);
  PELMORA_DIFFER(level_count);
  PELMORA_DIFFER(hierarchical);
  PELMORA_DIFFER(presentation_field);
  PELMORA_DIFFER(owner_kind);
  PELMORA_DIFFER(owner_id);
  PELMORA_DIFFER(owner_name);
  PELMORA_DIFFER(main_form_name);
  PELMORA_DIFFER(main_form_identity);
  PELMORA_DIFFER(choice_form_name);
  PELMORA_DIFFER(choice_form_identity);
  PELMORA_DIFFER(form_designations);
  PELMORA_DIFFER(main_form_id);
  PELMORA_DIFFER(posting_allowed);
  PELMORA_DIFFER(operational_accounting);
  PELMORA_DIFFER(calculation);
  PELMORA_DIFFER(bookkeeping);
  PELMORA_DIFFER(journal_reference);
  PELMORA_DIFFER(journal_resolved);
  PELMORA_DIFFER(operation_creation_mode);
  PELMORA_DIFFER(number_length);
  PELMORA_DIFFER(number_is_text);
  PELMORA_DIFFER(number_periodicity);
  PELMORA_DIFFER(traits_read);
  PELMORA_DIFFER(numberer_declared);
  PELMORA_DIFFER(auto_numbering);
  PELMORA_DIFFER(unique_number_control);
  PELMORA_DIFFER(auto_line_numbering);
  PELMORA_DIFFER(auto_delete_movements);
  PELMORA_DIFFER(operation_editable);
  PELMORA_DIFFER(numberer_id);
  PELMORA_DIFFER(numberer_name);
  PELMORA_DIFFER(numberer_resolved);
  PELMORA_DIFFER(basis_links);
  PELMORA_DIFFER(basis_for_any);
  PELMORA_DIFFER(basis_list_complete);
  PELMORA_DIFFER(code_series);
  PELMORA_DIFFER(catalog_auto_numbering);
  PELMORA_DIFFER(code_length);
  PELMORA_DIFFER(description_length);
  PELMORA_DIFFER(code_is_text);
  PELMORA_DIFFER(edit_mode);
  PELMORA_DIFFER(one_form_for_item_and_group);
  PELMORA_DIFFER(unique_codes);
  PELMORA_DIFFER(groups_on_top);
  PELMORA_DIFFER(main_presentation_text);
  if (left.attributes.size() != right.attributes.size()) {
    differences.push_back(prefix + ".attributes.size");
    return;
  }
  for (size_t i = 0; i < left.attributes.size(); ++i) {
    attribute_differences(left.attributes[i], right.attributes[i],
                          prefix + "." + utf8_text(left.attributes[i].name), differences);
  }
}

#undef PELMORA_DIFFER

void forget_accounting_locations(application::AccountingDefinition& accounting) {
  for (auto& chart : accounting.charts) {
    chart.location = {};
    for (auto& account : chart.accounts) {
      account.location = {};
      for (auto& slot : account.subconto_slots) slot.location = {};
    }
  }
  for (auto& kind : accounting.subconto_kinds) {
    kind.location = {};
    for (auto& binding : kind.field_bindings) binding.location = {};
  }
  for (auto& parameter : accounting.parameters) parameter.location = {};
  for (auto* attributes : {&accounting.posting_attributes, &accounting.account_attributes}) {
    for (auto& attribute : *attributes) attribute.location = {};
  }
}

TEST(MdSrcRoundTrip, FixtureTreeKeepsTheTextRulesAndLoadsIntoTheSameModel) {
  test::TempDir temp;
  const fs::path root = temp / "Src";
  fs::create_directory(root);
  application::ApplicationModel from_md;
  std::vector<CandidateManifestEntry> manifest;
  write_fixture_tree(test::full_configuration_file(test::full_configuration_parts()),
                     test::wide(root), from_md, manifest);
  // The fixture holds every part the writer carries.
  ASSERT_EQ(from_md.accounting.charts.size(), 1u);
  ASSERT_EQ(from_md.accounting.charts[0].accounts.size(), 2u);
  ASSERT_EQ(from_md.rights.size(), 2u);
  ASSERT_FALSE(from_md.interfaces.empty());
  std::vector<std::u16string> kinds;
  for (const CandidateManifestEntry& entry : manifest) kinds.push_back(entry.kind);
  for (const char16_t* kind : {u"metadata-identities", u"interface-commands", u"interface-menu",
                               u"rights-profile", u"picture"}) {
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), kind), kinds.end()) << utf8_text(kind);
  }

  for (const CandidateManifestEntry& entry : manifest) {
    if (entry.relpath.size() < 4 || entry.relpath.substr(entry.relpath.size() - 4) != u".txt")
      continue;
    SCOPED_TRACE(utf8_text(entry.relpath));
    std::u16string generic = entry.relpath;
    for (char16_t& unit : generic) {
      if (unit == u'\\') unit = u'/';
    }
    const std::vector<uint8_t> bytes = test::file_bytes(root / fs::path(generic));
    EXPECT_NO_THROW(source::check_src_text_rules(std::string(bytes.begin(), bytes.end())));
  }

  application::ApplicationModel from_src = load_tree(test::wide(root));
  ASSERT_TRUE(from_src.indexable) << utf8_text(from_src.status_text);
  // The interfaces are read back by the interface layout reader of the tree.
  for (const char16_t* name : {u"Бухгалтер", u"Кладовщик"}) {
    const interface_layout::InterfaceLayout layout =
        interface_layout::enumerate_src_interfaces(test::wide(root), name);
    EXPECT_EQ(layout.error, u"") << utf8_text(name);
    EXPECT_EQ(layout.name, name);
    EXPECT_EQ(layout.commands.size(), 1u) << utf8_text(name);
  }
  forget_named_differences(from_md);
  forget_named_differences(from_src);

  ASSERT_EQ(from_src.objects.size(), from_md.objects.size());
  std::vector<std::string> differences;
  for (size_t i = 0; i < from_md.objects.size(); ++i) {
    object_differences(from_md.objects[i], from_src.objects[i], utf8_text(from_md.objects[i].name),
                       differences);
  }
  EXPECT_EQ(differences, std::vector<std::string>{});
  EXPECT_TRUE(from_src.constants == from_md.constants);
  EXPECT_TRUE(from_src.enumerations == from_md.enumerations);
  EXPECT_TRUE(from_src.journals == from_md.journals);
  EXPECT_TRUE(from_src.numberers == from_md.numberers);
  EXPECT_TRUE(from_src.selection_criteria == from_md.selection_criteria);
  EXPECT_TRUE(from_src.common_attributes == from_md.common_attributes);
  EXPECT_TRUE(from_src.task == from_md.task);
  EXPECT_TRUE(from_src.rights == from_md.rights);
  EXPECT_EQ(from_src.rights_loaded, from_md.rights_loaded);
  EXPECT_TRUE(from_src.interfaces == from_md.interfaces);
  EXPECT_TRUE(from_src.accounting == from_md.accounting);
}

TEST(MdSrcRoundTrip, WrittenFilesEqualTheExpectedFilesMadeByHand) {
  test::TempDir temp;
  const fs::path root = temp / "Src";
  fs::create_directory(root);
  application::ApplicationModel model;
  std::vector<CandidateManifestEntry> manifest;
  write_fixture_tree(test::full_configuration_file(test::full_configuration_parts()),
                     test::wide(root), model, manifest);
  const fs::path golden = test::source_folder() / "metadata" / "materializer" / "golden" / "tree";
  size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(golden)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = fs::relative(entry.path(), golden);
    SCOPED_TRACE(utf8_text(test::wide(relative)));
    const std::vector<uint8_t> expected = test::file_bytes(entry.path());
    EXPECT_NO_THROW(source::check_src_text_rules(std::string(expected.begin(), expected.end())));
    ASSERT_TRUE(fs::is_regular_file(root / relative));
    EXPECT_EQ(test::file_bytes(root / relative), expected);
    ++compared;
  }
  EXPECT_EQ(compared, 8u);
}

TEST(MdSrcRoundTrip, DamagedStreamsStopTheWriteWithTheirCodesAndWriteNothing) {
  struct Case {
    const char* title;
    std::function<void(test::FullConfigurationParts&)> damage;
    std::u16string code;
  };
  const std::vector<Case> cases = {
      {"interface commands cut short",
       [](test::FullConfigurationParts& parts) {
         parts.main_interface_commands.resize(parts.main_interface_commands.size() - 3);
       },
       u"archive_truncated"},
      {"rights profile with a block count past its stream",
       [](test::FullConfigurationParts& parts) {
         // After the version (4 bytes) and the empty description (1 byte).
         parts.rights_accountant[5] = 9;
       },
       u"rights_schema"},
      {"picture wider than the bitmap limit",
       [](test::FullConfigurationParts& parts) {
         parts.logo_picture[20] = 0x20;  // width 0x200002 columns
       },
       u"image_schema_invalid"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.title);
    test::FullConfigurationParts parts = test::full_configuration_parts();
    item.damage(parts);
    test::TempDir temp;
    const fs::path root = temp / "Src";
    fs::create_directory(root);
    application::ApplicationModel model;
    std::vector<CandidateManifestEntry> manifest;
    const std::vector<uint8_t> file = test::full_configuration_file(parts);
    EXPECT_EQ(materializer_failure_of([&] {
                write_fixture_tree(file, test::wide(root), model, manifest);
              }).first,
              item.code);
    std::vector<fs::path> written;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
      written.push_back(entry.path());
    }
    EXPECT_EQ(written, std::vector<fs::path>{root});
  }
}

// The demo configuration's 1Zu7.MD goes through the whole materialization and its tree loads
// back into the model the configuration file gave: objects, attributes, forms with their
// designations, constants, enumerations, journals, rights; the module files and the interface
// read back as stored, apart from the line breaks a line of the tree cannot hold.
TEST(MdSrcRoundTrip, DemoConfigurationThroughTheMaterializationLoadsBackAsTheSameModel) {
  const compound_document::ParseResult parsed =
      compound_document::parse(test::demo_configuration_file());
  ASSERT_TRUE(parsed.ok) << parsed.code;
  Materialization materialized;
  materialize_md(materialized, parsed.document, false, true, u"MD:demo", nullptr, true, nullptr);
  test::TempDir temp;
  const fs::path root = temp / "Src";
  fs::create_directory(root);
  std::vector<CandidateManifestEntry> manifest;
  write_src_candidate(test::wide(root), materialized.candidate.files, manifest, nullptr, nullptr);
  for (const CandidateManifestEntry& entry : manifest) {
    if (entry.transformation.rfind(u"mms-", 0) != 0 &&
        entry.relpath.find(u".txt") == std::u16string::npos) {
      continue;
    }
    SCOPED_TRACE(utf8_text(entry.relpath));
    std::u16string generic = entry.relpath;
    std::replace(generic.begin(), generic.end(), u'\\', u'/');
    const std::vector<uint8_t> bytes = test::file_bytes(root / fs::path(generic));
    EXPECT_NO_THROW(source::check_src_text_rules(std::string(bytes.begin(), bytes.end())));
  }

  application::ApplicationModel from_md = materialized.model;
  application::ApplicationModel from_src = load_tree(test::wide(root));
  ASSERT_TRUE(from_src.indexable) << utf8_text(from_src.status_text);

  // Modules and form files read back byte for byte.
  const auto text_of = [&](const char* relative) {
    const std::vector<uint8_t> bytes = test::file_bytes(root / fs::u8path(relative));
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(text_of("ГлобальныйМодуль.1s"),
            "\xCF\xE5\xF0\xE5\xEC \xE3\xEB\xCE\xF0\xE3"
            "\xE0\xED\xE8\xE7\xE0\xF6\xE8\xFF \xDD\xEA"
            "\xF1\xEF\xEE\xF0\xF2;\r\n");
  EXPECT_TRUE(fs::is_regular_file(root / fs::u8path("Справочники/Товары/МодульФормы.1s")));
  EXPECT_TRUE(fs::is_regular_file(root / fs::u8path("Справочники/Товары/Таблица.mxl")));
  EXPECT_TRUE(fs::is_regular_file(root / fs::u8path("Справочники/Товары/Список.fls/Форма.frm")));
  EXPECT_TRUE(fs::is_regular_file(root / fs::u8path("Документы/Приход/МодульПроведения.1s")));
  EXPECT_TRUE(fs::is_regular_file(root / fs::u8path("ОбщиеТаблицы/Прайс_лист.mxl")));
  EXPECT_EQ(test::file_bytes(root / fs::u8path("Справочники/Товары/Форма.frm")),
            test::file_bytes(test::source_folder() / ".." / "tools" / "demo_base" / "Src" /
                             fs::u8path("Справочники/Товары/Форма.frm")));

  // Known differences of the line rule: a parameter's CR LF and LF are written "~~", which the
  // layout reader keeps and matches as LF (so CR LF comes back as LF); a lone LF of a
  // description comes back as a space.
  const interface_layout::InterfaceLayout layout =
      interface_layout::enumerate_src_interfaces(test::wide(root), u"Общий");
  ASSERT_EQ(layout.error, u"");
  ASSERT_EQ(layout.commands.size(), 1u);
  EXPECT_EQ(layout.commands[0].parameter, u"Приход~~товаров~~за день");
  EXPECT_NE(text_of("Права/Администратор.txt")
                .find("\xCE\xEF\xE8\xF1\xE0\xED\xE8\xE5: "
                      "\xCF\xEE\xEB\xED\xFB\xE5 \xEF\xF0\xE0"
                      "\xE2\xE0\r\n"),
            std::string::npos);

  // The designations bind on both sides.
  const application::MetadataObject* goods = from_src.find_object(u"catalog", u"20");
  ASSERT_NE(goods, nullptr);
  EXPECT_EQ(goods->form_designations.main_form.state, application::FormDesignationState::bound);
  EXPECT_EQ(goods->main_form_identity, u"Список");

  forget_named_differences(from_md, true);
  forget_named_differences(from_src, true);
  ASSERT_EQ(from_src.objects.size(), from_md.objects.size());
  std::vector<std::string> differences;
  for (size_t i = 0; i < from_md.objects.size(); ++i) {
    object_differences(from_md.objects[i], from_src.objects[i], utf8_text(from_md.objects[i].name),
                       differences);
  }
  EXPECT_EQ(differences, std::vector<std::string>{});
  EXPECT_TRUE(from_src.constants == from_md.constants);
  EXPECT_TRUE(from_src.enumerations == from_md.enumerations);
  EXPECT_TRUE(from_src.journals == from_md.journals);
  EXPECT_TRUE(from_src.task == from_md.task);
  EXPECT_TRUE(from_src.rights == from_md.rights);
  EXPECT_EQ(from_src.rights_loaded, from_md.rights_loaded);
}

// The fixture configuration, which has a chart of accounts, through the whole materialization:
// its accounting texts load back into the accounting part the configuration file gave.
TEST(MdSrcRoundTrip, AccountingPartThroughTheMaterializationLoadsBackAsTheSameModel) {
  const compound_document::ParseResult parsed =
      compound_document::parse(test::full_configuration_file(test::full_configuration_parts()));
  ASSERT_TRUE(parsed.ok) << parsed.code;
  Materialization materialized;
  materialize_md(materialized, parsed.document, false, true, u"MD:fixture", nullptr, true, nullptr);
  test::TempDir temp;
  const fs::path root = temp / "Src";
  fs::create_directory(root);
  std::vector<CandidateManifestEntry> manifest;
  write_src_candidate(test::wide(root), materialized.candidate.files, manifest, nullptr, nullptr);
  application::ApplicationModel from_md = materialized.model;
  application::ApplicationModel from_src = load_tree(test::wide(root));
  ASSERT_TRUE(from_src.indexable) << utf8_text(from_src.status_text);
  ASSERT_EQ(from_md.accounting.charts.size(), 1u);
  ASSERT_EQ(from_src.accounting.charts.size(), 1u);
  forget_accounting_locations(from_md.accounting);
  forget_accounting_locations(from_src.accounting);
  // With exactly one chart the parameters text names it as the main chart; the tree's reader
  // keeps that line as a parameter, which the configuration file's record did not set here.
  const auto main_chart = [](const application::AccountingParameter& parameter) {
    return parameter.name == u"Основной план счетов";
  };
  ASSERT_TRUE(std::none_of(from_md.accounting.parameters.begin(),
                           from_md.accounting.parameters.end(), main_chart));
  const auto listed = std::find_if(from_src.accounting.parameters.begin(),
                                   from_src.accounting.parameters.end(), main_chart);
  ASSERT_NE(listed, from_src.accounting.parameters.end());
  EXPECT_EQ(listed->display_value, from_md.accounting.charts[0].id);
  from_src.accounting.parameters.erase(listed);
  EXPECT_TRUE(from_src.accounting.charts[0] == from_md.accounting.charts[0]);
  EXPECT_TRUE(from_src.accounting.subconto_kinds == from_md.accounting.subconto_kinds);
  EXPECT_TRUE(from_src.accounting.posting_attributes == from_md.accounting.posting_attributes);
  EXPECT_TRUE(from_src.accounting.parameters == from_md.accounting.parameters);
  EXPECT_EQ(from_src.accounting_present, from_md.accounting_present);
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
