// The module context's writer of periodic settings (see the header).
#include "runtime/periodic/periodic_writer.h"

#include <utility>

#include "metadata/model/application_model.h"
#include "metadata/model/metadata_universe.h"
#include "runtime/module/value_type_assignment.h"
#include "runtime/periodic/periodic_internal.h"

namespace pelmora77::periodic {

namespace {

OperationResult failed(std::string code, const std::string& detail = {}) {
  if (!detail.empty()) code += ";" + detail;
  return {false, std::move(code)};
}

OperationResult write_constant_setting(const metadata::MetadataUniverse& universe,
                                       const module::ModuleWriteTarget& target,
                                       const WriteRequest& request) {
  if (target.base_directory.empty()) return failed("periodic-constant-writer-unavailable");
  const application::ConstantDefinition* constant = universe.find_constant(request.target_name);
  if (!constant || !constant->periodic) return failed("periodic-constant-target-unresolved");
  const module::ModuleWriteResult written =
      module::write_module_constant(target, *constant, request.value, request.date);
  if (!written.ok)
    return failed(written.code.empty() ? "periodic-constant-write-failed" : written.code);
  return {true, "ok"};
}

OperationResult write_attribute_setting(const metadata::MetadataUniverse& universe,
                                        const module::ModuleWriteTarget& target,
                                        const WriteRequest& request) {
  const value::Reference& owner = *request.owner;
  const application::MetadataObject* catalog = detail::find_owner_catalog(universe, owner);
  if (!catalog) return failed("periodic-catalog-metadata-unavailable");
  const application::MetadataParameter* attribute =
      detail::find_periodic_attribute(*catalog, request.target_name);
  if (!attribute) return failed("periodic-target-unresolved");
  if (request.assigned_type) {
    // The stored value keeps its own type; the assignment is checked as the type setter does.
    module::TypeBuildOptions options;
    options.catalog_only = true;
    module::AttributeTypeDescription built;
    if (request.length < 0 || request.precision < 0 ||
        !module::build_attribute_type({}, *request.assigned_type, request.length, request.precision,
                                      options, built))
      return failed("periodic-assigned-type-invalid");
  }
  const module::ModuleWriteResult written = module::write_module_periodic_attribute(
      target, owner, *attribute, request.date, request.value);
  if (written.ok) return {true, "ok"};
  if (written.code == "catalog-runtime-unavailable")
    return failed("periodic-catalog-writer-unavailable");
  if (written.load_failed) return failed("periodic-catalog-load-failed", written.code);
  return failed("periodic-catalog-write-failed", written.code);
}

}  // namespace

Writer make_periodic_writer(const metadata::MetadataUniverse* universe,
                            module::ModuleWriteTarget target) {
  return [universe, target = std::move(target)](const WriteRequest& request) -> OperationResult {
    if (!universe) return failed("periodic-catalog-metadata-unavailable");
    if (!request.owner) return write_constant_setting(*universe, target, request);
    return write_attribute_setting(*universe, target, request);
  };
}

}  // namespace pelmora77::periodic
