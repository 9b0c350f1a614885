// Loading a module program for a caller that holds only the module's text: the global module of
// a session and the other start-up modules. The text goes through the compiled-module cache (or
// our module compiler) and is installed in the program; the caller's location or key becomes the
// module's context name, so that programs of different bindings are cached apart.
#pragma once

#include <string>
#include <string_view>

#include "language/ir/module_program.h"
#include "language/source/prepared_module.h"

namespace pelmora77::module_ir {

// Compiles (or finds compiled) and installs the text; false with the compiler's or the cache's
// failure text, the program then cleared.
bool load_module_program(ModuleProgram& program, std::string text, std::string_view location,
                         std::string* message);

// The same for a module already prepared for the source interpreter, under the runtime binding
// key of the open session.
bool make_module_request(ModuleProgram& program, std::string_view key,
                         const module::PreparedTextModule& module, std::string* message);

}  // namespace pelmora77::module_ir
