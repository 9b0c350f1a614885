// A constant value written and committed (see the header).
#include "data/dbf/writes/constants/constant_commit.h"

#include <exception>
#include <filesystem>
#include <memory>

#include "core/text/text.h"
#include "data/constants/constant_value_source.h"
#include "data/dbf/writes/constants/constant_writer.h"
#include "metadata/model/application_model.h"
#include "storage/dbf/ib_files.h"
#include "storage/images/commit/storage_image_commit.h"
#include "storage/images/dbf_storage_image.h"

namespace pelmora77::data {

namespace {

void refuse(ConstantWriteResult& result, const char16_t* code, const char16_t* message = u"") {
  result.ok = false;
  result.code = code;
  result.message = message;
}

}  // namespace

void write_constant_value(ConstantWriteResult& result, const std::u16string& base_folder,
                          const ConstantEncodingContext& context,
                          const application::ConstantDefinition& constant,
                          const value::V7Value& value,
                          const std::optional<value::V7Date>& effective_date,
                          const ConstantWriteAuthority& authority) {
  result = ConstantWriteResult{};
  if (authority.view_only) return refuse(result, u"view-mode-write-forbidden");
  if (!authority.context_complete) {
    return refuse(result, u"security-context-required",
                  u"Для записи нужен контекст текущего сеанса");
  }
  if (constant.id.empty()) return refuse(result, u"constant-definition-required");
  if (constant.periodic && !effective_date) {
    return refuse(result, u"constant-effective-date-required");
  }
  if (!constant.periodic && effective_date) {
    return refuse(result, u"constant-effective-date-not-supported");
  }
  if (constant_storage_id(constant.id).empty()) {
    return refuse(result, u"constant-storage-identity-invalid");
  }
  try {
    const std::u16string path =
        database::resolve_dbf_table_path(std::filesystem::path(base_folder), "1SCONST").u16string();
    std::unique_ptr<own_document_storage::Image> image =
        own_document_storage::parse_dbf_record_layout(path);
    std::u16string date;
    if (effective_date) date = utf8_to_utf16(value::format_date_time(*effective_date));
    std::u16string error;
    if (!write_constant_value(*image, context, constant, value, date, error)) {
      result.code = error;
      return;
    }
    commit_storage_images(base_folder, {image.get()});
  } catch (const std::exception& failure) {
    result.code = u"constant-storage-write-failed";
    result.message = utf8_to_utf16(failure.what());
    return;
  }
  constant::invalidate_constant_snapshot(base_folder);
  result.ok = true;
  result.code = u"ok";
}

}  // namespace pelmora77::data
