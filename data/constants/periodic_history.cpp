// The history of periodic values (the source's read_history): the stored settings of one
// periodic constant, of the periodic attributes of one catalog element, or of everything one
// document set, grouped by setting, ordered, paged and decoded to the declared types.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <tuple>

#include "core/text/text.h"
#include "core/value/applied/value_literal.h"
#include "core/value/runtime/context_reference.h"
#include "data/constants/constant_conversions.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constants_table_image.h"
#include "data/dbf/values/dbf_identity.h"
#include "data/dbf/values/untyped_stored_value.h"
#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "metadata/model/type_names.h"
#include "storage/dbf/ib_files.h"

namespace pelmora77::constant {

namespace {

using Image = DbfConstantValueSource::Impl;

struct HistoryFailure {
  std::string code;
};

[[noreturn]] void refuse(std::string code) { throw HistoryFailure{std::move(code)}; }

struct Target {
  StoredValueDefinition definition;
  const application::MetadataObject* catalog = nullptr;  // set for attributes
};

struct SettingKey {
  std::string id;
  std::string objid;
  std::string docid;
  std::string date;
  std::string time;
  int64_t action = 0;
  int64_t line = 0;
  bool operator<(const SettingKey& other) const {
    return std::tie(id, objid, docid, date, time, action, line) <
           std::tie(other.id, other.objid, other.docid, other.date, other.time, other.action,
                    other.line);
  }
};

struct Setting {
  SettingKey key;
  value::V7Date date;
  const Target* target = nullptr;
  std::vector<std::pair<int64_t, uint32_t>> parts;  // PARTNO, row
};

bool identity_form_ok(const value::Reference& reference) {
  const bool zero_sign = reference.id_suffix == std::array<uint8_t, 3>{};
  switch (reference.identity_mode) {
    case value::identity_mode::none:
      return reference.empty && reference.storage.empty() && reference.numeric_id == 0 && zero_sign;
    case value::identity_mode::storage:
      return !reference.empty && !reference.storage.empty() && reference.numeric_id == 0 &&
             zero_sign;
    case value::identity_mode::numeric:
      return reference.storage.empty() && reference.empty == (reference.numeric_id == 0);
    default:
      return false;
  }
}

bool well_formed(const value::Reference& reference, std::u16string_view kind) {
  return reference.object_kind == kind && !reference.metadata.empty() &&
         reference.logical.empty() && identity_form_ok(reference);
}

int64_t integer_of(std::string_view stored) {
  const std::string_view text = trim_spaces(stored);
  int64_t number = 0;
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || at != text.data() + text.size()) {
    refuse("periodic-history-record-invalid");
  }
  return number;
}

bool matches_raw(std::string_view stored, const std::string& wanted) {
  if (stored.size() == wanted.size()) return stored == wanted;
  return trim_spaces(stored) == trim_spaces(wanted);
}

StoredValueDefinition attribute_target(const application::MetadataParameter& attribute) {
  StoredValueDefinition definition = stored_definition(attribute);
  if (definition.type_name == u"B" && definition.kind_word.empty()) {
    definition.kind_word = u"catalog";
  }
  return definition;
}

const application::MetadataObject* find_catalog(const metadata::MetadataUniverse& names,
                                                const std::u16string& identity) {
  for (const application::MetadataObject* catalog : names.catalogs()) {
    if (catalog->id == identity || catalog->name == identity) return catalog;
  }
  return nullptr;
}

void add_catalog_targets(std::map<std::string, Target>& targets,
                         const application::MetadataObject& catalog,
                         const std::optional<std::u16string>& name) {
  for (const application::MetadataParameter& attribute : catalog.attributes) {
    if (!attribute.periodic || attribute.manual_history_change) continue;
    if (name && attribute.name != *name) continue;
    const std::string id = base36_id(attribute.id);
    if (id.empty()) refuse("periodic-history-metadata-unavailable");
    targets[id] = Target{attribute_target(attribute), &catalog};
  }
}

void add_constant_target(std::map<std::string, Target>& targets,
                         const application::ConstantDefinition& constant) {
  const std::string id = base36_id(constant.id);
  if (id.empty()) refuse("periodic-history-metadata-unavailable");
  targets[id] = Target{stored_definition(constant), nullptr};
}

std::map<std::string, Target> collect_targets(const metadata::MetadataUniverse& names,
                                              const HistoryRequest& request) {
  std::map<std::string, Target> targets;
  if (request.owner) {
    const application::MetadataObject* catalog = find_catalog(names, request.owner->metadata);
    if (catalog == nullptr) refuse("periodic-history-metadata-unavailable");
    add_catalog_targets(targets, *catalog, request.name);
    if (request.name && targets.empty()) refuse("periodic-history-metadata-unavailable");
    return targets;
  }
  if (request.document) {
    for (const application::ConstantDefinition* constant : names.constants()) {
      if (!constant->periodic || (request.name && constant->name != *request.name)) continue;
      add_constant_target(targets, *constant);
    }
    for (const application::MetadataObject* catalog : names.catalogs()) {
      add_catalog_targets(targets, *catalog, std::nullopt);
    }
    return targets;
  }
  if (request.name) {
    const application::ConstantDefinition* constant = names.find_constant(*request.name);
    if (constant == nullptr || !constant->periodic) refuse("periodic-history-metadata-unavailable");
    add_constant_target(targets, *constant);
    return targets;
  }
  refuse("periodic-history-target-required");
}

// The documents named by DOCID, found in 1SJOURN once per read.
class DocumentLookup {
 public:
  DocumentLookup(const std::u16string& base_directory, const std::optional<value::Reference>& given,
                 const std::optional<std::string>& given_id)
      : base_directory_(base_directory), given_(given), given_id_(given_id) {}

  std::optional<value::Reference> find(const std::string& docid) {
    if (given_ && given_id_ && matches_raw(docid, *given_id_)) return given_;
    if (auto found = known_.find(docid); found != known_.end()) return found->second;
    std::optional<value::Reference> reference = lookup(docid);
    known_[docid] = reference;
    return reference;
  }

 private:
  std::optional<value::Reference> lookup(const std::string& docid) {
    try {
      const std::filesystem::path path =
          database::resolve_dbf_table_path(std::filesystem::path(base_directory_), "1SJOURN");
      const database::Table journal =
          database::read_table_where_exact(path, {"IDDOC", "IDDOCDEF"}, "IDDOC", docid);
      for (const database::Row& row : journal.rows) {
        if (row.deleted || row.values.size() < 2) continue;
        const std::u16string kind =
            trim_whitespace(utf8_to_utf16(database::logical_field_text(row.values[1])));
        return make_context_reference(value::kind::document_reference, u"document", kind,
                                      data::make_dbf_identity(row.values[0].raw), kind, {});
      }
    } catch (const std::exception&) {
    }
    return std::nullopt;
  }

  std::u16string base_directory_;
  std::optional<value::Reference> given_;
  std::optional<std::string> given_id_;
  std::map<std::string, std::optional<value::Reference>> known_;
};

std::optional<value::V7Value> decode_setting_value(const StoredValueDefinition& definition,
                                                   std::u16string text, const std::string& raw,
                                                   bool& unresolved) {
  if (is_string_type(definition.type_name) && definition.length > 0) {
    text.resize(static_cast<size_t>(definition.length), u' ');
  }
  if (is_untyped(definition)) return data::decode_untyped_stored_value(raw);
  if (is_generic_catalog(definition)) {
    const ConstantReadResult read = generic_catalog_value(text, std::nullopt);
    if (read.status == ConstantReadStatus::value) return read.value;
    unresolved = read.status != ConstantReadStatus::no_value;
    return value::make_undefined_v7_value();
  }
  if (!definition.kind_word.empty()) {
    const ConstantReadResult read = typed_reference_value(definition, text, std::nullopt);
    if (read.status == ConstantReadStatus::value) return read.value;
    return std::nullopt;
  }
  switch (application::classify_type_name(definition.type_name)) {
    case application::type_class::date: {
      std::u16string date = normalize_date_text(text);
      if (date.size() == 10) date += u" 00:00:00";
      return value::parse_literal_text(value::literal_type::date, date);
    }
    case application::type_class::string:
      return value::parse_literal_text(value::literal_type::string, text);
    case application::type_class::number:
      return value::parse_literal_text(value::literal_type::number, trim_whitespace(text));
    case application::type_class::boolean:
      return value::parse_literal_text(value::literal_type::boolean, trim_whitespace(text));
    default:
      return std::nullopt;
  }
}

std::u16string setting_token(const SettingKey& key) {
  const std::string text = key.id + "|" + module::utf16_to_utf8(text_of_bytes(key.objid)) + "|" +
                           module::utf16_to_utf8(text_of_bytes(key.docid)) + "|" + key.date + "|" +
                           module::utf16_to_utf8(text_of_bytes(key.time)) + "|" +
                           std::to_string(key.action) + "|" + std::to_string(key.line);
  return u"periodic:" + data::make_dbf_identity(text);
}

HistoryReadResult read_history_from_image(const Image& image, const std::u16string& base_directory,
                                          const metadata::MetadataUniverse& names,
                                          const HistoryRequest& request) {
  if (request.owner && !well_formed(*request.owner, u"catalog")) {
    refuse("periodic-history-object-invalid");
  }
  if (request.document && !well_formed(*request.document, u"document")) {
    refuse("periodic-history-document-invalid");
  }
  if ((request.exact_date && !value::is_valid_date(*request.exact_date)) ||
      (request.on_date && !value::is_valid_date(*request.on_date))) {
    refuse("periodic-history-date-invalid");
  }
  const std::map<std::string, Target> targets = collect_targets(names, request);
  std::optional<std::string> owner_id;
  if (request.owner && !request.owner->empty) {
    owner_id = decode_reference_identity(*request.owner);
    if (!owner_id) refuse("periodic-history-identity-invalid");
  }
  std::optional<std::string> document_id;
  if (request.document) {
    document_id = decode_reference_identity(*request.document);
    if (!document_id) refuse("periodic-history-identity-invalid");
  }
  const ConstantColumns& columns = image.columns();
  if (!columns.docid || !columns.time || !columns.actno || !columns.lineno) {
    refuse("periodic-history-schema-incomplete");
  }

  std::vector<uint32_t> candidates;
  if (request.document) {
    for (uint32_t row = 0; row < image.row_count(); ++row) candidates.push_back(row);
  } else {
    const std::string objid = owner_id ? *owner_id : std::string();
    for (const auto& [id, target] : targets) {
      std::vector<uint32_t> rows;
      if (request.on_date) {
        const std::u16string day =
            utf8_to_utf16(value::format_date_time(*request.on_date)).substr(0, 10);
        rows = image.find_rows(id, objid, day, true, std::nullopt);
      } else if (target.catalog != nullptr && !owner_id) {
        // An empty owner lists every element of the catalog: every row of the attribute.
        for (uint32_t row = 0; row < image.row_count(); ++row) rows.push_back(row);
      } else {
        rows = image.rows_for_key(id, objid);
      }
      candidates.insert(candidates.end(), rows.begin(), rows.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }

  std::map<SettingKey, Setting> settings;
  for (const uint32_t row : candidates) {
    image.visit_row(row, [&](const uint8_t* record) {
      if (record[0] == '*') return true;
      const std::string id(trim_spaces(image.raw_field(record, columns.id)));
      const auto target = targets.find(id);
      if (target == targets.end()) return true;
      const std::string_view objid = image.raw_field(record, columns.objid);
      const std::string_view docid = image.raw_field(record, *columns.docid);
      if (owner_id && !matches_raw(objid, *owner_id)) return true;
      if (document_id && !matches_raw(docid, *document_id)) return true;
      const bool constant_row = normalized_owner_id(objid).empty();
      if (constant_row != (target->second.catalog == nullptr)) return true;
      value::V7Date date;
      const std::u16string day = normalize_date_bytes(image.raw_field(record, columns.date));
      if (!day.empty()) {
        const std::string text = module::utf16_to_utf8(day) + " 00:00:00";
        if (!value::parse_date_time(text.data(), text.size(), date)) {
          refuse("periodic-history-record-invalid");
        }
      }
      if (request.exact_date && value::compare_dates(date, *request.exact_date) != 0) return true;
      SettingKey key{id,
                     std::string(objid),
                     std::string(docid),
                     value::format_date_time(date),
                     std::string(image.raw_field(record, *columns.time)),
                     integer_of(image.raw_field(record, *columns.actno)),
                     integer_of(image.raw_field(record, *columns.lineno))};
      const int64_t part = integer_of(image.raw_field(record, columns.partno));
      if (key.line < 0) refuse("periodic-history-record-invalid");
      Setting& setting = settings[key];
      if (setting.target == nullptr) {
        setting.key = key;
        setting.date = date;
        setting.target = &target->second;
      }
      setting.parts.emplace_back(part, row);
      return true;
    });
  }

  std::vector<const Setting*> ordered;
  for (const auto& [key, setting] : settings) ordered.push_back(&setting);
  if (request.backward) {
    std::stable_sort(ordered.begin(), ordered.end(), [](const Setting* a, const Setting* b) {
      return value::compare_dates(a->date, b->date) > 0;
    });
  }

  HistoryReadResult result;
  result.total = static_cast<uint32_t>(ordered.size());
  result.first = std::min(result.total, request.offset);
  if (!request.start_token.empty()) {
    for (uint32_t i = 0; i < ordered.size(); ++i) {
      if (setting_token(ordered[i]->key) == request.start_token) {
        result.first = i;
        break;
      }
    }
  }
  uint32_t count = result.total - result.first;
  if (request.limit != 0) count = std::min(count, request.limit);
  DocumentLookup documents(base_directory, request.document, document_id);
  for (uint32_t i = result.first; i < result.first + count; ++i) {
    Setting setting = *ordered[i];
    const StoredValueDefinition& definition = setting.target->definition;
    std::stable_sort(setting.parts.begin(), setting.parts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool raw_text = is_string_type(definition.type_name) || !definition.kind_word.empty() ||
                          is_generic_catalog(definition);
    std::u16string text;
    std::string raw;
    for (const auto& [part, row] : setting.parts) {
      image.visit_row(row, [&](const uint8_t* record) {
        const std::string_view stored = image.raw_field(record, columns.value);
        raw.append(stored);
        text += text_of_bytes(raw_text ? stored : trim_spaces(stored));
        return true;
      });
    }
    HistoryRecord record;
    record.name = definition.name;
    record.line = setting.key.line;
    record.date = setting.date;
    record.token = setting_token(setting.key);
    std::optional<value::V7Value> decoded =
        decode_setting_value(definition, text, raw, record.value_unresolved);
    if (!decoded) {
      refuse("periodic-history-value-invalid;id=" + module::utf16_to_utf8(definition.metadata_id) +
             ";reference-id=" + module::utf16_to_utf8(definition.object_id));
    }
    record.value = std::move(*decoded);
    if (setting.target->catalog != nullptr && !normalized_owner_id(setting.key.objid).empty()) {
      record.owner = make_context_reference(value::kind::catalog_reference, u"catalog",
                                            setting.target->catalog->id,
                                            data::make_dbf_identity(setting.key.objid), {}, {});
      if (!record.owner) refuse("periodic-history-object-invalid");
    }
    if (!normalized_owner_id(setting.key.docid).empty()) {
      record.document = documents.find(setting.key.docid);
      record.document_missing = !record.document;
    }
    result.records.push_back(std::move(record));
  }
  result.ok = true;
  result.code = "ok";
  return result;
}

}  // namespace

HistoryReadResult DbfConstantValueSource::read_history(const metadata::MetadataUniverse& names,
                                                       const HistoryRequest& request) {
  HistoryReadResult failure;
  try {
    const std::shared_ptr<const Impl> image = current_image();
    return read_history_from_image(*image, base_directory_, names, request);
  } catch (const HistoryFailure& refused) {
    failure.code = refused.code;
  } catch (...) {
    failure.code = "periodic-history-source-unavailable";
  }
  return failure;
}

}  // namespace pelmora77::constant
