// Our module compiler: module text in, binary IR out. The text is split and its expressions
// parsed by the source engine's scanner and parser; each procedure becomes a procedure record
// with its parameters and declared locals, and its body is lowered into expression nodes and
// flat statements (conditions, loops and try blocks become jumps). A body with a construct the
// lowering does not cover (labels and Перейти, Для Каждого, local arrays, one-line branches) is
// written as not lowered, which the format allows; the machine then runs it from its text.
#pragma once

#include <string>
#include <string_view>

namespace pelmora77::module_ir {

// True with the image; false with a message for text that cannot be compiled (a procedure
// header that does not parse, an unbalanced block, a name declared twice).
bool compile_module_text(std::string_view text, std::string& image, std::string& error);

}  // namespace pelmora77::module_ir
