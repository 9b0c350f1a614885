// The configuration's constants as module code sees them: the global object "Константа"
// ("Const") of type "constant" with one member per constant (read, write through a writer, read
// on a date), "ПолучитьАтрибут" (a constant by its name given as a value), "НазначитьТип" (the
// run-time type of a constant declared without one), the periodic-constant objects
// ("periodic_constant") a periodic constant read without a date gives, with their "Получить"
// ("GetValue") and "Установить" ("SetValue"). The same state is the module context's constants
// context, which the periodic object reads its history through.
//
// Promises: every read goes to the constants source (nothing is cached here); the bindings are
// fixed when the members are registered and only read afterwards; failures are response codes,
// nothing throws. UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "core/value/runtime/runtime_call.h"
#include "runtime/module/value_type_assignment.h"

namespace pelmora77::application {
struct ConstantDefinition;
}
namespace pelmora77::metadata {
class MetadataUniverse;
}
namespace pelmora77::constant {
class IConstantValueSource;
}

namespace pelmora77::module {

class GlobalContext;

// Writes a constant's value (on the date, for a periodic constant); a response not marked
// handled means the write was not taken.
using ConstantWriter =
    std::function<RuntimeResponse(const application::ConstantDefinition&, const value::V7Value&,
                                  const std::optional<value::V7Date>&)>;

// The constants context of one module context: the periodic-constant objects, the source, the
// writer and the types assigned at run time to constants declared without one.
struct PeriodicConstantContextState {
  std::map<std::string, std::u16string> bindings;  // handle text -> constant name
  std::shared_ptr<constant::IConstantValueSource> source;
  const metadata::MetadataUniverse* universe = nullptr;
  // The working date ("YYYY-MM-DD ..."), for "Получить" without a date; may be empty.
  std::function<std::optional<std::string>()> working_date;
  std::string receiver;  // the handle text of the context's "Константа" object
  ConstantWriter writer;
  // Every constant of the configuration; those without a declared type may be given one.
  ValueDefinitionStore types;
};

struct ConstantMembersSetup {
  std::shared_ptr<constant::IConstantValueSource> source;
  const metadata::MetadataUniverse* universe = nullptr;
  std::string handle;  // the handle text of the context's "Константа" object
  ConstantWriter writer;
  std::function<std::optional<std::string>()> working_date;
};

// The value of a constant by name, on `date` ("YYYY-MM-DD") for a periodic one: "constant-unknown"
// when the configuration has no such constant, "constant-periodic-date-required" for a periodic
// constant without a date, else the source's code.
struct ConstantValueRead {
  bool ok = false;
  std::string code;
  value::V7Value value;
};
ConstantValueRead read_periodic_value_at(constant::IConstantValueSource& source,
                                         const metadata::MetadataUniverse& universe,
                                         std::u16string_view name,
                                         const std::optional<std::u16string>& date);

// The types of every constant of the configuration; those declared without one are open to a
// type assignment.
ValueDefinitionStore constant_type_store(const metadata::MetadataUniverse& universe);

// Registers the group "constant.read.v1", the global object and the members; nothing when the
// source or the universe is absent. The state the handlers share, or null when nothing was
// registered; false in `all` when a registration was refused.
std::shared_ptr<PeriodicConstantContextState> register_constant_members_of_context(
    GlobalContext& global, ConstantMembersSetup setup, bool* all = nullptr);

}  // namespace pelmora77::module
