// Binding of a decoded module: every identifier gets a binding kind and a slot, every procedure a
// frame of numbered slots, enumeration roots and values reachable at load time are fixed, type
// proofs flow through each procedure and between procedures through return values, calls and
// member accesses with a known target get prepared plans, and every procedure is lowered to
// compact code and woven into one bound program, whose operand depths and jump targets are
// checked before the machine may run it.
//
// Promises: binding never fails and reports no error; what it cannot bind stays a context symbol
// or a generic route resolved at run time. A procedure whose parameter defaults, compact code or
// bound program cannot be made, or whose bound program fails the checks, loses `lowered` (and
// its bound program), with the reason in `unlowered_reason`. Binding changes only the module it
// is given and runs on the thread that decodes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/value/runtime/runtime_call.h"
#include "core/value/runtime/runtime_value.h"
#include "language/ir/module.h"

namespace pelmora77::module_ir {

// Procedure id -> the proofs of its leading parameters, supplied by a caller.
using ArgumentProofs = std::unordered_map<uint32_t, std::vector<module::ModuleArgumentTypeProof>>;

// One binding pass. Without a rebind set every procedure is bound and the module tables start
// empty; with one only those procedures are bound again and entries are only appended. Every
// procedure is lowered again either way. True when a procedure's return proof changed, so that
// another pass may prove more.
bool prepare_binding_descriptors(Module& module, const ArgumentProofs* argument_proofs = nullptr,
                                 const std::unordered_set<uint32_t>* rebind = nullptr);

// The decoder's binding pass: a full pass without argument proofs.
bool run_binding_pass(Module& module);

// The proof of a type name as СоздатьОбъект (created) or a context symbol (not created) gives it.
TypeProof type_proof_for_type_name(std::string_view name, bool created);
// The join of two proofs: same kind and created byte keep the union of the names, else empty.
TypeProof merge_proofs(const TypeProof& a, const TypeProof& b);

// Walks the bound program as the machine runs it, from the first record along every next index
// and target: operand depths never below zero, equal where paths meet and zero at the end
// record; every record with a handler; every target inside the program. A procedure that fails
// loses `lowered` and its bound program, with the reason in `unlowered_reason`; false then.
bool check_bound_program(Procedure& procedure);

// A parameter's default value: an integer, a "string", a 'date' (blanks, tabs and dots or
// 00.00.0000 give the empty date; two-digit years from 1950); false for anything else.
bool make_parameter_default_value(const Parameter& parameter, module::RuntimeValue& value);
// A literal of the compact code: a string, or a number (a 64-bit integer when the text is one,
// else a decimal); false for a number text that is no number.
bool make_constant_value(uint8_t node_kind, const std::string& text, module::RuntimeValue& value);

}  // namespace pelmora77::module_ir
