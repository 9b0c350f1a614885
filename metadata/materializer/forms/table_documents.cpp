// Global module, common worksheets and the legacy table rule.
#include "metadata/materializer/forms/table_documents.h"

#include <deque>
#include <set>

#include "metadata/forms/object_form.h"
#include "metadata/materializer/candidate/candidate_set.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "tabledoc/moxel_reader.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr char16_t kGlobalModuleStream[] = u"TypedText/ModuleText_Number1/MD Programm text";
constexpr char16_t kNoElementsDiagnostic[] =
    u"форма объекта не распознана: элементы формы отсутствуют";

std::vector<std::u16string> folder_components(const std::u16string& folder) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start <= folder.size()) {
    const size_t end = folder.find(u'\\', start);
    const std::u16string part =
        folder.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool same_name(const std::u16string& left, const char16_t* right) {
  return canonical_case_key(left) == canonical_case_key(right);
}

std::vector<uint8_t> table_stub(uint8_t variant, const std::u16string& module_text) {
  std::vector<uint8_t> stub = {'P', 'M', 'T', 'L', 'O', 'A', 'D', variant};
  if (variant == kTableSectionStub) {
    const std::vector<uint8_t> text = to_cp1251(module_text);
    stub.insert(stub.end(), text.begin(), text.end());
  }
  return stub;
}

bool holds_currency_history(const std::vector<uint8_t>& bytes) {
  const std::u16string text = decode_cp1251(bytes);
  for (const char16_t* marker :
       {u"История курсов валюты", u"Валюта", u"Шапка", u"Строка", u"Подвал", u"ИстВал.Значение"}) {
    if (text.find(marker) == std::u16string::npos) return false;
  }
  return true;
}

const compound_document::Entry& require_sized_stream(const StreamIndex& index,
                                                     const std::u16string& path) {
  const compound_document::Entry* entry = lookup_stream_entry(index, path);
  if (entry == nullptr || entry->type != compound_document::kStreamEntry) {
    throw_failure(u"stream_missing", u"Required CFB stream is absent: " + path);
  }
  if (entry->data.size() != entry->size) {
    throw_failure(u"stream_size_invalid", u"CFB stream has an invalid size: " + path);
  }
  return *entry;
}

}  // namespace

void export_global_module(const StreamIndex& index, CandidateSet& candidates) {
  const auto stream = find_stream(index, kGlobalModuleStream);
  if (!stream) return;
  std::vector<uint8_t> text = inflate_stream_payload(*stream, kGlobalModuleStream);
  if (text.empty()) return;
  add_candidate_file(candidates, u"ГлобальныйМодуль.1s", u"global-module", kGlobalModuleStream,
                     u"raw-deflate-v1", std::move(text));
}

void export_common_tables(const StreamIndex& index, CandidateSet& candidates) {
  if (lookup_stream_entry(index, u"GlobalData/Container.Contents") == nullptr) return;
  std::deque<std::u16string> work = {u"GlobalData"};
  std::set<std::u16string> names;
  while (!work.empty()) {
    const std::u16string folder = work.front();
    work.pop_front();
    const std::u16string contents_path = folder + u"/Container.Contents";
    const compound_document::Entry& contents = require_sized_stream(index, contents_path);
    for (const ContainerEntry& entry : parse_container_contents(contents.data, contents_path)) {
      const std::u16string child = folder + u"/" + entry.name;
      if (entry.type == u"TypedObjectContainer" || entry.type == u"WorkBookContainer") {
        work.push_back(child);
        continue;
      }
      if (entry.type != u"Moxcel.Worksheet") continue;
      const std::u16string name =
          entry.third == u"Moxel WorkPlace" ? u"Таблица" : canonical_object_name(entry.third);
      if (!names.insert(canonical_case_key(name)).second) {
        throw_failure(u"canonical_name_collision", u"Common MXL name collision.");
      }
      const auto bytes = require_stream(index, child);
      add_candidate_file(candidates, u"ОбщиеТаблицы\\" + name + u".mxl", u"common-mxl", child,
                         u"exact-payload-v1", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
  }
}

bool normalize_legacy_table(std::vector<uint8_t>& bytes, const std::u16string& folder,
                            const std::u16string& file_name, bool profile_names_table,
                            const std::u16string& module_text, std::u16string& transformation) {
  const moxel::MoxelReadResult read = moxel::read_binary(std::vector<uint8_t>(bytes));
  if (read.status.ok) return false;
  const std::string& code = read.status.code;
  const std::vector<std::u16string> parts = folder_components(folder);
  const std::u16string first = parts.empty() ? std::u16string() : parts.front();
  const std::u16string last = parts.empty() ? std::u16string() : parts.back();
  const bool version_unsupported = code == "moxel-binary-version-unsupported";
  const bool main_table = file_name == u"Таблица.mxl";
  const bool placeholder_a =
      version_unsupported && main_table &&
      (same_name(first, u"Справочники") || same_name(first, u"ЖурналыДокументов"));
  const bool currency_b = version_unsupported && main_table && same_name(first, u"Отчеты") &&
                          same_name(last, u"КурсыВалют") && holds_currency_history(bytes);
  const bool placeholder_c = code == "moxel-binary-unions-invalid" && !profile_names_table &&
                             same_name(first, u"Документы") && file_name.rfind(u"Акт_", 0) == 0;
  if (currency_b) {
    bytes = table_stub(kTableCurrencyHistoryReport, module_text);
    transformation = u"canonical-currency-history-report-v1";
  } else if (placeholder_a || placeholder_c) {
    bytes = table_stub(kTablePresentationPlaceholder, module_text);
    transformation = u"legacy-presentation-mxl-placeholder-v1";
  } else if (version_unsupported) {
    bytes = table_stub(kTableSectionStub, module_text);
    transformation = u"legacy-mxl-section-stub-v1";
  } else {
    return false;
  }
  return true;
}

bool is_catalog_form_without_elements(std::span<const uint8_t> dialog_bytes,
                                      const std::u16string& folder, const std::u16string& label) {
  (void)label;
  const std::vector<std::u16string> parts = folder_components(folder);
  if (parts.empty() || !same_name(parts.front(), u"Справочники")) return false;
  const form::ObjectFormDescription parsed =
      form::parse_object_form(decode_cp1251(dialog_bytes), {}, {}, u"candidate");
  return !parsed.valid && parsed.error == kNoElementsDiagnostic;
}

}  // namespace pelmora77::configuration_materializer
