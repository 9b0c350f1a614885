// External report files read part by part, each failure a fixed code.
#include "metadata/compound/external_report.h"

#include <algorithm>
#include <map>

#include "core/text/cp1251.h"
#include "metadata/compound/raw_deflate.h"
#include "metadata/md/metadata_stream_reader.h"
#include "metadata/source/form_resources.h"
#include "metadata/source/windows_path.h"
#include "platform/file_system.h"

namespace pelmora77::external_report {
namespace {

struct Stop {
  const char16_t* code;
};

[[noreturn]] void stop(const char16_t* code) { throw Stop{code}; }

std::u16string decode(const std::vector<uint8_t>& bytes) {
  return text::decode_cp1251(reinterpret_cast<const char*>(bytes.data()),
                             reinterpret_cast<const char*>(bytes.data()) + bytes.size());
}

// The payload after its length prefix (1 byte; 0xFF then 16 bits; 0xFFFF there then 32 bits);
// bytes after it must all be zero. Nothing when the framing does not hold.
std::optional<std::vector<uint8_t>> framed_payload(const std::vector<uint8_t>& stream) {
  size_t at = 0;
  const auto byte = [&](size_t i) { return static_cast<uint64_t>(stream[i]); };
  if (stream.empty()) return std::nullopt;
  uint64_t length = byte(0);
  at = 1;
  if (length == 0xFF) {
    if (stream.size() < 3) return std::nullopt;
    length = byte(1) | byte(2) << 8;
    at = 3;
    if (length == 0xFFFF) {
      if (stream.size() < 7) return std::nullopt;
      length = byte(3) | byte(4) << 8 | byte(5) << 16 | byte(6) << 24;
      at = 7;
    }
  }
  if (length > stream.size() - at) return std::nullopt;
  const size_t end = at + static_cast<size_t>(length);
  if (std::any_of(stream.begin() + end, stream.end(), [](uint8_t b) { return b != 0; })) {
    return std::nullopt;
  }
  return std::vector<uint8_t>(stream.begin() + at, stream.begin() + end);
}

// The double-quoted tokens of the text (no escapes).
std::vector<std::u16string> quoted_tokens(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  size_t at = 0;
  for (;;) {
    const size_t open = text.find(u'"', at);
    if (open == std::u16string::npos) break;
    const size_t close = text.find(u'"', open + 1);
    if (close == std::u16string::npos) break;
    tokens.push_back(text.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return tokens;
}

bool is_page_name(const std::u16string& name) {
  return name.size() > 5 && name.rfind(u"Page.", 0) == 0;
}

bool has_ert_extension(const std::u16string& path) {
  const std::u16string name = source::last_path_element(path);
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot == 0) return false;
  return source::names_equal_ignoring_case(name.substr(dot), u".ert");
}

class Reader {
 public:
  explicit Reader(ExternalReportResult& result) : result_(result) {}

  void run(const std::u16string& given) {
    std::u16string path;
    platform::PathInfo info;
    if (!platform::canonical_path(given, &path) || path.empty() ||
        !platform::path_info(path, &info) || info.kind != platform::PathKind::file) {
      stop(u"external-report-file-unavailable");
    }
    result_.path = path;
    if (!has_ert_extension(path)) stop(u"external-report-extension-invalid");

    std::vector<uint8_t> file;
    if (!platform::read_whole_file(path, kMaxReportFile, &file)) {
      stop(u"external-report-storage-open-failed");
    }
    compound_document::ParseResult parsed = compound_document::parse(file);
    if (!parsed.ok) stop(u"external-report-storage-open-failed");
    const compound_document::Document& storage = parsed.document;

    const auto module = read_stream(storage, u"MD Programm text", kMaxReportStream);
    if (!module) stop(u"external-report-module-unavailable");

    const auto dialog_stream = read_stream(storage, u"Dialog Stream", kMaxReportStream);
    if (!dialog_stream || dialog_stream->empty()) stop(u"external-report-dialog-invalid");
    const auto dialog = framed_payload(*dialog_stream);
    if (!dialog) stop(u"external-report-dialog-invalid");

    const auto metadata_stream = read_stream(storage, u"Main MetaData Stream", kMaxReportStream);
    if (!metadata_stream) stop(u"external-report-metadata-unavailable");
    std::optional<std::vector<uint8_t>> metadata = framed_payload(*metadata_stream);
    if (!metadata) {
      static const std::string signature = "{\"MainDataContDef\"";
      if (metadata_stream->size() < signature.size() ||
          !std::equal(signature.begin(), signature.end(), metadata_stream->begin())) {
        stop(u"external-report-metadata-wrapper-unsupported");
      }
      metadata = *metadata_stream;
    }
    try {
      application::MetadataStreamText source;
      source.name = path + u"/Main MetaData Stream";
      source.text = decode(*metadata);
      source.declared_length = metadata->size();
      result_.model = application::parse_main_metadata_stream(source);
    } catch (...) {
      stop(u"external-report-metadata-decode-failed");
    }
    if (!result_.model.indexable) stop(u"external-report-metadata-parse-failed");

    ExternalReportForm& form = result_.form;
    try {
      form.description = form::parse_object_form(decode(*dialog), u"external-path", u"external",
                                                 path + u"/Dialog Stream");
    } catch (...) {
      stop(u"external-report-text-decode-failed");
    }
    if (!form.description.valid) stop(u"external-report-dialog-unrecognized");
    std::u16string module_text;
    try {
      module_text = decode(inflate_raw_deflate(*module, kMaxReportModule, kMaxReportStream));
    } catch (...) {
      stop(u"external-report-text-decode-failed");
    }
    if (module_text.empty()) stop(u"external-report-module-empty");
    form.description.module_text = std::move(module_text);
    form.module_label = path + u"/MD Programm text";
    form.source_path = path;

    const auto contents = read_stream(storage, u"Container.Contents", kMaxReportStream);
    if (!contents) stop(u"external-report-container-unavailable");
    std::map<std::u16string, std::u16string> declared;
    try {
      const std::vector<std::u16string> tokens = quoted_tokens(decode(*contents));
      if (tokens.size() < 5 || tokens[0] != u"Container.Contents" || (tokens.size() - 1) % 4 != 0) {
        stop(u"external-report-container-invalid");
      }
      for (size_t i = 1; i + 3 < tokens.size(); i += 4) {
        if (is_page_name(tokens[i + 1])) declared.emplace(tokens[i + 1], tokens[i + 2]);
      }
    } catch (const Stop&) {
      throw;
    } catch (...) {
      stop(u"external-report-container-invalid");
    }

    const std::vector<std::u16string> listed = list_page_streams(storage);
    if (listed.empty() && !declared.empty()) stop(u"external-report-pages-unavailable");
    uint64_t total = 0;
    for (const std::u16string& name : listed) {
      const auto title = declared.find(name);
      if (title == declared.end()) continue;
      auto data = read_stream(storage, name, kMaxReportStream);
      if (!data || data->size() > kMaxReportPages - total) stop(u"external-report-page-invalid");
      total += data->size();
      form::TablePage page;
      page.label = path + u"/" + name;
      page.title = title->second.empty() ? name : title->second;
      page.size = data->size();
      page.data = std::move(*data);
      form.table_pages.push_back(std::move(page));
    }

    if (const auto profile = read_stream(storage, u"Container.Profile", kMaxReportStream)) {
      std::optional<std::u16string> table;
      try {
        table = source::parse_container_profile(decode(*profile));
      } catch (...) {
        stop(u"external-report-profile-invalid");
      }
      if (table && *table == std::u16string(u"\x01") + u"Blank") {
        form.main_table_mode = 2;
      } else if (table && !table->empty()) {
        form::TablePage* match = nullptr;
        size_t matches = 0;
        for (form::TablePage& page : form.table_pages) {
          if (page.title == *table) {
            match = &page;
            ++matches;
          }
        }
        if (matches == 1) {
          match->is_main = true;
          form.main_table_mode = 3;
        } else {
          form.main_table_mode = 1;
        }
      }
    }
    result_.ok = true;
    result_.code = u"ok";
  }

 private:
  ExternalReportResult& result_;
};

}  // namespace

std::optional<std::vector<uint8_t>> read_stream(const compound_document::Document& storage,
                                                const std::u16string& name, uint64_t max_size) {
  const std::u16string path = u"/" + name;
  for (const compound_document::Entry& entry : storage.entries) {
    if (entry.path != path) continue;
    if (entry.type != compound_document::kStreamEntry) return std::nullopt;
    if ((entry.size >> 32) != 0 || entry.size > max_size) return std::nullopt;
    if (entry.data.size() != entry.size) return std::nullopt;
    return entry.data;
  }
  return std::nullopt;
}

std::vector<std::u16string> list_page_streams(const compound_document::Document& storage) {
  std::vector<std::u16string> names;
  for (const compound_document::Entry& entry : storage.entries) {
    if (entry.type != compound_document::kStreamEntry || entry.path != u"/" + entry.name) continue;
    if (!is_page_name(entry.name)) continue;
    names.push_back(entry.name);
    if (names.size() > kMaxReportPageStreams) return {};
  }
  std::sort(names.begin(), names.end());
  return names;
}

ExternalReportResult open_external_report(const std::u16string& path) {
  ExternalReportResult result;
  result.path = path;
  try {
    Reader(result).run(path);
  } catch (const Stop& failure) {
    const std::u16string kept = result.path;
    result = ExternalReportResult{};
    result.path = kept;
    result.code = failure.code;
    result.form.status_text = failure.code;
  } catch (...) {
    const std::u16string kept = result.path;
    result = ExternalReportResult{};
    result.path = kept;
    result.code = u"external-report-file-unavailable";
    result.form.status_text = result.code;
  }
  return result;
}

}  // namespace pelmora77::external_report
