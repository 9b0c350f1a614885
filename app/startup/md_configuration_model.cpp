#include "app/startup/md_configuration_model.h"

#include <exception>

#include "app/launcher/state/launcher_internal.h"
#include "metadata/compound/compound_document.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/md/metadata_stream_reader.h"
#include "platform/file_system.h"

namespace pelmora77 {

MdConfigurationModel open_md_configuration_model(const std::u16string& base_folder) {
  namespace cm = configuration_materializer;
  MdConfigurationModel result;
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(join_path(base_folder, u"1Zu7.MD"),
                                 static_cast<uint64_t>(cm::kMaxMdFileSize), &bytes)) {
    result.code = u"md_read_failed";
    result.detail = u"Не удалось прочитать 1Zu7.MD.";
    return result;
  }
  compound_document::ParseResult parsed = compound_document::parse(bytes);
  bytes.clear();
  bytes.shrink_to_fit();
  if (!parsed.ok) {
    result.code = u"md_container_invalid";
    result.detail = std::u16string(parsed.code.begin(), parsed.code.end());
    return result;
  }
  try {
    const cm::StreamIndex index = cm::build_stream_index(parsed.document);
    const std::u16string stream = u"Metadata/Main MetaData Stream";
    application::MetadataStreamText source;
    source.name = u"1Zu7.MD:" + stream;
    source.text =
        cm::decode_cp1251(cm::read_stream_payload(cm::require_stream(index, stream), stream));
    result.model = std::make_shared<application::ApplicationModel>(
        application::parse_main_metadata_stream(source));
  } catch (const cm::Failure& failure) {
    result.code = failure.code;
    result.detail = failure.message;
  } catch (const std::exception&) {
    result.code = u"md_decode_failed";
    result.detail = u"Не удалось разобрать конфигурацию 1Zu7.MD.";
  }
  return result;
}

}  // namespace pelmora77
