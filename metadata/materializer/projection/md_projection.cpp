// Opening, validating and removing projections of 1Zu7.MD in the per-user cache.
#include "metadata/materializer/projection/md_projection.h"

#include <chrono>
#include <optional>
#include <utility>

#include "metadata/materializer/driver/materialize_md.h"
#include "metadata/md/materializer_failure.h"
#include "metadata/md/md_payload.h"
#include "metadata/md/md_stream_index.h"
#include "metadata/source/windows_path.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/named_mutex.h"
#include "platform/os_file.h"

namespace pelmora77::configuration_materializer {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char16_t kReadyMessage[] = u"Read-only MD resource projection cache is ready.";
constexpr char16_t kPrivatePrefix[] = u".md-projection-";
constexpr char16_t kOwnerMarker[] = u".pelmora77-md-projection-owned";
constexpr char kOwnerMarkerText[] = "pelmora77-md-projection-v1\r\n";

uint64_t elapsed_ms(Clock::time_point since) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

std::u16string join(const std::u16string& base, const std::u16string& name) {
  return source::join_path(base, {name});
}

std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool is_reparse(const std::u16string& path) { return platform::path_status(path).reparse_point; }

bool is_lower_hex_digest(const std::string& digest) {
  if (digest.size() != 64) return false;
  for (char c : digest) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool file_equals(const std::u16string& path, const std::vector<uint8_t>& expected) {
  std::vector<uint8_t> bytes;
  if (!platform::read_whole_file(path, expected.size() + 1, &bytes)) return false;
  return bytes == expected;
}

// What must stay the same while the projection is built: the file's id, size and write time.
struct MdIdentity {
  platform::FileId id;
  uint64_t size = 0;
  int64_t write_time = 0;
  bool operator==(const MdIdentity&) const = default;
};

std::optional<MdIdentity> read_identity(platform::OsFile& file, const std::u16string& path) {
  MdIdentity identity;
  if (!file.id(&identity.id) || !file.size(&identity.size)) return std::nullopt;
  const auto info = platform::file_info(path);
  if (!info) return std::nullopt;
  identity.write_time = info->write_time;
  return identity;
}

class OsFileHandle : public MdFileHandle {
 public:
  explicit OsFileHandle(platform::OsFile& file) : file_(file) {}
  std::optional<int64_t> size() override {
    uint64_t size = 0;
    if (!file_.size(&size)) return std::nullopt;
    return static_cast<int64_t>(size);
  }
  int64_t read(uint8_t* buffer, uint32_t count) override {
    uint32_t done = 0;
    if (!file_.read(buffer, count, &done)) return -1;
    return done;
  }

 private:
  platform::OsFile& file_;
};

// Every entry under the folder, deepest first, or nothing when the walk fails or meets a link.
std::optional<std::vector<std::pair<std::u16string, bool>>> collect_tree(
    const std::u16string& folder) {
  std::vector<std::pair<std::u16string, bool>> order;  // path, is folder
  std::vector<std::u16string> pending = {folder};
  while (!pending.empty()) {
    const std::u16string current = pending.back();
    pending.pop_back();
    order.emplace_back(current, true);
    std::vector<platform::FolderEntry> entries;
    if (!platform::list_folder(current, &entries)) return std::nullopt;
    for (const platform::FolderEntry& entry : entries) {
      const std::u16string path = join(current, entry.name);
      if (entry.reparse_point || is_reparse(path)) return std::nullopt;
      if (entry.kind == platform::PathKind::directory) {
        pending.push_back(path);
      } else {
        order.emplace_back(path, false);
      }
    }
  }
  return order;
}

bool delete_tree(const std::u16string& folder) {
  const auto tree = collect_tree(folder);
  if (!tree) return false;
  bool ok = true;
  // Files first, then folders from the deepest up.
  for (const auto& [path, is_folder] : *tree) {
    if (!is_folder && !platform::delete_file(path)) ok = false;
  }
  for (auto it = tree->rbegin(); it != tree->rend(); ++it) {
    if (it->second && !platform::remove_folder(it->first)) ok = false;
  }
  platform::PathInfo info;
  return ok && platform::path_info(folder, &info) && info.kind == platform::PathKind::missing;
}

bool starts_with(const std::u16string& text, const char16_t* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The folder's name when it lies directly under the cache root; nothing otherwise.
std::optional<std::u16string> name_under_cache_root(const std::u16string& folder) {
  std::u16string root;
  std::u16string absolute_root;
  std::u16string absolute_folder;
  if (!projection_temp_root(&root) || !platform::absolute_path(root, &absolute_root) ||
      !platform::absolute_path(folder, &absolute_folder)) {
    return std::nullopt;
  }
  const auto root_parts = source::split_path_elements(absolute_root);
  const auto folder_parts = source::split_path_elements(absolute_folder);
  if (root_parts.empty() || folder_parts.size() != root_parts.size() + 1) return std::nullopt;
  for (size_t i = 0; i < root_parts.size(); ++i) {
    if (!source::names_equal_ignoring_case(root_parts[i], folder_parts[i])) return std::nullopt;
    if (source::is_parent_element(folder_parts[i]) || folder_parts[i] == u".") return std::nullopt;
  }
  const std::u16string& name = folder_parts.back();
  if (source::is_parent_element(name) || name == u".") return std::nullopt;
  if (is_reparse(absolute_root) || is_reparse(absolute_folder)) return std::nullopt;
  return name;
}

std::string digest_of_cache_name(const std::u16string& name) {
  std::string digest;
  for (size_t i = std::char_traits<char16_t>::length(kProjectionCachePrefix); i < name.size();
       ++i) {
    if (name[i] > 0x7F) return {};
    digest.push_back(static_cast<char>(name[i]));
  }
  return digest;
}

class Opener {
 public:
  Opener(ProjectionResult& result, const std::atomic<bool>* cancel, bool mxl_as_is)
      : result_(result), cancel_(cancel), mxl_as_is_(mxl_as_is) {}

  void run(const std::u16string& database) {
    ProjectionStats& stats = result_.stats;
    check_cancelled(cancel_);

    Clock::time_point step = Clock::now();
    std::u16string folder;
    platform::PathInfo info;
    if (!platform::weakly_canonical_path(database, &folder) || folder.empty() ||
        !platform::path_info(folder, &info) || info.kind != platform::PathKind::directory) {
      throw_failure(u"database_invalid", u"Selected database directory is unavailable.");
    }
    if (is_reparse(folder)) {
      throw_failure(u"database_reparse", u"Selected database directory is a reparse point.");
    }
    const std::u16string md_path = join(folder, u"1Zu7.MD");
    platform::FileOpenOptions options;
    options.access = platform::FileAccess::read;
    options.share = platform::share_read;  // nobody writes the file while it is projected
    options.disposition = platform::FileDisposition::open_existing;
    if (is_reparse(md_path) || !file_.open(md_path, options)) {
      throw_failure(u"md_open_failed",
                    u"1Zu7.MD could not be opened read-only with a stable identity.");
    }
    const std::optional<MdIdentity> identity = read_identity(file_, md_path);
    if (!identity)
      throw_failure(u"md_identity_failed", u"Could not read the 1Zu7.MD file identity.");
    stats.md_open_ms = elapsed_ms(step);

    step = Clock::now();
    OsFileHandle handle(file_);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(read_md_file(handle));
    stats.md_read_ms = elapsed_ms(step);
    stats.md_size = bytes->size();
    stats.md_read_count = 1;

    step = Clock::now();
    compound_document::ParseResult parsed = compound_document::parse(*bytes);
    stats.cfb_parse_ms = elapsed_ms(step);
    stats.cfb_parse_count = 1;
    if (!parsed.ok) {
      throw_failure(u"cfb_rejected",
                    u"1Zu7.MD compound storage was rejected: " + widen(parsed.code));
    }
    auto document = std::make_shared<const compound_document::Document>(std::move(parsed.document));

    step = Clock::now();
    const std::string digest = sha256_hex(*bytes);
    stats.sha256_ms = elapsed_ms(step);
    const std::u16string label = u"MD:" + widen(digest);

    step = Clock::now();
    std::u16string root;
    if (!projection_temp_root(&root) || root.empty()) {
      throw_failure(u"projection_temp_unavailable", u"Temporary directory is unavailable.");
    }
    if (!platform::create_folders(root) || is_reparse(root)) {
      throw_failure(u"projection_temp_invalid",
                    u"Temporary projection root is unavailable or unsafe.");
    }
    stats.temp_root_ms = elapsed_ms(step);
    const std::u16string cache = projection_cache_folder(root, digest);

    if (!lock_.acquire(projection_mutex_name(digest), kProjectionLockTimeoutMs)) {
      throw_failure(u"projection_cache_lock_failed", u"Could not lock the MD projection cache.");
    }
    step = Clock::now();
    const bool valid = is_valid_projection_cache(cache, digest);
    stats.cache_check_ms = elapsed_ms(step);

    Materialization materialized;
    if (valid) {
      step = Clock::now();
      materialize_md(materialized, *document, mxl_as_is_, true, label, &stats, false, cancel_);
      stats.materialize_ms = elapsed_ms(step);
      require_same_identity(md_path, *identity,
                            u"1Zu7.MD changed while the read-only projection was being checked.");
      stats.cache_hit = true;
      result_.projection_root = cache;
      result_.src_root = join(cache, u"Src");
      result_.status = u"cache-hit";
    } else {
      platform::PathInfo existing;
      if (!platform::path_info(cache, &existing) || (existing.kind != platform::PathKind::missing &&
                                                     !remove_projection_folder(cache, false))) {
        throw_failure(u"projection_cache_stale_remove_failed",
                      u"Could not remove an incomplete MD projection cache.");
      }
      materialize_md(materialized, *document, mxl_as_is_, true, label, &stats, true, cancel_);
      require_same_identity(md_path, *identity,
                            u"1Zu7.MD changed while the read-only projection was being built.");
      check_cancelled(cancel_);
      result_.projection_root = cache;
      result_.src_root = join(cache, u"Src");
      bool created = false;
      if (!platform::create_folder(cache, &created) || !created) {
        throw_failure(u"projection_create_failed",
                      u"Could not create the private MD projection cache.");
      }
      created_ = cache;
      if (!platform::create_folder(result_.src_root, &created) || !created) {
        throw_failure(u"projection_create_failed", u"Could not create the projected Src root.");
      }
      write_src_candidate(result_.src_root, materialized.candidate.files, result_.manifest, cancel_,
                          &stats);
      write_candidate_file(join(cache, kProjectionCacheMarker), projection_cache_marker(digest),
                           true);
      result_.status = u"ok";
    }
    result_.md_bytes = std::move(bytes);
    result_.document = std::move(document);
    result_.sha256 = digest;
    result_.source_label = label;
    result_.model =
        std::make_shared<const application::ApplicationModel>(std::move(materialized.model));
    result_.ok = true;
    result_.message = kReadyMessage;
  }

  // The failure path: no result data, and the folder this call created removed unless complete;
  // still under the lock.
  void clean_up() {
    result_.ok = false;
    result_.manifest.clear();
    result_.md_bytes.reset();
    result_.document.reset();
    result_.sha256.clear();
    result_.source_label.clear();
    result_.model.reset();
    if (!created_.empty() && !remove_projection_folder(created_, true)) {
      if (!result_.message.empty()) result_.message += u" ";
      result_.message += u"Private projection cleanup could not be verified.";
    }
  }

 private:
  void require_same_identity(const std::u16string& path, const MdIdentity& before,
                             const char16_t* message) {
    const std::optional<MdIdentity> now = read_identity(file_, path);
    if (!now || !(*now == before)) throw_failure(u"md_changed", message);
  }

  ProjectionResult& result_;
  const std::atomic<bool>* cancel_;
  bool mxl_as_is_;
  platform::OsFile file_;
  platform::NamedMutex lock_;
  std::u16string created_;
};

}  // namespace

bool projection_temp_root(std::u16string* root) {
  const std::u16string temp = platform::temp_folder();
  if (temp.empty()) return false;
  *root = join(temp, u"Pelmora77");
  return true;
}

std::u16string projection_cache_folder(const std::u16string& root, const std::string& digest) {
  return join(root, kProjectionCachePrefix + widen(digest));
}

std::vector<uint8_t> projection_cache_marker(const std::string& digest) {
  const std::string text = "pelmora77-trial-r4-md-view-v20:" + digest + "\r\n";
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::u16string projection_mutex_name(const std::string& digest) {
  return u"Local\\Pelmora77.MdProjectionCache." + widen(digest);
}

bool is_valid_projection_cache(const std::u16string& folder, const std::string& digest) {
  if (!is_lower_hex_digest(digest)) return false;
  platform::PathInfo info;
  if (is_reparse(folder) || !platform::path_info(folder, &info) ||
      info.kind != platform::PathKind::directory) {
    return false;
  }
  const std::u16string marker = join(folder, kProjectionCacheMarker);
  if (is_reparse(marker) || !platform::path_info(marker, &info) ||
      info.kind != platform::PathKind::file) {
    return false;
  }
  if (!file_equals(marker, projection_cache_marker(digest))) return false;
  return !is_reparse(join(folder, u"Src"));
}

bool remove_projection_folder(const std::u16string& folder, bool keep_valid_cache) {
  try {
    const std::optional<std::u16string> name = name_under_cache_root(folder);
    if (!name) return false;
    if (starts_with(*name, kProjectionCachePrefix)) {
      const std::string digest = digest_of_cache_name(*name);
      if (digest.empty() &&
          name->size() > std::char_traits<char16_t>::length(kProjectionCachePrefix)) {
        return false;
      }
      if (keep_valid_cache && is_valid_projection_cache(folder, digest)) return true;
    } else if (starts_with(*name, kPrivatePrefix)) {
      const std::string owner = kOwnerMarkerText;
      if (!file_equals(join(folder, kOwnerMarker),
                       std::vector<uint8_t>(owner.begin(), owner.end()))) {
        return false;
      }
    } else {
      return false;
    }
    return delete_tree(folder);
  } catch (...) {
    return false;
  }
}

bool release_md_projection(const std::u16string& folder) {
  if (folder.empty()) return true;
  try {
    const std::optional<std::u16string> name = name_under_cache_root(folder);
    if (name && starts_with(*name, kProjectionCachePrefix)) {
      // A folder that another process is filling stays: its builder holds the digest's mutex.
      platform::NamedMutex lock;
      if (!lock.try_acquire(projection_mutex_name(digest_of_cache_name(*name)))) return false;
      return remove_projection_folder(folder, true);
    }
  } catch (...) {
    return false;
  }
  return remove_projection_folder(folder, true);
}

void open_md_projection(ProjectionResult& result, const std::u16string& database,
                        const std::atomic<bool>* cancel, bool mxl_as_is) {
  result = ProjectionResult{};
  const Clock::time_point start = Clock::now();
  Opener opener(result, cancel, mxl_as_is);
  try {
    opener.run(database);
  } catch (const Failure& failure) {
    result.status = failure.code;
    result.message = failure.message;
    opener.clean_up();
  } catch (...) {
    result.status = u"projection_exception";
    result.message = u"Unexpected read-only MD projection error.";
    opener.clean_up();
  }
  result.stats.total_ms = elapsed_ms(start);
}

}  // namespace pelmora77::configuration_materializer
