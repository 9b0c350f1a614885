// Well-formedness, normalisation and equality of references.
#include "core/value/applied/value_reference.h"

#include <string_view>

#include "core/value/runtime/context_reference.h"

namespace pelmora77::value {

namespace {

bool suffix_is_zero(const Reference& reference) {
  return reference.id_suffix == std::array<uint8_t, 3>{};
}

bool identity_fits_mode(int32_t value_kind, const Reference& r) {
  switch (r.identity_mode) {
    case identity_mode::none:
      return (r.empty || (value_kind == kind::enumeration && !r.logical.empty())) &&
             r.storage.empty() && r.numeric_id == 0 && suffix_is_zero(r);
    case identity_mode::storage:
      return !r.empty && !r.storage.empty() && r.numeric_id == 0 && suffix_is_zero(r);
    case identity_mode::numeric:
      return r.storage.empty() && r.empty == (r.numeric_id == 0);
    default:
      return false;
  }
}

// The object kind word a value kind demands; empty when any word is accepted.
std::u16string_view required_object_kind(int32_t value_kind) {
  switch (value_kind) {
    case kind::catalog_reference:
    case kind::catalog_object:
      return u"catalog";
    case kind::document_reference:
    case kind::document_object:
      return u"document";
    case kind::enumeration:
      return u"enumeration";
    case kind::account_chart:
      return u"chart";
    default:
      return {};
  }
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t'; }

size_t find_blank(std::u16string_view text, size_t from) {
  while (from < text.size() && !is_blank(text[from])) ++from;
  return from;
}

size_t find_non_blank(std::u16string_view text, size_t from) {
  while (from < text.size() && is_blank(text[from])) ++from;
  return from;
}

std::u16string join_with_space(std::u16string_view head, std::u16string_view tail) {
  std::u16string result;
  result.reserve(head.size() + 1 + tail.size());
  result.append(head).append(1, u' ').append(tail);
  return result;
}

// Account identities are typed as "<account> <sub>" with varying blanks, and some producers
// write a "0" placeholder between the parts; all of these denote the same account.
std::u16string normalized_account_identity(const std::u16string& storage) {
  const std::u16string_view text = storage;
  const size_t c = find_non_blank(text, 0);
  const size_t e = find_blank(text, c);
  if (e == text.size()) return std::u16string(text.substr(c));
  const size_t g = find_non_blank(text, e);
  const size_t l = find_blank(text, g);
  const std::u16string_view head = text.substr(c, e - c);
  if (l == text.size()) return join_with_space(head, text.substr(g));
  if (text.substr(g, l - g) != u"0") return storage;
  const size_t m = find_non_blank(text, l);
  if (m == text.size()) return storage;
  return join_with_space(head, text.substr(m));
}

bool storage_identities_equal(const Reference& a, const Reference& b) {
  if (a.object_kind != u"account" && b.object_kind != u"account") return a.storage == b.storage;
  return normalized_storage_identity(a) == normalized_storage_identity(b);
}

}  // namespace

bool reference_is_well_formed(int32_t value_kind, const Reference& reference) {
  if (!is_reference_kind(value_kind)) return false;
  if (reference.object_kind.empty() || reference.metadata.empty()) return false;
  const bool logical_allowed =
      (value_kind == kind::enumeration || value_kind == kind::account_reference) &&
      !reference.empty;
  if (!logical_allowed && !reference.logical.empty()) return false;
  if (!identity_fits_mode(value_kind, reference)) return false;
  const std::u16string_view word = required_object_kind(value_kind);
  if (!word.empty() && reference.object_kind != word) return false;
  if (reference.object_kind == u"document" && reference.type_scope.empty()) return false;
  return true;
}

std::u16string normalized_storage_identity(const Reference& reference) {
  if (reference.object_kind != u"account") return reference.storage;
  return normalized_account_identity(reference.storage);
}

bool references_equal(const Reference& a, const Reference& b) {
  if (a.object_kind != b.object_kind || a.metadata != b.metadata) return false;
  if ((a.object_kind == u"enumeration" || b.object_kind == u"enumeration") &&
      a.logical != b.logical) {
    return false;
  }
  return a.type_scope == b.type_scope && a.empty == b.empty && a.identity_mode == b.identity_mode &&
         a.numeric_id == b.numeric_id && a.id_suffix == b.id_suffix &&
         storage_identities_equal(a, b);
}

std::optional<Reference> make_enumeration_reference(std::u16string enumeration_name,
                                                    std::u16string value_name) {
  if (enumeration_name.empty()) return std::nullopt;
  Reference reference;
  reference.object_kind = u"enumeration";
  reference.metadata = std::move(enumeration_name);
  reference.empty = value_name.empty();
  reference.logical = std::move(value_name);
  return reference;
}

bool adopt_empty_reference_type(const V7Value& typed, V7Value& target) {
  if (!typed.holds_well_formed_reference() || target.has_reference) return false;
  const bool untyped_empty = target.kind == kind::undefined || target.kind == kind::empty;
  const bool blank_text =
      (target.kind == kind::scalar || target.kind == kind::string || target.kind == kind::text) &&
      target.text.empty();
  if (!untyped_empty && !blank_text) return false;
  std::optional<Reference> reference = make_context_reference(
      typed.kind, typed.reference.object_kind, typed.reference.metadata, std::u16string(),
      typed.reference.type_scope, typed.reference.type_detail);
  if (!reference) return false;
  target = V7Value();
  target.kind = typed.kind;
  target.has_reference = true;
  target.reference = std::move(*reference);
  target.presentation.resolved = true;
  return true;
}

}  // namespace pelmora77::value
