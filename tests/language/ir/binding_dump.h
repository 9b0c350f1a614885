// A text dump of a bound module for the golden tests: the module tables, the binding report and
// per procedure its frame, nodes with their bindings, proofs and code ranges, constants, call
// sites and bound program. One line per record, stable across runs.
#pragma once

#include <string>

#include "language/ir/module.h"

namespace pelmora77::module_ir::test {

std::string dump_bound_module(const Module& module);

}  // namespace pelmora77::module_ir::test
