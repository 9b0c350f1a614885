// Complex filter conditions on a periodic attribute of a catalog's elements: the value of each
// candidate element is read on the list's periodic date through one constant source of the base
// (opened on the first such condition of a page read and kept for the rest of it), not from the
// attribute's column, which holds only the latest value.
//
// Promises: never throws for bad input; an element whose value cannot be read fails the
// condition.
#pragma once

#include <memory>
#include <string>

#include "data/dbf/provider/provider_conditions.h"

namespace pelmora77::application {
struct ApplicationModel;
struct MetadataParameter;
}  // namespace pelmora77::application
namespace pelmora77::constant {
class DbfConstantValueSource;
}

namespace pelmora77::data {

// The periodic attribute a condition's field names in the catalog, or null.
const application::MetadataParameter* periodic_condition_attribute(
    const application::ApplicationModel* model, const std::u16string& catalog,
    const field::LogicalFieldRef& field);

class PeriodicConditionReader {
 public:
  // `table_path` is the catalog's table (its folder is the base), `catalog` the catalog's
  // identity as the request names it, `date` the list's periodic date.
  PeriodicConditionReader(const std::u16string& table_path,
                          const application::ApplicationModel& model, const std::u16string& catalog,
                          std::u16string date);
  ~PeriodicConditionReader();

  // Whether the element stored under the ID bytes satisfies the condition on the date.
  bool matches(const application::MetadataParameter& attribute, const std::string& element_id,
               const AdvancedCondition& condition);

 private:
  std::unique_ptr<constant::DbfConstantValueSource> source_;
  std::u16string catalog_id_;
  std::u16string date_;
};

}  // namespace pelmora77::data
