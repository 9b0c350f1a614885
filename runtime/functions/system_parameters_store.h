// The system parameters and the accounting period kept in the saved-value store of a base and
// user: loading them into a session (the stored record, or the own defaults of a base that saved
// none, with its saved accounting period), writing changed parameters, and reading the saved
// accounting period on its own.
//
// Promises: every operation answers true or false and reports through the optional detail text
// (where the result came from on success, the error code on failure); the session state changes
// only after every check passed, under its mutex, which is never held while the store is read
// or written.
#pragma once

#include <string>

#include "core/value/runtime/runtime_value.h"
#include "core/value/saved/saved_value_store.h"
#include "runtime/functions/system_parameters.h"

namespace pelmora77::module {

struct RuntimeSessionState;

inline constexpr const char* kAccountingPeriodSettingsIdentifier =
    "pelmora77.system.accounting-period.v1";
inline constexpr const char* kAccountingPeriodSettingsValue = "pelmora77.accounting-period.v1";

// The stored parameters of the store, or the own defaults for current_date with the saved
// accounting period; validated. Labels "saved-system-parameters",
// "own-default-system-parameters". The launcher reads its record this way before a language
// session exists.
bool read_system_parameters(value::SavedValueStore& store, const value::V7Date& current_date,
                            SystemParameters* out, std::string* detail);

// read_system_parameters, then the record becomes the session's current one (working date,
// change mode, journal interval bounds and accounting period follow it).
bool load_system_parameters(value::SavedValueStore& store, RuntimeSessionState& state,
                            const value::V7Date& current_date, std::string* detail);

// Validates, stores and makes the parameters current. Label "saved-system-parameters"; failure
// the validation code, the store's code or "system-parameters-write-failed".
bool write_system_parameters(value::SavedValueStore& store, RuntimeSessionState& state,
                             const SystemParameters& parameters, std::string* detail);

// The saved accounting period (or the current month) into the state's accounting period
// bounds; a state whose parameters are loaded keeps its own. Labels "session-system-period",
// "saved-system-period", "own-default-month".
bool read_accounting_period_settings(value::SavedValueStore& store, RuntimeSessionState& state,
                                     const value::V7Date& current_date, std::string* detail);

// The value a journal interval bound shows: the stored date for kind 7, "Год", "Квартал",
// "Месяц", "День" for kinds 2, 3, 4, 6, "Месяц" otherwise.
RuntimeValue journal_bound_value(const JournalIntervalBound& bound);

}  // namespace pelmora77::module
