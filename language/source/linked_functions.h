// The two static tables of built-ins that may be called as linked calls, shared by both engines
// and by the module contexts that link them:
// - the twelve global functions that the method registry links directly by fixed identifiers
//   (Строка, СтрДлина, Врег, Нрег, СчетПоКоду, ПустоеЗначение, ТипЗначенияСтр, Число, Окр, СокрЛ,
//   СокрП, СокрЛП): the interpreter sends their calls as registered calls under the Russian name;
// - the 49 members of ten object kinds (value tables, value lists, catalogs, documents, account
//   cursors, accounting totals, operations, postings, ...) with their argument ranges and the
//   call forms they accept.
// Promises: the tables are constant data; their name indexes are built once per process, on first
// use, safely against concurrent first use; absent ids, names and indexes give null.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelmora77::module {

struct LinkedGlobalFunction {
  uint32_t identifier;
  std::string_view russian;
  std::string_view english;
  int32_t least_arguments;
  int32_t greatest_arguments;
  bool enabled;
};

// The row whose Russian or English name equals the name after case folding, or null. The
// name index is built once, on first use, safely against concurrent first use.
const LinkedGlobalFunction* find_linked_owner_kind(std::string_view name);
// The row with that identifier (1 to 12), or null.
const LinkedGlobalFunction* find_linked_owner_entry(uint32_t identifier);

struct RuntimeRequest;
struct RuntimeResponse;
class IRuntimeContext;

// A request by name sent the way both engines send it: a linked global function asked for by
// a global name goes first as a registered call under its Russian name; when no registered
// handler takes it, or the name is not linked, it goes as a plain call. The response is reset
// before the plain call.
void send_call_by_name(IRuntimeContext& context, const LinkedGlobalFunction* linked,
                       RuntimeRequest& request, RuntimeResponse& response);

// One linked member of an object kind.
struct LinkedMethodDescriptor {
  uint32_t owner_kind;
  uint32_t member_id;
  std::string_view owner_name;   // the built-in type name, such as "ТаблицаЗначений"
  std::string_view member_name;  // the member, such as "НоваяСтрока"
  uint32_t min_arguments;
  uint32_t max_arguments;
  bool changes_state;
  bool accepts_call;
  bool accepts_read;
  bool accepts_write;
  int32_t enabled;
};

// The forms in which a member is used at a call site.
namespace linked_call_form {
inline constexpr int32_t statement_call = 0;  // used as a procedure
inline constexpr int32_t property_read = 1;
inline constexpr int32_t property_write = 2;
inline constexpr int32_t function_call = 3;  // a call whose result is used
}  // namespace linked_call_form

// 49.
uint32_t linked_method_descriptor_count();
// Row n for n below the count, else null.
const LinkedMethodDescriptor* linked_method_descriptor_at(uint32_t n);
const LinkedMethodDescriptor* find_linked_method_descriptor(uint32_t owner_kind,
                                                            uint32_t member_id);
// The row whose owner name and member name both match after case folding, or null.
const LinkedMethodDescriptor* find_linked_method_descriptor_by_name(std::string_view owner_name,
                                                                    std::string_view member_name);
// False unless the row is enabled and the count lies in its range; then form 0 needs the call
// flag, form 1 the read flag and no argument, form 2 the write flag and one argument, form 3 the
// call flag or a read without argument; any other form is refused.
bool linked_method_accepts(const LinkedMethodDescriptor& descriptor, int32_t form,
                           uint32_t argument_count);
// The one row whose owner (its built-in type name, or its object-handle type name such as
// "value_table") and member equal the texts, letter case aside, and that accepts the call form
// with that many arguments. Two matching rows give null with `ambiguous` set.
const LinkedMethodDescriptor* find_unique_linked_method(std::string_view owner_type,
                                                        std::string_view member, int32_t form,
                                                        uint32_t argument_count,
                                                        bool* ambiguous = nullptr);
// The object-handle type name of the row's owner kind ("value_table", "document", ...; the owner
// name itself for the kinds that have no handle name of their own).
std::string_view linked_object_kind_name(const LinkedMethodDescriptor& descriptor);

}  // namespace pelmora77::module
