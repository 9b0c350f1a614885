// Sorting order of scalar and reference applied values.
#include "core/value/applied/scalar_order.h"

#include "core/value/applied/value_compare.h"
#include "core/value/applied/value_reference.h"

namespace pelmora77::value {

namespace {

constexpr int32_t class_empty = 0;
constexpr int32_t class_number = 1;
constexpr int32_t class_text = 2;
constexpr int32_t class_date = 3;
constexpr int32_t class_account = 4;
constexpr int32_t class_reference = 6;

int32_t order_of_texts(const std::u16string& a, const std::u16string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool compare_references(const V7Value& a, const V7Value& b, int32_t& order) {
  if (!a.holds_well_formed_reference() || !b.holds_well_formed_reference()) return false;
  order = order_of_texts(a.reference.metadata, b.reference.metadata);
  if (order == 0) order = order_of_texts(reference_order_key(a), reference_order_key(b));
  return true;
}

}  // namespace

bool is_ordered_kind(const V7Value& value) {
  switch (value.kind) {
    case kind::undefined:
    case kind::empty:
    case kind::scalar:
    case kind::string:
    case kind::date:
    case kind::number:
    case kind::catalog_reference:
    case kind::document_reference:
    case kind::enumeration:
    case kind::account_reference:
    case kind::text:
      return true;
    default:
      return false;
  }
}

int32_t scalar_order_class(int32_t value_kind) {
  switch (value_kind) {
    case kind::number:
      return class_number;
    case kind::scalar:
    case kind::string:
    case kind::text:
      return class_text;
    case kind::date:
      return class_date;
    case kind::account_reference:
      return class_account;
    case kind::catalog_reference:
    case kind::document_reference:
    case kind::enumeration:
      return class_reference;
    default:
      return class_empty;
  }
}

std::u16string reference_order_key(const V7Value& value) {
  if (value.kind == kind::account_reference) return normalized_storage_identity(value.reference);
  if (value.kind == kind::enumeration) return value.reference.logical;
  return value.reference.storage;
}

bool compare_v7_scalars(const V7Value& a, const V7Value& b, int32_t* order) {
  if (order == nullptr || !is_ordered_kind(a) || !is_ordered_kind(b)) return false;
  const int32_t a_class = scalar_order_class(a.kind);
  const int32_t b_class = scalar_order_class(b.kind);
  if (a_class != b_class) {
    *order = a_class < b_class ? -1 : 1;
    return true;
  }
  if (a_class <= class_date) return compare_v7_values(a, b, *order);
  return compare_references(a, b, *order);
}

}  // namespace pelmora77::value
