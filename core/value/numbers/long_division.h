// One step of schoolbook long division on ASCII digit strings: the step that decimal division
// and remainder run for every digit they bring down. The caller owns the state; the step changes
// nothing else and keeps no state of its own.
#pragma once

#include <string>

namespace pelmora77::value {

// The working strings of one long division, ASCII digits '0'-'9' only.
struct LongDivisionState {
  // The running remainder: "0" before the first step; after every step it has no leading zeros
  // and is smaller than divisor.
  std::string remainder = "0";
  // Not zero and without leading zeros; never changed by a step.
  std::string divisor;
  // One digit per step, most significant first; may begin with zeros.
  std::string quotient;
};

// Brings digit down into the remainder and appends how often the divisor fits into it (0-9) to
// the quotient. The caller guarantees a valid divisor and a remainder below it: the step checks
// no bound (a zero divisor would never end).
void long_division_step(LongDivisionState& state, char digit);

}  // namespace pelmora77::value
