// Form containers of metadata objects, written into the object's folder.
#include "metadata/materializer/forms/form_export.h"

#include <optional>
#include <set>

#include "metadata/materializer/forms/table_documents.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/source/form_resources.h"

namespace pelmora77::configuration_materializer {
namespace {

std::u16string join(const std::u16string& folder, const std::u16string& name) {
  return folder.empty() ? name : folder + u"\\" + name;
}

bool has_contents(const StreamIndex& index, const std::u16string& storage) {
  return lookup_stream_entry(
             index, normalize_logical_path(storage + u"/WorkBook/Container.Contents")) != nullptr;
}

bool is_blank_table(const std::u16string& name) {
  return name.empty() || name == std::u16string(u"\x01") + u"Blank";
}

struct Worksheet {
  std::u16string stream;
  std::u16string object;
};

}  // namespace

void export_form_container(const StreamIndex& index, const std::u16string& workbook,
                           const std::u16string& folder, CandidateSet& candidates, bool mxl_as_is,
                           bool lenient) {
  const std::u16string contents_path = workbook + u"/Container.Contents";
  bool has_dialog = false;
  bool has_module = false;
  std::vector<Worksheet> worksheets;
  for (const ContainerEntry& entry :
       parse_container_contents(require_stream(index, contents_path), contents_path)) {
    if (entry.type == u"DialogEditor") has_dialog = true;
    if (entry.type == u"TextDocument" && entry.name == u"MD Programm text") has_module = true;
    if (entry.type == u"Moxcel.Worksheet") worksheets.push_back({entry.name, entry.third});
  }

  if (has_dialog) {
    const std::u16string path = workbook + u"/Dialog Stream";
    std::vector<uint8_t> payload = read_stream_payload(require_stream(index, path), path);
    if (payload.empty()) throw_failure(u"dialog_empty", workbook + u": declared dialog is empty.");
    if (mxl_as_is || !is_catalog_form_without_elements(payload, folder, path)) {
      add_candidate_file(candidates, join(folder, u"Форма.frm"),
                         mxl_as_is ? u"dialog-source" : u"dialog", path, u"carchive-payload-v1",
                         std::move(payload));
    }
  }

  std::u16string module_text;
  if (has_module) {
    const std::u16string path = workbook + u"/MD Programm text";
    std::vector<uint8_t> text = inflate_stream_payload(require_stream(index, path), path);
    module_text = decode_cp1251(text);
    add_candidate_file(candidates, join(folder, u"МодульФормы.1s"), u"form-module", path,
                       u"raw-deflate-v1", std::move(text));
  }

  std::optional<std::u16string> profile_table;
  const std::u16string profile_path = workbook + u"/Container.Profile";
  if (auto profile = find_stream(index, profile_path)) {
    const auto table = source::parse_container_profile(decode_cp1251(*profile));
    if (table) {
      if (!is_blank_table(*table)) profile_table = *table;
      add_candidate_file(candidates, join(folder, u"Container.Profile"), u"container-profile",
                         profile_path, u"exact-payload-v1", std::move(*profile));
    } else if (mxl_as_is || lenient) {
      add_candidate_file(candidates, join(folder, u"Container.Profile.opaque"),
                         u"container-profile-opaque", profile_path, u"exact-payload-v1",
                         std::move(*profile));
      add_candidate_text_file(candidates, join(folder, u"Container.Profile.classification.txt"),
                              u"container-profile-classification", profile_path,
                              u"md-profile-classification-v1",
                              u"classification=unsupported-legacy\r\nauthority=MD\r\n");
    } else {
      throw_failure(u"profile_schema", profile_path + u": invalid five-record Container.Profile.");
    }
  }

  std::set<std::u16string> objects;
  std::set<std::u16string> file_keys;
  std::u16string order;
  for (const Worksheet& sheet : worksheets) {
    if (!objects.insert(sheet.object).second) {
      throw_failure(u"worksheet_identity_conflict",
                    workbook + u": duplicate worksheet object name.");
    }
    const std::u16string file_name =
        (sheet.object == u"Moxel WorkPlace" ? u"Таблица" : canonical_object_name(sheet.object)) +
        u".mxl";
    if (!file_keys.insert(canonical_case_key(file_name)).second) {
      throw_failure(u"canonical_name_collision", workbook + u": worksheet filename collision.");
    }
    const size_t dot = sheet.stream.find(u'.');
    if (dot == std::u16string::npos || dot + 1 == sheet.stream.size()) {
      throw_failure(u"worksheet_stream_name", workbook + u": invalid worksheet stream name.");
    }
    const std::u16string path = workbook + u"/" + sheet.stream;
    const compound_document::Entry* entry = lookup_stream_entry(index, path);
    if (entry == nullptr || entry->type != compound_document::kStreamEntry) {
      throw_failure(u"stream_missing", u"Required CFB stream is absent: " + path);
    }
    if (entry->data.size() != entry->size) {
      throw_failure(u"stream_size_invalid", u"CFB stream has an invalid size: " + path);
    }
    std::vector<uint8_t> bytes = entry->data;
    std::u16string transformation = u"exact-payload-v1";
    if (!mxl_as_is) {
      normalize_legacy_table(bytes, folder, file_name, profile_table.has_value(), module_text,
                             transformation);
    }
    add_candidate_file(candidates, join(folder, file_name), u"mxl", path, transformation,
                       std::move(bytes));
    order += sheet.stream.substr(dot + 1) + u"\t" + file_name + u"\t" + file_name + u"\t" +
             sheet.object + u"\r\n";
  }
  if (!worksheets.empty()) {
    add_candidate_text_file(candidates, join(folder, u"ПорядокОбъектов.ord"), u"form-order",
                            contents_path, u"mxl-order-v1", order);
  }
  if (!mxl_as_is && profile_table && objects.count(*profile_table) == 0) {
    throw_failure(u"profile_worksheet_missing",
                  profile_path + u": MoxelName does not name a declared worksheet.");
  }
}

void export_object_forms(ObjectFormJob& job, size_t i) {
  const application::MetadataObject& object = job.objects->at(i);
  CandidateSet& candidates = job.candidates.at(i);
  const StreamIndex& index = *job.index;
  const std::u16string kind_folder = object_kind_folder(object.kind);
  if (kind_folder.empty()) return;
  const std::u16string folder = kind_folder + u"\\" + canonical_basename(object.name);
  const auto container = [&](const std::u16string& storage, const std::u16string& target) {
    if (has_contents(index, storage)) {
      export_form_container(index, normalize_logical_path(storage + u"/WorkBook"), target,
                            candidates, job.mxl_as_is, job.lenient);
    }
  };

  std::u16string main_storage;
  if (object.kind == u"catalog") main_storage = u"Subconto/Subconto_Number" + object.id;
  if (object.kind == u"document") main_storage = u"Document/Document_Number" + object.id;
  if (object.kind == u"report") main_storage = u"Report/Report_Number" + object.id;
  if (object.kind == u"processing") main_storage = u"CalcVar/CalcVar_Number" + object.id;
  if (!main_storage.empty()) container(main_storage, folder);
  if (object.kind == u"catalog") {
    container(u"SubFolder/SubFolder_Number" + object.id, folder + u"\\ФормаГруппы");
  }
  for (const application::FormEntry& form : object.form_designations.forms) {
    std::u16string storage;
    if (object.kind == u"catalog") storage = u"SubList/SubList_Number" + form.id;
    if (object.kind == u"journal") storage = u"Journal/Journal_Number" + form.id;
    if (storage.empty()) continue;
    container(storage, folder + u"\\" + canonical_basename(form.name) + u".fls");
  }
  if (object.kind == u"document") {
    const std::u16string path = u"TypedText/Transact_Number" + object.id + u"/MD Programm text";
    if (auto stream = find_stream(index, path)) {
      std::vector<uint8_t> text = inflate_stream_payload(*stream, path);
      if (!text.empty()) {
        add_candidate_file(candidates, folder + u"\\МодульПроведения.1s", u"posting-module", path,
                           u"raw-deflate-v1", std::move(text));
      }
    }
  }
}

}  // namespace pelmora77::configuration_materializer
