// Reads of constants and periodic attributes for callers that want the declared type's value:
// the source's answer converted (a stored text parsed as the declared string, number or date;
// no stored row gives the type's empty value), and the reads on one image that the source's
// slots and the benchmarks run.
//
// Promises: never throws for bad input; a read the source cannot answer is ok false with the
// code "constant-source-failure"; conversion failures are "constant-type-unsupported" and
// "constant-type-mismatch".
#pragma once

#include <optional>
#include <string>

#include "data/constants/constant_conversions.h"
#include "data/constants/constant_value_source.h"

namespace pelmora77::constant {

struct ConvertedConstantValue {
  bool ok = false;
  std::u16string code;  // "ok" or the failure
  value::V7Value value;
};

// The declared type's value of a read: `value` results pass through, `no_value` gives the
// type's empty value, `text` is parsed as the declared type.
ConvertedConstantValue convert_typed_constant_value(const StoredValueDefinition& definition,
                                                    const ConstantReadResult& result);

// A constant read from the source and converted; `date` for a periodic constant.
ConvertedConstantValue read_typed_constant(IConstantValueSource& source,
                                           const application::ConstantDefinition& constant,
                                           const std::optional<std::u16string>& date);

// A periodic attribute of the owner (a catalog element or an account) on the date, converted;
// the settings of `open_document` (a document being written) are ignored.
ConvertedConstantValue read_constant_value(IConstantValueSource& source,
                                           const application::MetadataParameter& attribute,
                                           const value::Reference& owner,
                                           const std::u16string& date,
                                           const std::optional<value::Reference>& open_document);

// The reads of the source's slots 1 and 2 on one image; they may throw.
ConstantReadResult read_constant_from_image(const DbfConstantValueSource::Impl& image,
                                            const StoredValueDefinition& definition,
                                            const std::optional<std::u16string>& date);
ConstantReadResult read_periodic_from_image(const DbfConstantValueSource::Impl& image,
                                            const std::u16string& base_directory,
                                            const StoredValueDefinition& definition,
                                            const value::Reference& owner,
                                            const std::u16string& date,
                                            const std::optional<value::Reference>& excluded);

}  // namespace pelmora77::constant
