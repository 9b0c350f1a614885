#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/cp1251.h"
#include "metadata/compound/compound_document.h"
#include "metadata/materializer/rights/rights_export.h"
#include "tests/metadata/materializer/materializer_failure_probe.h"
#include "tests/metadata/materializer/userdef_stream_builder.h"
#include "tests/support/compound_file_writer.h"

namespace pelmora77::configuration_materializer {
namespace {

using test::crlf_lines;
using test::UserDefStream;
using test_probe::materializer_failure_of;
using Bytes = std::vector<uint8_t>;

struct RightsBlockSpec {
  uint32_t kind;
  uint32_t object_id;
  std::vector<std::pair<uint32_t, uint32_t>> rights;
};

Bytes rights_stream(const std::vector<RightsBlockSpec>& blocks,
                    const std::u16string& description = u"") {
  UserDefStream stream;
  stream.u32(6).text(description).u32(static_cast<uint32_t>(blocks.size()));
  for (const auto& block : blocks) {
    stream.u32(block.kind).u32(block.object_id).u32(static_cast<uint32_t>(block.rights.size()));
    for (const auto& [id, value] : block.rights) stream.u32(id).u32(value);
  }
  return stream;
}

const NumericIdentityMap kRightsIdentities = {
    {42, u"Справочник.Номенклатура"}, {43, u"Документ.Номенклатура"}, {44, u"Справочник.Валюты"}};

RenderedRightsProfile render_profile(const Bytes& stream) {
  return render_rights_profile(stream, u"Бухгалтер", u"UserDef/Page.2/R1", kRightsIdentities);
}

TEST(RightsExport, ProfileTextNamesKindsObjectsAndRights) {
  const auto profile = render_profile(rights_stream(
      {{3, 42, {{1, 1}, {3, 0}}}, {2, 0, {{47, 1}}}, {31, 0, {}}, {9, 777, {{13, 5}}}},
      u"Главный бухгалтер"));
  EXPECT_EQ(profile.text,
            crlf_lines({u"Описание: Главный бухгалтер", u"Справочник: Справочник.Номенклатура",
                        u"{", u"\tЧтение: Да", u"\tЛюбые изменения: Нет", u"}", u"0x2:", u"{",
                        u"\t0x2f: Да", u"}", u"0x1F:", u"{", u"}", u"Документ: 777", u"{",
                        u"\tПросмотр журнала \"Прочие\": Да", u"}"}));
  const auto empty = render_profile(rights_stream({}));
  EXPECT_EQ(empty.text, u"");
  EXPECT_TRUE(empty.summary.common.empty());
  EXPECT_TRUE(empty.summary.objects.empty());
}

TEST(RightsExport, BlocksAreSummarisedIntoTheEightFlags) {
  using application::ObjectRights;
  const auto flags = [](uint8_t read, uint8_t create, uint8_t write, uint8_t mark, uint8_t unmark,
                        uint8_t remove, uint8_t post, uint8_t unpost) {
    return ObjectRights{read, create, write, mark, unmark, remove, post, unpost};
  };
  const struct {
    const char* what;
    RightsBlockSpec block;
    std::u16string key;
    ObjectRights expected;
  } cases[] = {
      {"journal through right 13", {11, 0, {{13, 1}}}, u"journal", flags(1, 0, 0, 0, 0, 0, 0, 0)},
      {"report through right 2", {16, 0, {{2, 1}}}, u"report", flags(1, 0, 0, 0, 0, 0, 0, 0)},
      {"catalog through right 2 is not read", {3, 0, {{2, 1}}}, u"catalog", ObjectRights{}},
      {"any change grants four", {3, 0, {{3, 1}}}, u"catalog", flags(0, 1, 1, 1, 1, 0, 0, 0)},
      {"change posted needs posting",
       {9, 0, {{7, 1}, {6, 1}}},
       u"document",
       flags(0, 0, 0, 0, 0, 1, 0, 0)},
      {"posting and change posted",
       {9, 0, {{7, 1}, {8, 1}}},
       u"document",
       flags(0, 0, 0, 0, 0, 0, 1, 1)},
      {"posting journal read through 36",
       {27, 0, {{1, 1}, {36, 1}}},
       u"accounting_posting_journal",
       flags(1, 0, 0, 0, 0, 0, 0, 0)},
      {"one object by the last part of its name",
       {3, 44, {{5, 1}, {26, 1}}},
       u"catalog\nВалюты",
       flags(0, 1, 0, 1, 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    const auto profile = render_profile(rights_stream({c.block}));
    const auto& map = c.key.find(u'\n') == std::u16string::npos ? profile.summary.common
                                                                : profile.summary.objects;
    ASSERT_EQ(map.count(c.key), 1u) << c.what;
    EXPECT_EQ(map.at(c.key), c.expected) << c.what;
  }
  // An operation block also gives the operation journal, read through right 36 alone.
  const auto operation = render_profile(rights_stream({{26, 0, {{1, 1}, {4, 1}}}}));
  EXPECT_EQ(operation.summary.common.at(u"accounting_operation"), flags(1, 0, 1, 0, 0, 0, 0, 0));
  EXPECT_EQ(operation.summary.common.at(u"accounting_operation_journal"),
            flags(0, 0, 1, 0, 0, 0, 0, 0));
  // Kinds without a model kind are written but not summarised, so repeats do not clash.
  const auto registers = render_profile(rights_stream({{6, 0, {}}, {6, 0, {}}}));
  EXPECT_TRUE(registers.summary.common.empty());
}

TEST(RightsExport, ProfileTextsParseBackToTheSameFlags) {
  const auto profile = render_profile(rights_stream({{3, 0, {{1, 1}, {3, 1}}},
                                                     {9, 43, {{1, 1}, {8, 1}, {7, 1}}},
                                                     {11, 0, {{12, 1}}},
                                                     {16, 0, {{2, 1}}},
                                                     {17, 0, {{11, 1}}}}));
  const auto parsed = application::parse_rights_profile(profile.text, u"Права\\Бухгалтер.txt");
  ASSERT_TRUE(parsed.ok) << std::string(parsed.error.begin(), parsed.error.end());
  for (const auto& [kind, flags] : profile.summary.common) {
    ASSERT_EQ(parsed.common.count(kind), 1u);
    EXPECT_EQ(parsed.common.at(kind), flags);
  }
}

TEST(RightsExport, DamagedProfilesGiveTheirCodes) {
  Bytes tail = rights_stream({{3, 0, {{1, 1}}}});
  tail.push_back(0);
  const Bytes cut = UserDefStream().u32(6).u8(5).u8('a');  // a description cut short
  Bytes wrong_count = rights_stream({{3, 0, {}}});
  wrong_count[5] = 2;  // the block count, after the version and the empty description
  const struct {
    const char* what;
    Bytes stream;
    std::u16string code;
    std::u16string message;
  } cases[] = {
      {"version 5", UserDefStream().u32(5), u"rights_schema",
       u"Бухгалтер: unsupported rights version."},
      {"block count past the stream", wrong_count, u"rights_schema",
       u"Бухгалтер: block count exceeds the stream."},
      {"property count past the stream",
       UserDefStream().u32(6).text(u"").u32(1).u32(3).u32(0).u32(2).u32(1).u32(1), u"rights_schema",
       u"Бухгалтер: property count exceeds the stream."},
      {"right repeated in a block", rights_stream({{3, 0, {{1, 1}, {1, 0}}}}),
       u"rights_property_duplicate", u"Бухгалтер"},
      {"two catalog blocks without object", rights_stream({{3, 0, {}}, {3, 0, {}}}),
       u"rights_block_duplicate", u"Бухгалтер"},
      {"two objects of one short name", rights_stream({{3, 42, {}}, {3, 43, {}}}),
       u"rights_block_duplicate", u"Бухгалтер"},
      {"byte after the last block", tail, u"rights_tail",
       u"Бухгалтер: unsupported rights stream tail."},
      {"stream cut short", cut, u"archive_truncated",
       u"UserDef/Page.2/R1: binary stream is truncated."},
      {"description over two lines", rights_stream({}, u"a\r\nb"),
       u"interface_multiline_value_unsupported",
       u"A line-oriented interface value contains an unsupported newline."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(materializer_failure_of([&] { render_profile(c.stream); }),
              std::make_pair(c.code, c.message))
        << c.what;
  }
}

// A configuration file with the given rights profiles (type, stream name, profile name).
class RightsConfiguration {
 public:
  void profile(const std::u16string& type, const std::u16string& stream, const std::u16string& name,
               const Bytes& bytes) {
    listed_only(type, stream, name);
    writer_.add_stream(u"UserDef/Page.2/" + stream, bytes);
  }
  // An entry of the list without its stream.
  void listed_only(const std::u16string& type, const std::u16string& stream,
                   const std::u16string& name) {
    contents_ += u",{\"" + type + u"\",\"" + stream + u"\",\"" + name + u"\",\"\"}";
  }
  const StreamIndex& index() {
    writer_.add_stream(u"UserDef/Page.2/Container.Contents",
                       *text::encode_cp1251_strict(contents_ + u"}}"));
    parsed_ = compound_document::parse(writer_.write().bytes);
    EXPECT_TRUE(parsed_.ok);
    index_ = build_stream_index(parsed_.document);
    return index_;
  }

 private:
  std::u16string contents_ = u"{{\"Container.Contents\"";
  test::CompoundFileWriter writer_;
  compound_document::ParseResult parsed_;
  StreamIndex index_;
};

TEST(RightsExport, ProfilesArePlannedUnderTheirCheckedNamesAndEnterTheModel) {
  RightsConfiguration md;
  md.profile(u"RightsEditorType", u"R1", u"Бухгалтер", rights_stream({{3, 42, {{1, 1}}}}));
  md.profile(u"UserRightsType", u"R2", u"Кассир/склад", rights_stream({}));
  const auto& index = md.index();
  application::ApplicationModel model;
  application::MetadataObject catalog;
  catalog.kind = u"catalog";
  catalog.id = u"Номенклатура";
  catalog.name = u"Номенклатура";
  model.objects.push_back(catalog);
  CandidateSet candidates;
  export_rights_profiles(index, model, candidates, true, kRightsIdentities);

  ASSERT_EQ(candidates.files.size(), 2u);
  EXPECT_EQ(candidates.files[0].relpath, u"Права\\Бухгалтер.txt");
  EXPECT_EQ(candidates.files[0].kind, u"rights-profile");
  EXPECT_EQ(candidates.files[0].source_stream, u"UserDef/Page.2/R1");
  EXPECT_EQ(candidates.files[0].transformation, u"rights-v1");
  const std::string expected = *text::encode_cp1251_strict(
      crlf_lines({u"Справочник: Справочник.Номенклатура", u"{", u"\tЧтение: Да", u"}"}));
  EXPECT_EQ(candidates.files[0].bytes, Bytes(expected.begin(), expected.end()));
  EXPECT_EQ(candidates.files[1].relpath, u"Права\\Кассир_склад.txt");
  EXPECT_TRUE(candidates.files[1].bytes.empty());

  ASSERT_EQ(model.rights.size(), 2u);
  EXPECT_EQ(model.rights[0].name, u"Бухгалтер");
  EXPECT_EQ(model.rights[0].source, u"Права\\Бухгалтер.txt");
  EXPECT_EQ(model.rights[0].location.resource, u"1Zu7.MD:UserDef/Page.2/R1");
  ASSERT_EQ(model.rights[0].entries.size(), 1u);
  EXPECT_EQ(model.rights[0].entries[0].target_id, u"Номенклатура");
  EXPECT_EQ(model.rights[0].entries[0].rights[0], 1);
  EXPECT_EQ(model.rights[1].name, u"Кассир_склад");
  EXPECT_TRUE(model.rights_loaded);
}

TEST(RightsExport, ProfileListFaultsStopTheExport) {
  const struct {
    const char* what;
    std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> profiles;
    std::u16string code;
    std::u16string message;
  } cases[] = {
      {"unknown record type",
       {{u"FormType", u"R1", u"Бухгалтер"}},
       u"rights_type_unsupported",
       u"Unsupported UserDef rights record type: FormType"},
      {"names differing only in case",
       {{u"RightsEditorType", u"R1", u"Бухгалтер"}, {u"RightsEditorType", u"R2", u"бухгалтер"}},
       u"canonical_name_collision",
       u"Duplicate rights profile name."},
      {"profile stream absent",
       {{u"RightsEditorType", u"R9", u"Бухгалтер"}},
       u"stream_missing",
       u"Required CFB stream is absent: UserDef/Page.2/R9"},
  };
  for (const auto& c : cases) {
    RightsConfiguration md;
    for (const auto& [type, stream, name] : c.profiles) {
      if (stream == u"R9") {
        md.listed_only(type, stream, name);
      } else {
        md.profile(type, stream, name, rights_stream({}));
      }
    }
    const auto& index = md.index();
    application::ApplicationModel model;
    CandidateSet candidates;
    EXPECT_EQ(materializer_failure_of([&] {
                export_rights_profiles(index, model, candidates, true, kRightsIdentities);
              }),
              std::make_pair(c.code, c.message))
        << c.what;
    EXPECT_FALSE(model.rights_loaded) << c.what;
  }
  // A configuration without profiles still takes its rights from the file.
  RightsConfiguration none;
  const auto& index = none.index();
  application::ApplicationModel model;
  CandidateSet candidates;
  export_rights_profiles(index, model, candidates, true, kRightsIdentities);
  EXPECT_TRUE(model.rights.empty());
  EXPECT_TRUE(model.rights_loaded);
}

}  // namespace
}  // namespace pelmora77::configuration_materializer
