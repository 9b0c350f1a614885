// The read side of the constants table 1SCONST of an information base: the value of a constant
// (on a date for a periodic one), the value in force on a date of a periodic attribute of a
// catalog element or an account, and the stored history of periodic values.
//
// Every read works on an immutable image of 1SCONST (constants_table_image.h) shared by all the
// sources opened on one base folder. A source keeps the image it used last and takes a new one
// only when the folder's generation has moved: the constants writers call
// invalidate_constant_snapshot after each write, so a write of this process is seen by every
// source on its next read; a write of another process is seen after refresh_snapshot, or by a
// new source once the file's size or write time differs from the live image's.
//
// Promises: read_constant and read_periodic_attribute never throw (any failure is status
// `unavailable`); read_history never throws (any failure is "periodic-history-source-
// unavailable"); refresh_snapshot lets an error of the reload through after the invalidation
// has happened. Any thread may call any operation.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"

namespace pelmora77::application {
struct ConstantDefinition;
struct MetadataParameter;
}  // namespace pelmora77::application
namespace pelmora77::metadata {
class MetadataUniverse;
}

namespace pelmora77::constant {

enum ConstantReadStatus : int32_t {
  unavailable = 0,  // no answer: bad definition, no date for a periodic read, any failure
  no_value = 1,     // a valid request with no stored row: the type's empty value applies
  text = 2,         // the stored text; the caller converts it to the declared type
  value = 3,        // a typed value built here (references, enumerations, untyped values)
};

struct ConstantReadResult {
  int32_t status = unavailable;
  std::u16string text;
  value::V7Value value;
  // "YYYY-MM-DD" of the rows read, for periodic reads; a `no_value` answer of a periodic
  // attribute carries the requested date.
  std::optional<std::u16string> effective_date;
};

// What read_history lists: the settings of one periodic constant (name alone), of the periodic
// attributes of one catalog element (owner, optionally one attribute by name), or of every
// periodic constant and catalog attribute set by one document.
struct HistoryRequest {
  std::optional<std::u16string> name;
  std::optional<value::Reference> owner;
  std::optional<value::Reference> document;
  std::optional<value::V7Date> exact_date;
  uint32_t offset = 0;
  uint32_t limit = 0;  // 0: all
  bool backward = false;
  std::u16string start_token;  // overrides the offset when some record has it
  std::optional<value::V7Date> on_date;
};

// One stored setting.
struct HistoryRecord {
  std::u16string name;
  std::optional<value::Reference> owner;
  std::optional<value::Reference> document;
  bool document_missing = false;
  int64_t line = 0;
  value::V7Date date;
  value::V7Value value;
  bool value_unresolved = false;
  std::u16string token;
};

struct HistoryReadResult {
  bool ok = false;
  std::string code;
  std::vector<HistoryRecord> records;
  uint32_t total = 0;
  uint32_t first = 0;
};

class IConstantValueSource {
 public:
  virtual ~IConstantValueSource() = default;
  virtual ConstantReadResult read_constant(const application::ConstantDefinition& constant,
                                           const std::optional<std::u16string>& date) = 0;
  virtual ConstantReadResult read_periodic_attribute(
      const application::MetadataParameter& attribute, const value::Reference& owner,
      std::u16string date, const std::optional<value::Reference>& excluded_document) = 0;
  virtual HistoryReadResult read_history(const metadata::MetadataUniverse& names,
                                         const HistoryRequest& request) = 0;
  virtual void refresh_snapshot() = 0;
  virtual uint64_t snapshot_generation() = 0;
};

class DbfConstantValueSource final : public IConstantValueSource {
 public:
  class Impl;  // the image of 1SCONST (constants_table_image.h)
  struct SharedSnapshot;

  // Touches no file: the image is built on the first read.
  explicit DbfConstantValueSource(std::u16string base_directory);
  ~DbfConstantValueSource() override;
  DbfConstantValueSource(const DbfConstantValueSource&) = delete;
  DbfConstantValueSource& operator=(const DbfConstantValueSource&) = delete;

  ConstantReadResult read_constant(const application::ConstantDefinition& constant,
                                   const std::optional<std::u16string>& date) override;
  ConstantReadResult read_periodic_attribute(
      const application::MetadataParameter& attribute, const value::Reference& owner,
      std::u16string date, const std::optional<value::Reference>& excluded_document) override;
  HistoryReadResult read_history(const metadata::MetadataUniverse& names,
                                 const HistoryRequest& request) override;
  void refresh_snapshot() override;
  uint64_t snapshot_generation() override;

  const std::u16string& base_directory() const { return base_directory_; }

 private:
  std::shared_ptr<const Impl> current_image();

  std::u16string base_directory_;
  std::shared_ptr<SharedSnapshot> shared_;
  std::mutex mutex_;
  std::shared_ptr<const Impl> image_;
  uint64_t image_generation_ = 0;
};

// The per-folder shared state (one per base folder, however it is spelt).
std::shared_ptr<DbfConstantValueSource::SharedSnapshot> acquire_shared_snapshot(
    const std::u16string& base_directory);

// Called by the constants writers after every successful write of 1SCONST: every source on the
// folder takes a new image on its next read.
void invalidate_constant_snapshot(const std::u16string& base_directory);

}  // namespace pelmora77::constant
