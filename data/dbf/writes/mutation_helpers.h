// Small helpers of the provider's write paths: the diagnostic text of a field change, the
// number and date a document mutation carries for the object runtime, and the refusal of the
// constant and periodic writers.
//
// Promises: nothing here throws for bad input; only allocation failure propagates.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/dbf/writes/mutation_records.h"
#include "data/object_runtime/document_descriptor.h"

namespace pelmora77::data {

// Appends "|<prefix><storage route>=<value text>": "<none>" for a change that names no field;
// the text of an untyped change (a scalar text, or no kind yet), the field text of a typed one,
// or "<typed-invalid>" when a typed value has no field text.
void describe_field_change(std::u16string& accumulated, const FieldChange& change,
                           std::u16string_view prefix);

// The number (standard field 7) and date (standard field 8; eight digits become "YYYY-MM-DD")
// of the request's header changes, the last change of a field winning, as the descriptor of
// kind 2 with `caller_text` first; none when the caller's text or the number is empty or the
// date is shorter than ten characters.
std::optional<object_runtime::DocumentDescriptor> document_number_and_date(
    const DocumentMutationRequest& request, const std::u16string& caller_text);

ConstantWriteResult make_write_failure(std::u16string code, std::u16string message);

}  // namespace pelmora77::data
