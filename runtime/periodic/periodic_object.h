// The language's periodic object "Периодический" ("Periodic"): module code creates it, binds it
// to a periodic constant, to the periodic attributes of a catalog element or to one of them,
// selects and walks through the stored settings in either order, asks for the value in force on
// a date, and writes or deletes one setting through the writer its module context gave.
//
// Promises: members answer with response codes only (no user messages, nothing throws for bad
// input); a failed member leaves its object as it was unless the member says otherwise; reads go
// to the session's constants source on every call; writes go only through the writer. The
// objects of one registration are used from the module's thread; only the handle counter is
// shared by the whole process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "data/constants/constant_value_source.h"

namespace pelmora77::metadata {
class MetadataUniverse;
}
namespace pelmora77::module {
class GlobalContext;
struct PeriodicConstantContextState;
}  // namespace pelmora77::module

namespace pelmora77::periodic {

// One write or delete of a setting, as the writer receives it.
struct WriteRequest {
  std::u16string target_name;
  std::optional<value::Reference> owner;
  value::V7Date date;
  value::V7Value value;
  bool delete_setting = false;
  std::optional<value::V7Value> assigned_type;
  int32_t length = 0;
  int32_t precision = 0;
};

struct OperationResult {
  bool ok = false;
  std::string code;  // "ok" or the failure
};

// Performs writes and deletes; may be empty.
using Writer = std::function<OperationResult(const WriteRequest&)>;

// Where the object reads stored settings.
class IHistorySource {
 public:
  virtual ~IHistorySource() = default;
  virtual constant::HistoryReadResult read_history(const constant::HistoryRequest& request) = 0;
};

// The history of the session's constants source, reached through the constants context.
class ConstantHistorySource final : public IHistorySource {
 public:
  ConstantHistorySource(module::PeriodicConstantContextState* constants,
                        const metadata::MetadataUniverse* universe)
      : constants_(constants), universe_(universe) {}
  constant::HistoryReadResult read_history(const constant::HistoryRequest& request) override;

 private:
  module::PeriodicConstantContextState* constants_;
  const metadata::MetadataUniverse* universe_;
};

// The constants source's history read; any exception on the way (or no source at all) is ok
// false with "periodic-history-source-failure". The history editors call it with their pages.
constant::HistoryReadResult invoke_history_source(module::PeriodicConstantContextState* constants,
                                                  const metadata::MetadataUniverse* universe,
                                                  const constant::HistoryRequest& request);

struct ContextState;

// One object: its binding, its selection and what is pending for a write.
struct ObjectState {
  ContextState* state = nullptr;
  std::optional<std::u16string> target_name;  // present only when not empty
  std::optional<value::Reference> owner;
  std::vector<constant::HistoryRecord> selected;
  uint32_t next_index = 0;
  uint32_t current_index = 0;
  bool has_current = false;
  bool backward = true;  // newest first
  bool selection_active = false;
  std::optional<value::V7Value> pending_value;
  std::optional<value::V7Date> pending_date;
  std::optional<value::V7Value> assigned_type;
  int32_t length = 0;
  int32_t precision = 0;
};

// The objects of one registration (one module context) and what they share.
struct ContextState {
  ContextState(module::PeriodicConstantContextState* constants_context,
               const metadata::MetadataUniverse* names, Writer write)
      : history(constants_context, names),
        universe(names),
        writer(std::move(write)),
        constants(constants_context) {}
  ConstantHistorySource history;
  const metadata::MetadataUniverse* universe;
  Writer writer;
  std::map<std::string, ObjectState> objects;  // handle -> object
  module::PeriodicConstantContextState* constants;
};

// Registers the group "periodic.runtime.read.v1", the creation entries of "Периодический" and
// "Periodic" and the members of "periodic". Nothing (and true) without a constants context or a
// universe; false when any entry was refused (the others are still registered).
bool register_periodic_runtime_object(module::GlobalContext& global,
                                      module::PeriodicConstantContextState* constants,
                                      const metadata::MetadataUniverse* universe, Writer writer);

// The request of Записать or Удалить built from the object and handed to the writer once:
// "periodic-write-incomplete" / "periodic-delete-incomplete" when the target, the value (for a
// write) or the date is missing, "periodic-writer-unavailable" without a writer.
OperationResult write_periodic_value(const ObjectState& object, const Writer& writer);
OperationResult delete_periodic_value(const ObjectState& object, const Writer& writer);

}  // namespace pelmora77::periodic
