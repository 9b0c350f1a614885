// The whole fixture configuration file, stream by stream.
#include "tests/metadata/materializer/full_configuration_fixture.h"

#include "core/text/cp1251.h"
#include "tests/metadata/materializer/userdef_stream_builder.h"
#include "tests/metadata/md/metadata_fixture.h"
#include "tests/support/archive_framing.h"
#include "tests/support/compound_file_writer.h"

namespace pelmora77::test {
namespace {

std::vector<uint8_t> cp1251_bytes(const std::u16string& text) {
  const std::string bytes = *text::encode_cp1251_strict(text);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// One chart with the accounts 60 (analytics by the subconto kind 80) and 60.1 below it, placed
// inside the accounting block right after its parameter line.
std::u16string with_chart_of_accounts(std::u16string text) {
  const std::u16string chart =
      u"{\"Plans\",\n"
      u"{\"90\",\"Основной\",\"\",\"Основной план счетов\",\"##.#\",\"\"},\n"
      u"{\"91\",\"Счет60\",\"Расчеты с поставщиками\",\"\",\"60\",\"1\",\"0\",\"0\",\"0\",\"3\"},\n"
      u"{\"1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"80\",\"0\",\"1\",\"0\",\"1\"},\n"
      u"{\"92\",\"Счет601\",\"Расчеты по авансам\",\"\",\"60.1\",\"1\",\"0\",\"0\",\"0\",\"1\"},\n"
      u"},\n";
  const std::u16string buh = buh_parameter_line() + u"\n";
  const size_t at = text.find(buh);
  if (at != std::u16string::npos) text.insert(at + buh.size(), chart);
  return text;
}

std::vector<uint8_t> one_command(const std::u16string& command) {
  return UserDefStream()
      .u32(8)
      .text(u"")
      .u32(0)
      .u32(0)
      .u32(1)
      .u32(0x1A)
      .text(u"")
      .text(u"")
      .u8(0)
      .u16(0)
      .text(command)
      .text(u"");
}

struct RightsBlock {
  uint32_t kind;
  uint32_t object_id;
  std::vector<std::pair<uint32_t, uint32_t>> rights;
};

std::vector<uint8_t> rights_profile(const std::vector<RightsBlock>& blocks) {
  UserDefStream stream;
  stream.u32(6).text(u"").u32(static_cast<uint32_t>(blocks.size()));
  for (const RightsBlock& block : blocks) {
    stream.u32(block.kind).u32(block.object_id).u32(static_cast<uint32_t>(block.rights.size()));
    for (const auto& [id, value] : block.rights) stream.u32(id).u32(value);
  }
  return stream;
}

}  // namespace

FullConfigurationParts full_configuration_parts() {
  FullConfigurationParts parts;
  parts.metadata_text = with_chart_of_accounts(metadata_fixture_text());
  parts.main_interface_commands = one_command(u"Справочник.Контрагенты.Открыть");
  // Catalogs read and changed; the catalog Договоры only read; documents read and posted.
  parts.rights_accountant =
      rights_profile({{3, 0, {{1, 1}, {3, 1}}}, {3, 12, {{1, 1}}}, {9, 0, {{1, 1}, {7, 1}}}});
  parts.logo_picture = small_bitmap_file(2, 2);
  return parts;
}

std::vector<uint8_t> full_configuration_file(const FullConfigurationParts& parts) {
  CompoundFileWriter writer;
  writer.add_stream(u"Metadata/Main MetaData Stream",
                    frame_archive_payload(cp1251_bytes(parts.metadata_text)));

  writer.add_stream(u"UserDef/Page.1/Container.Contents",
                    cp1251_bytes(u"{{\"Container.Contents\","
                                 u"{\"UsersInterfaceType\",\"UI1\",\"Бухгалтер\",\"\"},"
                                 u"{\"UsersInterfaceType\",\"UI2\",\"Кладовщик\",\"\"}}}"));
  writer.add_stream(u"UserDef/Page.1/UI1/Commands", parts.main_interface_commands);
  writer.add_stream(u"UserDef/Page.1/UI1/Page.1",
                    UserDefStream().i32(1).u32(1).i32(0x1A).text(u"Контрагенты"));
  writer.add_stream(u"UserDef/Page.1/UI1/Page.2", UserDefStream().i32(-3).u32(0).u32(0).u32(0));
  writer.add_stream(u"UserDef/Page.1/UI2/Commands",
                    one_command(u"Документ.ПриходнаяНакладная.Новый"));
  writer.add_stream(u"UserDef/Page.1/UI2/Page.1", UserDefStream().i32(1).u32(0));
  writer.add_stream(u"UserDef/Page.1/UI2/Page.2", UserDefStream().i32(-3).u32(0).u32(0).u32(0));

  writer.add_stream(u"UserDef/Page.2/Container.Contents",
                    cp1251_bytes(u"{{\"Container.Contents\","
                                 u"{\"RightsEditorType\",\"R1\",\"Бухгалтер\",\"\"},"
                                 u"{\"UserRightsType\",\"R2\",\"Кладовщик\",\"\"}}}"));
  writer.add_stream(u"UserDef/Page.2/R1", parts.rights_accountant);
  writer.add_stream(u"UserDef/Page.2/R2", rights_profile({{11, 0, {{13, 1}}}}));

  writer.add_stream(u"Picture/Logo.bmp", parts.logo_picture);
  return writer.write().bytes;
}

}  // namespace pelmora77::test
