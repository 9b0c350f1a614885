// The writer a module context gives its periodic objects: a setting of a periodic constant goes
// to the constants writer, a setting of a periodic attribute to its catalog element, loaded and
// saved through the object runtime.
//
// Promises: never throws; the request's delete flag is not read (a delete writes the undefined
// value on its date); every refusal is a code, with nothing written.
#pragma once

#include "runtime/module/module_writes.h"
#include "runtime/periodic/periodic_object.h"

namespace pelmora77::periodic {

// Codes: "periodic-constant-writer-unavailable", "periodic-constant-target-unresolved", the
// constants writer's code (or "periodic-constant-write-failed"); "periodic-catalog-load-failed",
// "periodic-catalog-metadata-unavailable", "periodic-target-unresolved",
// "periodic-assigned-type-invalid", "periodic-catalog-writer-unavailable",
// "periodic-catalog-write-failed". A failure of the data layer is given after ";" as detail.
Writer make_periodic_writer(const metadata::MetadataUniverse* universe,
                            module::ModuleWriteTarget target);

}  // namespace pelmora77::periodic
