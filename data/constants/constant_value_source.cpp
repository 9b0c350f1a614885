// The constant value source's sharing machinery: one shared state per base folder, the image a
// source holds and its generation, invalidation by the writers (see the header). The reads
// themselves are in constant_reads.cpp and periodic_history.cpp.
#include "data/constants/constant_value_source.h"

#include <cwctype>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "data/constants/constants_table_image.h"
#include "platform/file_system.h"
#include "storage/dbf/ib_files.h"

namespace pelmora77::constant {

struct DbfConstantValueSource::SharedSnapshot {
  std::mutex mutex;
  std::atomic<uint64_t> generation{1};
  std::weak_ptr<const Impl> current;
  uint64_t file_size = 0;
  int64_t last_write_time = 0;

  std::pair<std::shared_ptr<const Impl>, uint64_t> acquire_image(
      const std::u16string& base_directory);
  void invalidate();
};

namespace {

std::u16string registry_key(const std::u16string& base_directory) {
  std::u16string canonical;
  if (!platform::weakly_canonical_path(base_directory, &canonical)) {
    canonical = std::filesystem::path(base_directory).lexically_normal().u16string();
  }
  while (canonical.size() > 1 && (canonical.back() == u'/' || canonical.back() == u'\\')) {
    canonical.pop_back();
  }
  for (char16_t& unit : canonical) {
    unit = static_cast<char16_t>(std::towlower(static_cast<wint_t>(unit)));
  }
  return canonical;
}

struct Registry {
  std::mutex mutex;
  std::map<std::u16string, std::weak_ptr<DbfConstantValueSource::SharedSnapshot>> states;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

std::pair<std::shared_ptr<const DbfConstantValueSource::Impl>, uint64_t>
DbfConstantValueSource::SharedSnapshot::acquire_image(const std::u16string& base_directory) {
  std::lock_guard<std::mutex> lock(mutex);
  const std::u16string path =
      database::resolve_dbf_table_path(std::filesystem::path(base_directory), "1SCONST")
          .u16string();
  platform::PathInfo info;
  if (!platform::path_info(path, &info) || info.kind != platform::PathKind::file) {
    throw std::runtime_error("file_size: cannot read the size of 1SCONST");
  }
  std::shared_ptr<const Impl> image = current.lock();
  if (!image || info.size != file_size || info.write_time != last_write_time) {
    image = std::make_shared<const Impl>(base_directory);
    current = image;
    file_size = info.size;
    last_write_time = info.write_time;
  }
  return {image, generation.load()};
}

void DbfConstantValueSource::SharedSnapshot::invalidate() {
  std::lock_guard<std::mutex> lock(mutex);
  current.reset();
  uint64_t seen = generation.load();
  while (!generation.compare_exchange_weak(seen, seen + 1)) {
  }
}

std::shared_ptr<DbfConstantValueSource::SharedSnapshot> acquire_shared_snapshot(
    const std::u16string& base_directory) {
  const std::u16string key = registry_key(base_directory);
  Registry& states = registry();
  std::lock_guard<std::mutex> lock(states.mutex);
  for (auto entry = states.states.begin(); entry != states.states.end();) {
    entry = entry->second.expired() ? states.states.erase(entry) : std::next(entry);
  }
  if (auto found = states.states.find(key); found != states.states.end()) {
    if (std::shared_ptr<DbfConstantValueSource::SharedSnapshot> shared = found->second.lock()) {
      return shared;
    }
  }
  auto shared = std::make_shared<DbfConstantValueSource::SharedSnapshot>();
  states.states[key] = shared;
  return shared;
}

void invalidate_constant_snapshot(const std::u16string& base_directory) {
  acquire_shared_snapshot(base_directory)->invalidate();
}

DbfConstantValueSource::DbfConstantValueSource(std::u16string base_directory)
    : base_directory_(std::move(base_directory)),
      shared_(acquire_shared_snapshot(base_directory_)) {}

DbfConstantValueSource::~DbfConstantValueSource() = default;

std::shared_ptr<const DbfConstantValueSource::Impl> DbfConstantValueSource::current_image() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (image_ && shared_->generation.load() == image_generation_) return image_;
  auto [image, generation] = shared_->acquire_image(base_directory_);
  image_ = std::move(image);
  image_generation_ = generation;
  return image_;
}

void DbfConstantValueSource::refresh_snapshot() {
  shared_->invalidate();
  current_image();
}

uint64_t DbfConstantValueSource::snapshot_generation() { return shared_->generation.load(); }

}  // namespace pelmora77::constant
