// The storage generation: the folder watch, the fingerprint refresh with its fast path, the raw
// fingerprint over the covered files, and the budget-bounded source certificates.
#include "storage/images/storage_generation.h"

#include <algorithm>
#include <set>

#include "core/profiling/phase_span.h"
#include "core/text/fnv_hash.h"
#include "platform/directory_change_watch.h"
#include "platform/file_system.h"

namespace pelmora77::data {
namespace {

// A refresh looks at no more than this many signals in a row before it assumes a change.
constexpr int kMaxSignalsPerPoll = 64;

bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

bool is_absolute(const std::u16string& path) {
  if (!path.empty() && is_separator(path[0])) return true;
  return path.size() >= 3 && path[1] == u':' && is_separator(path[2]);
}

std::u16string join(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() || is_separator(folder.back())) return folder + name;
  return folder + u"/" + name;
}

std::u16string with_extension(const std::u16string& path, const std::u16string& extension) {
  size_t dot = path.size();
  for (size_t i = path.size(); i > 0; --i) {
    if (is_separator(path[i - 1])) break;
    if (path[i - 1] == u'.') {
      dot = i - 1;
      break;
    }
  }
  return path.substr(0, dot) + extension;
}

std::u16string upper_hex(uint64_t value) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(16, u'0');
  for (int i = 15; i >= 0; --i) {
    text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    value >>= 4;
  }
  return text;
}

uint64_t hash_u64(uint64_t hash, uint64_t value) {
  for (int i = 0; i < 8; ++i) hash = fnv1a64_byte(hash, static_cast<uint8_t>(value >> (8 * i)));
  return hash;
}

void open_watch(DbfStorageGeneration& generation) {
  std::u16string absolute;
  if (!platform::absolute_path(generation.base_folder, &absolute) || absolute.empty()) return;
  if (!platform::is_fixed_drive(absolute)) return;
  generation.change_handle = platform::DirectoryChangeWatch::open(absolute);
}

StorageChangePoll poll_watch(DbfStorageGeneration& generation) {
  StorageChangePoll poll;
  if (generation.change_probe) {
    generation.change_probe(poll);
    return poll;
  }
  if (!generation.change_handle) return {true, false};
  const bool pending = generation.change_pending;
  generation.change_pending = false;
  for (int signals = 0; signals < kMaxSignalsPerPoll; ++signals) {
    switch (generation.change_handle->poll()) {
      case platform::DirectoryChangeWatch::Poll::quiet:
        poll.changed = poll.signalled || pending;
        return poll;
      case platform::DirectoryChangeWatch::Poll::signalled:
        poll.signalled = true;
        if (!generation.change_handle->rearm()) {
          generation.change_handle.reset();
          return {true, true};
        }
        break;
      case platform::DirectoryChangeWatch::Poll::failed:
        generation.change_handle.reset();
        poll.changed = true;
        return poll;
    }
  }
  return {true, true};
}

// Checked before any size is computed, so that nothing overflows and no amount passes the
// small budget on its own.
constexpr uint64_t kMaxWideCapacity = 8'388'608;
constexpr uint64_t kMaxNarrowCapacity = 16'777'216;
constexpr uint64_t kMaxValues = 4'194'304;

bool reserve_wide(StorageMemoryReservation& reservation, const std::u16string& text) {
  if (text.capacity() >= kMaxWideCapacity) return false;
  return reservation.try_reserve(2 * static_cast<uint64_t>(text.capacity()) + 2);
}

bool reserve_values(StorageMemoryReservation& reservation, const std::vector<uint32_t>& values) {
  if (values.size() > kMaxValues) return false;
  return reservation.try_reserve(4 * static_cast<uint64_t>(values.size()));
}

template <typename Record>
bool reserve_records(StorageMemoryReservation& reservation, size_t count) {
  if (count > small_storage_budget_bytes / sizeof(Record)) return false;
  return reservation.try_reserve(sizeof(Record) * static_cast<uint64_t>(count));
}

bool reserve_certificate(DbfStorageGeneration::SourceCertificate& certificate,
                         const std::u16string& source, const std::vector<uint32_t>& first_values,
                         const std::vector<uint32_t>& second_values,
                         const std::vector<std::string>& column_names,
                         const std::vector<DbfStorageGeneration::RelationField>& relation_fields) {
  StorageMemoryReservation& reservation = certificate.reservation;
  if (!reservation.try_reserve(sizeof(DbfStorageGeneration::SourceCertificate))) return false;
  if (!reserve_wide(reservation, source)) return false;
  if (!reserve_values(reservation, first_values)) return false;
  if (!reserve_values(reservation, second_values)) return false;
  if (!reserve_records<std::string>(reservation, column_names.size())) return false;
  for (const std::string& name : column_names) {
    if (name.capacity() >= kMaxNarrowCapacity) return false;
    if (!reservation.try_reserve(static_cast<uint64_t>(name.capacity()) + 1)) return false;
  }
  if (!reserve_records<DbfStorageGeneration::RelationField>(reservation, relation_fields.size())) {
    return false;
  }
  for (const DbfStorageGeneration::RelationField& field : relation_fields) {
    if (!reserve_wide(reservation, field.name)) return false;
    if (!reserve_wide(reservation, field.second_name)) return false;
    if (!reserve_wide(reservation, field.column_name)) return false;
  }
  return true;
}

bool same_field(const DbfStorageGeneration::RelationField& left,
                const DbfStorageGeneration::RelationField& right) {
  return left.kind == right.kind && left.name == right.name && left.type_code == right.type_code &&
         left.second_name == right.second_name && left.column_name == right.column_name;
}

bool same_owner(const std::weak_ptr<const void>& kept, const std::shared_ptr<const void>& given) {
  const std::shared_ptr<const void> locked = kept.lock();
  return locked && locked.get() == given.get();
}

}  // namespace

DbfStorageGeneration::DbfStorageGeneration(std::u16string base_folder_in,
                                           const DataDictionaryMap& sources_in,
                                           ChangeProbe change_probe_in,
                                           FingerprintSource fingerprint_source_in)
    : base_folder(std::move(base_folder_in)), sources(sources_in) {
  open_watch(*this);
  sources_in_folder = storage_sources_in_folder(sources, base_folder);
  change_probe = std::move(change_probe_in);
  fingerprint_source = std::move(fingerprint_source_in);
}

std::shared_ptr<DbfStorageGeneration> DbfStorageGeneration::create(
    std::u16string base_folder, const DataDictionaryMap& sources, ChangeProbe change_probe,
    FingerprintSource fingerprint_source) {
  return std::make_shared<DbfStorageGeneration>(
      std::move(base_folder), sources, std::move(change_probe), std::move(fingerprint_source));
}

DbfStorageGeneration::~DbfStorageGeneration() = default;

std::u16string DbfStorageGeneration::current_fingerprint() {
  std::lock_guard<std::mutex> lock(mutex);
  return refresh_fingerprint();
}

std::u16string DbfStorageGeneration::refresh_fingerprint() {
  const StorageChangePoll poll = poll_watch(*this);
  dirty = dirty || poll.signalled;
  if (!first_refresh && sources_in_folder && !poll.changed && !dirty && !fingerprint.empty()) {
    return fingerprint;
  }
  profiling::PhaseSpan span("storage-generation.fingerprint");
  std::u16string raw = fingerprint_source ? fingerprint_source()
                                          : compute_raw_storage_fingerprint(sources, base_folder);
  const bool advanced = raw != raw_fingerprint || dirty;
  const uint64_t next_epoch = advanced ? epoch + 1 : epoch;
  std::u16string next;
  if (!raw.empty()) {
    const std::string digits = std::to_string(next_epoch);
    next = raw + u";raw-epoch=" + std::u16string(digits.begin(), digits.end());
  }
  fingerprint = std::move(next);
  raw_fingerprint = std::move(raw);
  if (advanced) cache.clear();
  epoch = next_epoch;
  dirty = false;
  first_refresh = false;
  return fingerprint;
}

std::u16string compute_raw_storage_fingerprint(const DataDictionaryMap& sources,
                                               const std::u16string& base_folder) {
  const auto resolve = [&](const std::u16string& path) {
    return is_absolute(path) ? path : join(base_folder, path);
  };
  std::set<std::u16string> files;
  const auto add_table = [&](const std::u16string& path) {
    const std::u16string full = resolve(path);
    files.insert(full);
    files.insert(with_extension(full, u".CDX"));
    files.insert(with_extension(full, u".MDX"));
  };
  for (const auto* map :
       {&sources.catalog_tables, &sources.document_tables, &sources.document_line_tables}) {
    for (const auto& [name, path] : *map) add_table(path);
  }
  if (!sources.journal_table.empty()) add_table(sources.journal_table);
  for (const char16_t* name : {u"1SCONST.DBF", u"1SCONST.CDX", u"1SCONST.MDX", u"1SBLOB.DBF"}) {
    files.insert(join(base_folder, name));
  }
  uint64_t hash = kFnvOffsetBasis64;
  for (const std::u16string& file : files) {
    platform::PathInfo info;
    if (!platform::path_info(file, &info)) return {};
    hash = fnv1a64_utf16_units(file, hash);
    hash = fnv1a64_byte(hash, info.kind == platform::PathKind::missing ? 0 : 1);
    hash = hash_u64(hash, info.size);
    hash = hash_u64(hash, static_cast<uint64_t>(info.write_time));
  }
  return upper_hex(hash);
}

bool DbfStorageGeneration::SourceCertificate::matches(
    bool line_rows_in, const std::u16string& source_in,
    const std::vector<uint32_t>& first_values_in, const std::vector<uint32_t>& second_values_in,
    const std::vector<std::string>& column_names_in,
    const std::vector<RelationField>& relation_fields_in,
    const std::shared_ptr<const void>& first_owner_in,
    const std::shared_ptr<const void>& second_owner_in) const {
  if (line_rows != line_rows_in || source != source_in) return false;
  if (first_values != first_values_in || second_values != second_values_in) return false;
  if (column_names != column_names_in) return false;
  if (relation_fields.size() != relation_fields_in.size()) return false;
  if (!same_owner(first_owner, first_owner_in) || !same_owner(second_owner, second_owner_in)) {
    return false;
  }
  return std::equal(relation_fields.begin(), relation_fields.end(), relation_fields_in.begin(),
                    same_field);
}

std::shared_ptr<DbfStorageGeneration::SourceCertificate> build_source_certificate(
    bool line_rows, std::u16string source, std::vector<uint32_t> first_values,
    std::vector<uint32_t> second_values, std::vector<std::string> column_names,
    const std::vector<DbfStorageGeneration::RelationField>& relation_fields,
    const std::shared_ptr<const void>& first_owner,
    const std::shared_ptr<const void>& second_owner) {
  auto certificate = std::make_shared<DbfStorageGeneration::SourceCertificate>();
  if (!reserve_certificate(*certificate, source, first_values, second_values, column_names,
                           relation_fields)) {
    return nullptr;
  }
  certificate->line_rows = line_rows;
  certificate->source = std::move(source);
  certificate->first_values = std::move(first_values);
  certificate->second_values = std::move(second_values);
  certificate->column_names = std::move(column_names);
  certificate->relation_fields = relation_fields;
  certificate->first_owner = first_owner;
  certificate->second_owner = second_owner;
  return certificate;
}

}  // namespace pelmora77::data
