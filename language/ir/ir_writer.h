// Writes a module's records as a binary IR image of a given version: the fields a version does
// not have are left out, so the same records give an image of any version from 1 to 9. The module
// compiler writes its output with it; tests use it to craft images the compiler never makes.
#pragma once

#include <cstdint>
#include <string>

#include "language/ir/module.h"

namespace pelmora77::module_ir {

// The image of module (its source_digest must be 64 hex digits) in the given version. Statement
// spans are written when the statement's span has a line (zero spans are left out).
std::string write_module_image(const Module& module, uint32_t version);

}  // namespace pelmora77::module_ir
