// The object runtime's context of one mutation: who asks (session, principal, correlation) and
// the idempotency of the request (key and sequence). The object runtime fills it and passes it
// unchanged to the provider's catalog and document mutation operations; the writers refuse a
// write whose context is incomplete.
#pragma once

#include <cstdint>
#include <string>

namespace pelmora77::object_runtime {

struct ObjectMutationContext {
  std::u16string session;
  std::u16string principal;
  std::u16string correlation;
  std::u16string idempotency_key;
  uint64_t request_sequence = 0;

  // Session, principal and correlation are named.
  bool security_bound() const {
    return !session.empty() && !principal.empty() && !correlation.empty();
  }
  bool idempotency_bound() const { return !idempotency_key.empty() && request_sequence != 0; }
  // All four texts named and the sequence not 0: what the own writers require.
  bool complete() const { return security_bound() && idempotency_bound(); }
};

}  // namespace pelmora77::object_runtime
