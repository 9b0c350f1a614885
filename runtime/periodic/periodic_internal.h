// What the files of the periodic object share: the object lookup, the argument conversions, the
// reference checks and the member bodies that the registration installs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/runtime/runtime_call.h"
#include "runtime/periodic/periodic_object.h"

namespace pelmora77::application {
struct MetadataObject;
struct MetadataParameter;
}  // namespace pelmora77::application

namespace pelmora77::periodic::detail {

// The object the request's owner text names, or null.
ObjectState* find_object(ContextState& state, const module::RuntimeRequest& request);

// An argument read as one of the forms the members take: rejected, absent (an undefined value
// where absence is allowed) or given.
template <class T>
struct Argument {
  bool accepted = false;
  std::optional<T> value;
};
Argument<std::u16string> name_argument(const module::RuntimeValue& argument);
Argument<value::Reference> owner_argument(const module::RuntimeValue& argument);
Argument<value::V7Date> date_argument(const module::RuntimeValue& argument);

// Complete references: the identity forms a stored owner or document may take.
bool is_complete_catalog_reference(const value::Reference& reference);
bool is_complete_document_reference(const value::Reference& reference);

// The catalog an owner reference names (by identity or name).
const application::MetadataObject* find_owner_catalog(const metadata::MetadataUniverse& universe,
                                                      const value::Reference& owner);
// The periodic attribute `name` of the catalog that is listed in its history, or null.
const application::MetadataParameter* find_periodic_attribute(
    const application::MetadataObject& catalog, const std::u16string& name);

module::RuntimeResponse integer_response(int64_t value);
void clear_selection(ObjectState& object);

// Members of the selection (history) part.
module::RuntimeResponse backward_order(ContextState& state, const module::RuntimeRequest& request);
module::RuntimeResponse select_values(ContextState& state, const module::RuntimeRequest& request);
module::RuntimeResponse select_by_document(ContextState& state,
                                           const module::RuntimeRequest& request);
module::RuntimeResponse get_value(ContextState& state, const module::RuntimeRequest& request);
module::RuntimeResponse find_value(ContextState& state, const module::RuntimeRequest& request);
module::RuntimeResponse value_on_date(ContextState& state, const module::RuntimeRequest& request);

// Members of the write part; the assignments of Значение and ДатаЗнач come here from the
// registration's members.
module::RuntimeResponse assign_value(ObjectState& object, const module::RuntimeRequest& request);
module::RuntimeResponse assign_date(ObjectState& object, const module::RuntimeRequest& request);
module::RuntimeResponse set_type(ContextState& state, const module::RuntimeRequest& request);
module::RuntimeResponse write_member(ContextState& state, const module::RuntimeRequest& request);
module::RuntimeResponse delete_member(ContextState& state, const module::RuntimeRequest& request);

}  // namespace pelmora77::periodic::detail
