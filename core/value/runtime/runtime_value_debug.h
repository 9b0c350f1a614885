// One-line debug descriptions of run-time values for diagnostic chains and trace lines. The
// texts hold no ";" (the separator of diagnostic detail tails) and no line breaks.
#pragma once

#include <cstddef>
#include <string>

#include "core/value/runtime/runtime_value.h"

namespace pelmora77::value {

// Replaces each ";" by "," and each tab, carriage return and line feed by a space.
std::string printable_debug_text(std::string text);

}  // namespace pelmora77::value

namespace pelmora77::module {

// "kind=..,value-kind=..,integer=..,boolean=..,context=..,text=..,language-type=..,typed=.."
// followed, when there is a payload, by the payload's kind, reference flag, texts and identity.
std::string describe_runtime_value(const RuntimeValue& value);

// "argc=N" followed by ";argI={description}" for each argument.
std::string describe_runtime_arguments(const RuntimeValue* arguments, size_t count);

}  // namespace pelmora77::module
