// Form formulas compiled into module programs, kept per thread so that a form that asks for
// the same formula again gets the same program without a compiler run or a cache lookup.
//
// Promises: a formula that does not compile gives no program and is compiled again on the next
// request; at most 128 programs and 256 KiB of formula text are kept per thread (the cache is
// emptied whole when either would be passed); a longer formula is compiled but not kept.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "language/ir/module_program.h"

namespace pelmora77::module {

inline constexpr size_t kFormulaCacheEntries = 128;
inline constexpr size_t kFormulaCacheTextBytes = 0x40000;

std::shared_ptr<module_ir::ModuleProgram> compile_form_formula(std::string_view text);

// Entries of the calling thread's formula cache (for tests).
size_t form_formula_cache_size();

}  // namespace pelmora77::module
