// The demo configuration file, stream by stream.
#include "tests/metadata/materializer/demo_configuration_md.h"

#include <filesystem>

#include "core/text/cp1251.h"
#include "tests/metadata/materializer/userdef_stream_builder.h"
#include "tests/support/archive_framing.h"
#include "tests/support/compound_file_writer.h"
#include "tests/support/deflate_writer.h"
#include "tests/support/moxel_writer.h"
#include "tests/support/test_helpers.h"

namespace pelmora77::test {
namespace {

std::vector<uint8_t> demo_cp1251_bytes(const std::u16string& text) {
  const std::string bytes = *text::encode_cp1251_strict(text);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::u16string demo_number(size_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The demo's own dialog texts, from its source tree.
std::vector<uint8_t> demo_dialog(const char* relative) {
  return file_bytes(source_folder() / ".." / "tools" / "demo_base" / "Src" /
                    std::filesystem::u8path(relative));
}

std::vector<uint8_t> demo_module(const std::u16string& text) {
  return deflate_stored(demo_cp1251_bytes(text));
}

std::u16string demo_catalog_record(const std::u16string& id, const std::u16string& name,
                                   const std::u16string& comment, const std::u16string& synonym,
                                   const std::u16string& levels, const std::u16string& form_id,
                                   const std::u16string& params, const std::u16string& forms) {
  return u"{\"" + id + u"\",\"" + name + u"\",\"" + comment + u"\",\"" + synonym +
         u"\",\"0\",\"5\",\"1\",\"1\",\"2\",\"50\",\"2\",\"1\",\"" + levels + u"\",\"" + form_id +
         u"\",\"" + form_id + u"\",\"0\",\"1\",\"1\",\n{\"Params\",\n" + params +
         u"},\n{\"Form\",\n" + forms + u"}},\n";
}

std::u16string demo_param(const std::u16string& id, const std::u16string& name,
                          const std::u16string& synonym, const std::u16string& type,
                          const std::u16string& length, const std::u16string& precision,
                          const std::u16string& aggregate) {
  return u"{\"" + id + u"\",\"" + name + u"\",\"\",\"" + synonym + u"\",\"" + type + u"\",\"" +
         length + u"\",\"" + precision + u"\",\"" + aggregate +
         u"\",\"0\",\"0\",\"0\",\"1\",\"0\",\"1\",\"0\",\"0\",\"1\"},\n";
}

std::u16string demo_field(const std::u16string& id, const std::u16string& name,
                          const std::u16string& type, const std::u16string& length,
                          const std::u16string& precision, const std::u16string& aggregate) {
  return u"{\"" + id + u"\",\"" + name + u"\",\"\",\"" + name + u"\",\"" + type + u"\",\"" +
         length + u"\",\"" + precision + u"\",\"" + aggregate + u"\",\"0\",\"0\",\"0\"},\n";
}

std::u16string demo_document_record(const std::u16string& id, const std::u16string& name,
                                    const std::u16string& synonym, size_t first_field) {
  const auto f = [&](size_t offset) { return demo_number(first_field + offset); };
  return u"{\"" + id + u"\",\"" + name + u"\",\"\",\"" + synonym +
         u"\",\"10\",\"3\",\"1\",\"2\",\"70\",\"0\",\"1\",\"0\",\"1\",\"0\",\"1\",{\"Refers\"},"
         u"\"0\",\"0\",\"1\",\"1\",\"0\",\"1\",\n{\"Head Fields\",\n" +
         demo_field(f(0), u"Контрагент", u"B", u"0", u"0", u"30") +
         demo_field(f(1), u"Склад", u"B", u"0", u"0", u"40") + u"},\n{\"Table Fields\",\n" +
         demo_field(f(2), u"Товар", u"B", u"0", u"0", u"20") +
         demo_field(f(3), u"Количество", u"N", u"10", u"3", u"0") +
         demo_field(f(4), u"Цена", u"N", u"10", u"2", u"0") +
         demo_field(f(5), u"Сумма", u"N", u"12", u"2", u"0") + u"}},\n";
}

std::u16string demo_metadata_text(size_t extra_catalogs) {
  std::u16string catalogs =
      demo_catalog_record(
          u"20", u"Товары", u"Номенклатура товаров", u"Товары", u"2", u"25",
          demo_param(u"21", u"Цена", u"Цена", u"N", u"10", u"2", u"0") +
              demo_param(u"22", u"Единица", u"Единица измерения", u"E", u"0", u"0", u"10") +
              demo_param(u"23", u"Артикул", u"Артикул", u"S", u"20", u"0", u"0") +
              demo_param(u"24", u"Комментарий", u"Комментарий", u"S", u"0", u"0", u"0"),
          u"{\"25\",\"Список\",\"\",\"\"},\n") +
      demo_catalog_record(u"30", u"Контрагенты", u"", u"Контрагенты", u"1", u"0",
                          demo_param(u"31", u"ИНН", u"ИНН", u"S", u"12", u"0", u"0") +
                              demo_param(u"32", u"Адрес", u"Адрес", u"S", u"100", u"0", u"0"),
                          u"") +
      demo_catalog_record(u"40", u"Склады", u"", u"Склады", u"1", u"0", u"", u"");
  for (size_t i = 0; i < extra_catalogs; ++i) {
    const std::u16string id = demo_number(100000 + 10 * i);
    catalogs += demo_catalog_record(
        id, u"Каталог" + demo_number(i), u"", u"", u"1", u"0",
        demo_param(demo_number(100001 + 10 * i), u"Реквизит", u"Реквизит", u"S", u"20", u"0", u"0"),
        u"");
  }
  return u"{{\"MainDataContDef\",\"7700\",\"10009\"},\n"
         u"{\"TaskItem\",\n{\"1\",\"Демо\",\"\",\"Демонстрационная конфигурация\"},\n},\n"
         u"{\"Consts\",\n"
         u"{\"80\",\"НазваниеОрганизации\",\"\",\"Название организации\",\"S\",\"50\",\"0\",\"0\","
         u"\"0\",\"0\",\"0\"},\n"
         u"{\"81\",\"ОсновнойСклад\",\"\",\"Основной склад\",\"B\",\"0\",\"0\",\"40\",\"0\",\"0\","
         u"\"0\"},\n"
         u"},\n"
         u"{\"SbCnts\",\n" +
         catalogs +
         u"},\n"
         u"{\"Documents\",\n" +
         demo_document_record(u"50", u"Приход", u"Приход товаров", 51) +
         demo_document_record(u"60", u"Расход", u"Расход товаров", 61) +
         u"},\n"
         u"{\"Journalisters\",\n"
         u"{\"70\",\"Основной\",\"\",\"Основной журнал\",\"0\",\"0\",\"72\",\"72\",\"0\",\n"
         u"{\"JournalFld\",\n"
         u"{\"71\",\"Контрагент\",\"\",\"Контрагент\",{\"Refers\",{\"51\"},{\"61\"}}},\n"
         u"},\n"
         u"{\"Form\",\n"
         u"{\"72\",\"Список\",\"\",\"\"},\n"
         u"},\n"
         u"{\"Members\",{\"Refers\",{\"50\"},{\"60\"}}},\n"
         u"}},\n"
         u"{\"EnumList\",\n"
         u"{\"10\",\"Единицы\",\"\",\"Единицы измерения\",\n"
         u"{\"EnumVal\",\n"
         u"{\"11\",\"Штука\",\"\",\"Штука\",\"шт\",\"0\"},\n"
         u"{\"12\",\"Килограмм\",\"\",\"Килограмм\",\"кг\",\"1\"},\n"
         u"{\"13\",\"Литр\",\"\",\"Литр\",\"л\",\"2\"},\n"
         u"}},\n"
         u"},\n"
         u"{\"ReportList\",\n"
         u"{\"90\",\"Остатки\",\"Остатки товаров на складах\",\"Остатки товаров\"},\n"
         u"}\n"
         u"}\n";
}

void demo_add_container(CompoundFileWriter& writer, const std::u16string& storage,
                        const std::vector<uint8_t>& dialog, const std::u16string& module_text,
                        bool worksheet) {
  std::u16string contents =
      u"{{\"Container.Contents\",{\"DialogEditor\",\"Dialog Stream\",\"\",\"\"}";
  if (!module_text.empty()) {
    contents += u",{\"TextDocument\",\"MD Programm text\",\"\",\"\"}";
    writer.add_stream(storage + u"/WorkBook/MD Programm text", demo_module(module_text));
  }
  if (worksheet) {
    contents += u",{\"Moxcel.Worksheet\",\"Page.1\",\"Moxel WorkPlace\",\"\"}";
    writer.add_stream(storage + u"/WorkBook/Page.1", write_moxel(MoxelFileSpec{}));
  }
  contents += u"}}";
  writer.add_stream(storage + u"/WorkBook/Container.Contents", demo_cp1251_bytes(contents));
  writer.add_stream(storage + u"/WorkBook/Dialog Stream", frame_archive_payload(dialog));
}

std::vector<uint8_t> demo_one_command(const std::u16string& command,
                                      const std::u16string& parameter) {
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
      .text(parameter);
}

std::vector<uint8_t> demo_rights_profile(const std::u16string& description,
                                         const std::vector<std::pair<uint32_t, uint32_t>>& blocks) {
  UserDefStream stream;
  stream.u32(6).text(description).u32(static_cast<uint32_t>(blocks.size()));
  for (const auto& [kind, right] : blocks) stream.u32(kind).u32(0).u32(1).u32(right).u32(1);
  return stream;
}

}  // namespace

std::u16string demo_metadata_text() { return demo_metadata_text(0); }

std::vector<uint8_t> demo_configuration_file(size_t extra_catalogs) {
  CompoundFileWriter writer;
  writer.add_stream(u"Metadata/Main MetaData Stream",
                    frame_archive_payload(demo_cp1251_bytes(demo_metadata_text(extra_catalogs))));

  demo_add_container(writer, u"Subconto/Subconto_Number20",
                     demo_dialog("Справочники/Товары/Форма.frm"),
                     u"Процедура ПриОткрытии()\r\nКонецПроцедуры\r\n", true);
  demo_add_container(writer, u"SubList/SubList_Number25",
                     demo_dialog("Справочники/Товары/Список.fls/Форма.frm"), u"", false);
  demo_add_container(writer, u"Journal/Journal_Number72",
                     demo_dialog("ЖурналыДокументов/Основной/Список.fls/Форма.frm"), u"", false);
  writer.add_stream(u"TypedText/Transact_Number50/MD Programm text",
                    demo_module(u"Процедура ОбработкаПроведения()\r\nКонецПроцедуры\r\n"));
  writer.add_stream(u"TypedText/ModuleText_Number1/MD Programm text",
                    demo_module(u"Перем глОрганизация Экспорт;\r\n"));
  writer.add_stream(u"GlobalData/Container.Contents",
                    demo_cp1251_bytes(u"{{\"Container.Contents\",{\"Moxcel.Worksheet\",\"Page.1\","
                                      u"\"Прайс-лист\",\"\"}}}"));
  writer.add_stream(u"GlobalData/Page.1", write_moxel(MoxelFileSpec{}));
  for (size_t i = 0; i < extra_catalogs; ++i) {
    demo_add_container(writer, u"Subconto/Subconto_Number" + demo_number(100000 + 10 * i),
                       demo_dialog("Справочники/Товары/Форма.frm"), u"Перем а;\r\n", false);
  }

  writer.add_stream(u"UserDef/Container.Contents",
                    demo_cp1251_bytes(u"{{\"Container.Contents\","
                                      u"{\"WorkPlaceType\",\"Page.1\",\"Интерфейсы\",\"\"}}}"));
  writer.add_stream(u"UserDef/Page.1/Container.Contents",
                    demo_cp1251_bytes(u"{{\"Container.Contents\","
                                      u"{\"UsersInterfaceType\",\"UI1\",\"Общий\",\"\"}}}"));
  writer.add_stream(u"UserDef/Page.1/UI1/Commands",
                    demo_one_command(u"Документ.Приход.Новый", kDemoCommandParameter));
  writer.add_stream(u"UserDef/Page.1/UI1/Page.1",
                    UserDefStream().i32(1).u32(1).i32(0x1A).text(u"Приход"));
  writer.add_stream(u"UserDef/Page.1/UI1/Page.2", UserDefStream().i32(-3).u32(0).u32(0).u32(0));

  writer.add_stream(u"UserDef/Page.2/Container.Contents",
                    demo_cp1251_bytes(u"{{\"Container.Contents\","
                                      u"{\"UserRightsType\",\"R1\",\"Администратор\",\"\"},"
                                      u"{\"UserRightsType\",\"R2\",\"Кладовщик\",\"\"}}}"));
  writer.add_stream(u"UserDef/Page.2/R1",
                    demo_rights_profile(kDemoRightsDescription, {{3, 1}, {9, 1}}));
  writer.add_stream(u"UserDef/Page.2/R2", demo_rights_profile(u"", {{3, 1}}));
  return writer.write().bytes;
}

}  // namespace pelmora77::test
