// The codes and messages the gateway's reads and operations share, and the object reference
// they build from a resolved target and a card key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/value/applied/v7_value.h"
#include "data/object_runtime/object_state.h"

namespace pelmora77::application {

inline constexpr char16_t kNoRuntimeCode[] = u"object-runtime-unavailable";
inline constexpr char16_t kNoRuntimeMessage[] = u"object runtime не подключён";
inline constexpr char16_t kAccessDeniedText[] = u"access-denied";
inline constexpr char16_t kReadDeniedMessage[] = u"право чтения объекта не предоставлено";
inline constexpr char16_t kTargetUnsupportedCode[] = u"target-unsupported";
inline constexpr char16_t kIdentityRequiredCode[] = u"identity-required";
inline constexpr char16_t kKindMismatchCode[] = u"object-kind-result-mismatch";
inline constexpr char16_t kInvalidReferenceCode[] = u"invalid-reference-identity";
inline constexpr char16_t kActionUnsupportedCode[] = u"action-unsupported";

// The reference of a card's object: the target's kind and identifier, the storage identity and,
// for documents, the document type (the target identifier when empty); none when it is not well
// formed for the value kind.
std::optional<value::Reference> gateway_object_reference(int32_t value_kind,
                                                         const object_runtime::ListTarget& target,
                                                         const std::u16string& storage_id,
                                                         const std::u16string& document_type_id);

}  // namespace pelmora77::application
