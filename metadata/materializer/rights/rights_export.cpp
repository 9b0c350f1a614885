// Rights profiles of the configuration file: decoding, the profile text and the flag summary.
#include "metadata/materializer/rights/rights_export.h"

#include <set>
#include <utility>

#include "metadata/materializer/interfaces/interface_record.h"
#include "metadata/materializer/names/canonical_names.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/rights/rights_definition.h"
#include "metadata/rights/rights_profile.h"

namespace pelmora77::configuration_materializer {
namespace {

constexpr char16_t kRightsStorage[] = u"UserDef/Page.2/";
constexpr char16_t kContentsPath[] = u"UserDef/Page.2/Container.Contents";

struct BlockKind {
  uint32_t kind;
  const char16_t* word;
  const char16_t* model_kind;  // empty: written, not summarised
};

constexpr BlockKind kBlockKinds[] = {
    {1, u"Константа", u"constant"},
    {3, u"Справочник", u"catalog"},
    {6, u"Регистр", u""},
    {9, u"Документ", u"document"},
    {11, u"Журнал документов", u"journal"},
    {16, u"Отчет", u"report"},
    {17, u"Конфигурация", u""},
    {18, u"Календарь", u""},
    {23, u"Журнал расчетов", u""},
    {24, u"Обработка", u"processing"},
    {25, u"План счетов", u"account"},
    {26, u"Операция", u"accounting_operation"},
    {27, u"Проводка", u"accounting_posting_journal"},
    {28, u"Типовая операция", u""},
    {31, u"0x1F", u""},
};

const BlockKind* find_block_kind(uint32_t kind) {
  for (const auto& row : kBlockKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

// The eight flags of one block from the rights it records (absent rights are not granted).
application::ObjectRights summarise_block(const std::map<uint32_t, bool>& granted,
                                          const std::u16string& model_kind) {
  const auto r = [&](uint32_t id) {
    const auto found = granted.find(id);
    return found != granted.end() && found->second;
  };
  application::ObjectRights flags;
  bool read = r(1);
  if (model_kind == u"accounting_posting_journal") read = r(36);
  if (model_kind == u"report" || model_kind == u"processing") read = read || r(2);
  if (model_kind == u"journal") read = read || r(12) || r(13);
  flags.read = read;
  flags.create = r(3) || r(5);
  flags.write = r(3) || r(4);
  flags.mark_delete = r(3) || r(26);
  flags.unmark_delete = r(3) || r(28);
  flags.delete_ = r(6);
  flags.post = r(8);
  flags.unpost = r(8) && r(7);
  return flags;
}

void store_flags(std::map<std::u16string, application::ObjectRights>& map, std::u16string key,
                 const application::ObjectRights& flags, const std::u16string& profile_name) {
  if (!map.emplace(std::move(key), flags).second) {
    throw_failure(u"rights_block_duplicate", profile_name);
  }
}

}  // namespace

std::u16string rights_block_kind_word(uint32_t kind) {
  if (const BlockKind* row = find_block_kind(kind)) return row->word;
  return u"0x" + hex_text(kind, 1);
}

std::u16string rights_right_name(uint32_t id) {
  const std::u16string_view name = application::legacy_right_name(id);
  if (!name.empty()) return std::u16string(name);
  return u"0x" + hex_text(id, 1);
}

RenderedRightsProfile render_rights_profile(std::span<const uint8_t> stream,
                                            const std::u16string& profile_name,
                                            const std::u16string& label,
                                            const NumericIdentityMap& identities) {
  RenderedRightsProfile result;
  std::u16string& text = result.text;
  const auto line = [&](const std::u16string& value) { text += value + u"\r\n"; };
  BinaryReader reader(stream, label);
  if (reader.read_u32() != 6) {
    throw_failure(u"rights_schema", profile_name + u": unsupported rights version.");
  }
  const std::u16string description = reader.read_short_string();
  if (!description.empty()) line(u"Описание: " + require_line_value(description));
  const uint32_t block_count = reader.read_u32();
  if (block_count > reader.remaining() / 12) {
    throw_failure(u"rights_schema", profile_name + u": block count exceeds the stream.");
  }
  for (uint32_t b = 0; b < block_count; ++b) {
    const uint32_t kind = reader.read_u32();
    const uint32_t object_id = reader.read_u32();
    const uint32_t property_count = reader.read_u32();
    std::u16string object_name;
    if (object_id != 0) {
      const auto known = identities.find(object_id);
      object_name = known != identities.end() ? known->second : decimal_text(object_id);
    }
    line(rights_block_kind_word(kind) + u":" + (object_name.empty() ? u"" : u" " + object_name));
    line(u"{");
    if (property_count > reader.remaining() / 8) {
      throw_failure(u"rights_schema", profile_name + u": property count exceeds the stream.");
    }
    std::map<uint32_t, bool> granted;
    for (uint32_t p = 0; p < property_count; ++p) {
      const uint32_t right = reader.read_u32();
      const bool value = reader.read_u32() != 0;
      if (!granted.emplace(right, value).second) {
        throw_failure(u"rights_property_duplicate", profile_name);
      }
      line(u"\t" + rights_right_name(right) + u": " + (value ? u"Да" : u"Нет"));
    }
    line(u"}");

    const BlockKind* row = find_block_kind(kind);
    if (row == nullptr || row->model_kind[0] == u'\0') continue;
    const std::u16string model_kind = row->model_kind;
    application::ObjectRights flags = summarise_block(granted, model_kind);
    if (object_name.empty()) {
      store_flags(result.summary.common, model_kind, flags, profile_name);
      if (model_kind == u"accounting_operation") {
        // The operation journal follows the operation's rights, but is read through right 36.
        flags.read = granted.count(36) != 0 && granted.at(36);
        store_flags(result.summary.common, u"accounting_operation_journal", flags, profile_name);
      }
      continue;
    }
    const size_t dot = object_name.rfind(u'.');
    const std::u16string short_name =
        dot == std::u16string::npos ? object_name : object_name.substr(dot + 1);
    store_flags(result.summary.objects, model_kind + u"\n" + short_name, flags, profile_name);
  }
  if (reader.remaining() != 0) {
    throw_failure(u"rights_tail", profile_name + u": unsupported rights stream tail.");
  }
  result.summary.ok = true;
  return result;
}

void export_rights_profiles(const StreamIndex& index, application::ApplicationModel& model,
                            CandidateSet& candidates, bool write_files,
                            const NumericIdentityMap& identities) {
  const auto entries =
      parse_container_contents(require_stream(index, kContentsPath), kContentsPath);
  std::set<std::u16string> taken_keys;
  for (const auto& entry : entries) {
    if (entry.type != u"RightsEditorType" && entry.type != u"UserRightsType") {
      throw_failure(u"rights_type_unsupported",
                    u"Unsupported UserDef rights record type: " + entry.type);
    }
    const std::u16string& profile_name = entry.third;
    const std::u16string checked_name = canonical_object_name(profile_name);
    const std::u16string file_name = checked_name + u".txt";
    const std::u16string file_path = std::u16string(kRightsFolder) + u"\\" + file_name;
    if (!taken_keys.insert(canonical_case_key(checked_name)).second) {
      throw_failure(u"canonical_name_collision", u"Duplicate rights profile name.");
    }
    const std::u16string stream_path = kRightsStorage + entry.name;
    RenderedRightsProfile profile = render_rights_profile(require_stream(index, stream_path),
                                                          profile_name, stream_path, identities);
    application::RightsDefinition definition =
        application::build_rights_definition(profile.summary, checked_name, file_path, model);
    definition.location = {u"1Zu7.MD:" + stream_path, 0};
    if (write_files) {
      add_candidate_text_file(candidates, file_path, u"rights-profile", stream_path, u"rights-v1",
                              profile.text);
    }
    model.rights.push_back(std::move(definition));
  }
  model.rights_loaded = true;
}

}  // namespace pelmora77::configuration_materializer
