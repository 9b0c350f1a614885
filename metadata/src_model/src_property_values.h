// The meaning of values written in the source tree's property files where a reader needs more
// than text: one dotted-key property typed into an accounting parameter, a field reference text
// resolved to a logical field reference, and the two passes of the loader that resolve the object
// type of reference-typed attributes and the chart of accounts of account-typed attributes.
//
// Everything reports through its result; nothing throws of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"
#include "metadata/model/application_model.h"

namespace pelmora77::application {

// Appends the property (key, value) read at (context, position) to `parameters`, typed as
// yes/no, integer, reference or text. False, with nothing appended, only for a value that looks
// like a reference ("Справочник...", "Документ...", "Перечисление...", "Бухгалтерия...",
// "ОбщийРеквизитДокумента...") that no resolver accepts and that does not end in a form name.
bool add_src_property(const std::u16string& key, const std::u16string& value,
                      const std::u16string& context, int32_t position,
                      const ApplicationModel& model, std::vector<AccountingParameter>& parameters);

// A standard field id ("-2568", ...), a metadata identifier known to the model, the text of an
// accounting identity, "Справочник.<object>.<attribute>", "Документ.<object>.<attribute>" or
// "ОбщийРеквизитДокумента.<attribute>"; empty for anything else.
std::optional<field::LogicalFieldRef> resolve_src_field_reference(const std::u16string& text,
                                                                  const ApplicationModel& model);

// Gives catalog-typed attributes their reference kind and resolves the two-segment aggregate
// types ("Справочник.X", "Документ.X", "Перечисление.X") of every object's attributes and the
// common document attributes. False at the first aggregate type that names nothing (the
// attributes before it stay resolved); false for a null model.
bool resolve_aggregate_targets(ApplicationModel* model);

// Binds every account-typed attribute of the list to its chart of accounts (named by its reference
// target, else by its type code). False at the first attribute whose chart is not in the model.
bool resolve_attribute_charts(const ApplicationModel& model,
                              std::vector<MetadataParameter>& attributes);

}  // namespace pelmora77::application
