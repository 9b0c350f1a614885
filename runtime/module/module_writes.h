// Writes of stored data from module code: the mutation context each write carries (the
// session's identity and logged-in user, a correlation of the writing module and a fresh
// idempotency key and sequence), a constant written through the constants writer, and a
// periodic attribute value of a catalog element written through the object runtime.
//
// Promises: never throw; every refusal of the data writers (view mode, an incomplete mutation
// context, a refused value, a revision conflict) comes back as their code, with nothing written.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"
#include "core/value/dates/calendar_date.h"
#include "data/object_runtime/object_mutation_context.h"

namespace pelmora77::application {
struct ConstantDefinition;
struct MetadataParameter;
}  // namespace pelmora77::application

namespace pelmora77::module {

struct RuntimeSessionState;

// Where module code writes: the session (its user and object runtime) and the base folder.
struct ModuleWriteTarget {
  std::weak_ptr<RuntimeSessionState> session;
  std::u16string base_directory;
  std::string scope;  // the writing module context, named in the correlation
};

// The context of the next write; session and principal stay empty when the session has none.
object_runtime::ObjectMutationContext next_module_mutation_context(RuntimeSessionState& session,
                                                                   std::string_view scope);

struct ModuleWriteResult {
  bool ok = false;
  std::string code;          // "ok" or the writer's code
  bool load_failed = false;  // the catalog element could not be read before the write
};

// The constant's value (on `date` for a periodic constant).
ModuleWriteResult write_module_constant(const ModuleWriteTarget& target,
                                        const application::ConstantDefinition& constant,
                                        const value::V7Value& value,
                                        const std::optional<value::V7Date>& date);

// The value of the periodic attribute of the catalog element `owner` from `date`: the element is
// loaded, given the setting and saved at the revision it was read at.
// "catalog-runtime-unavailable" without an object runtime, else the runtime's codes.
ModuleWriteResult write_module_periodic_attribute(const ModuleWriteTarget& target,
                                                  const value::Reference& owner,
                                                  const application::MetadataParameter& attribute,
                                                  const value::V7Date& date,
                                                  const value::V7Value& value);

}  // namespace pelmora77::module
