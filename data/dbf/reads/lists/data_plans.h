// The gate every logical read passes: the plan key that names a logical query (cursors carry it,
// so a cursor is accepted only by a read of the same query) and the plan builder that resolves a
// request against the dictionary map and the table's layout. The provider's check_access asks the
// session's access policy first (data_plans.cpp).
//
// Promises: refusals and failures come back in the plan's code and message; nothing here throws
// for bad input. The key covers what selects and orders rows, never the cursor or the page size.
#pragma once

#include <string>

#include "data/dbf/provider/provider_records.h"
#include "metadata/rights/session_access.h"

namespace pelmora77::application {
struct ApplicationModel;
}

namespace pelmora77::data {

class BindingRegistry;
struct DataDictionaryMap;

// "plan-v2-" + upper-case hex (no leading zeros) of the 64-bit hash of the request's canonical
// text.
std::u16string build_data_plan_key(const DataRequest& request);
// The canonical text that build_data_plan_key hashes.
std::u16string data_plan_text(const DataRequest& request);
// 64-bit FNV-1a over UTF-16 units fed as four bytes each (low, high, 0, 0) from the start value
// 0x14650FB0739D0383.
uint64_t text_identifier_hash(const std::u16string& text);

// Fills the plan: kind, object, fields, filter field, order and limit from the request; the
// storage table of the kind from the map; the requested and sort fields resolved against its
// layout; a journal's membership checked. Sets code "ok", the flags and the key on success.
void build_data_plan(DataPlan& plan, const DataDictionaryMap& map, const DataRequest& request,
                     const application::ApplicationModel* model, const BindingRegistry* bindings);

// The refusal texts of the access gate: verdict 1 denied, anything else unresolved.
using security::access_denied_text;

}  // namespace pelmora77::data
