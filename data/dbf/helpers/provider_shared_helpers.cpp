// Kind words, target matches, the quarter shift of totals periods and totals key hashing.
#include "data/dbf/helpers/provider_shared_helpers.h"

#include <stdexcept>
#include <string_view>

#include "core/text/fnv_hash.h"
#include "core/value/applied/v7_value.h"
#include "data/dbf/bindings/name_keys.h"
#include "data/dbf/provider/dbf_provider.h"
#include "data/dbf/values/dbf_identity.h"
#include "storage/cdx/cdx_reader_cache.h"
#include "storage/transaction/system_failure.h"

namespace pelmora77::data {
namespace {

struct KindWord {
  std::u16string_view reduced;
  std::u16string_view canonical;
};

constexpr KindWord kKindWords[] = {
    {u"catalog", u"catalog"},
    {u"catalogs", u"catalog"},
    {u"reference", u"catalog"},
    {u"references", u"catalog"},
    {u"directory", u"catalog"},
    {u"directories", u"catalog"},
    {u"ref", u"catalog"},
    {u"справочник", u"catalog"},
    {u"справочники", u"catalog"},
    {u"document", u"document"},
    {u"documents", u"document"},
    {u"doc", u"document"},
    {u"docs", u"document"},
    {u"документ", u"document"},
    {u"документы", u"document"},
    {u"journal", u"journal"},
    {u"journals", u"journal"},
    {u"documentjournal", u"journal"},
    {u"documentjournals", u"journal"},
    {u"журнал", u"journal"},
    {u"журналы", u"journal"},
    {u"журналдокументов", u"journal"},
    {u"журналыдокументов", u"journal"},
    {u"account", u"account"},
    {u"accounts", u"account"},
    {u"chartofaccounts", u"account"},
    {u"счет", u"account"},
    {u"счета", u"account"},
    {u"плансчетов", u"account"},
};

// Reads the leading decimal digits of a period part; the part must start with one.
uint32_t period_part(const std::string& part) {
  if (part.empty() || part[0] < '0' || part[0] > '9') {
    throw std::invalid_argument("invalid stoul argument");
  }
  uint64_t value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) throw std::out_of_range("stoul argument out of range");
  }
  return static_cast<uint32_t>(value);
}

uint32_t hash_u32(uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF),
                         static_cast<char>((value >> 24) & 0xFF)};
  return fnv1a32_bytes(std::string_view(bytes, 4));
}

uint32_t combine(uint32_t hash, uint32_t x) {
  return hash ^ (x + 0x9E3779B9u + (hash << 6) + (hash >> 2));
}

}  // namespace

std::u16string canonical_kind_word(const std::u16string& text) {
  const std::u16string reduced = normalize_name_key(text);
  for (const KindWord& word : kKindWords) {
    if (word.reduced == reduced) return std::u16string(word.canonical);
  }
  return {};
}

std::vector<std::u16string> split_qualified_name(const std::u16string& name) {
  const size_t dot = name.find(u'.');
  if (dot == std::u16string::npos) return {trim_white_space(name)};
  return {trim_white_space(name.substr(0, dot)), trim_white_space(name.substr(dot + 1))};
}

bool reference_matches_target(const std::u16string& target_kind, const std::u16string& target_id,
                              const value::V7Value& value) {
  if (!value.holds_well_formed_reference()) return false;
  const std::u16string kind = canonical_kind_word(target_kind);
  if (kind.empty() || kind != value.reference.object_kind) return false;
  return target_id.empty() || target_id == value.reference.metadata;
}

std::string period_start_after_three_months(const std::string& period) {
  if (period.size() < 4) throw std::out_of_range("invalid string position");
  uint32_t year = period_part(period.substr(0, 4));
  uint32_t month = period_part(period.size() == 5 ? period.substr(4, 1) : period.substr(4, 2));
  month += 3;
  if (month > 12) {
    month -= 12;
    year += 1;
  }
  std::string month_text = std::to_string(month);
  if (month_text.size() < 2) month_text.insert(0, 1, '0');
  return std::to_string(year) + month_text + "01";
}

uint32_t totals_key_hash(const TotalsKey& key) {
  uint32_t hash = hash_u32(key.account);
  hash = combine(hash, hash_u32(key.period));
  hash = combine(hash, key.currency);
  for (const std::string& text : key.texts) hash = combine(hash, fnv1a32_bytes(text));
  return hash;
}

std::optional<ReferenceKeyTexts> resolve_reference_key(const value::V7Value& value,
                                                       const application::ApplicationModel& model,
                                                       const DataDictionaryMap& map) {
  if (!value.holds_well_formed_reference() || value.presentation.resolved) return std::nullopt;
  if (value.reference.identity_mode != value::identity_mode::storage) return std::nullopt;
  const std::optional<std::string> identity = parse_dbf_identity(value.reference.storage);
  if (!identity) return std::nullopt;
  ReferenceKeyTexts key = read_catalog_reference_key(value, *identity, model, map);
  if (!key.present) key = read_document_reference_key(value, *identity, model, map);
  if (!key.present) return std::nullopt;
  return key;
}

bool trim_candidate_scope_readers(const DbfCandidateSelectionScope& scope,
                                  const DbfApplicationDataProvider& provider) {
  if (scope.provider() != &provider || !scope.statistics_active()) return false;
  return database::release_cdx_file_readers_except(database::to_fs_path(scope.journal_cdx_path()),
                                                   "DOCTYPE");
}

}  // namespace pelmora77::data
