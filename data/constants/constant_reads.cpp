// Reading a constant and a periodic attribute from the 1SCONST image: the rows of the value in
// force are found by the image, their parts joined in PARTNO order and the joined text turned
// into a result by the declared type (see constant_value_source.h).
#include <algorithm>
#include <charconv>
#include <exception>

#include "data/accounts/account_lookup.h"
#include "data/constants/constant_conversions.h"
#include "data/constants/constant_reads.h"
#include "data/constants/constants_table_image.h"
#include "data/dbf/values/untyped_stored_value.h"
#include "metadata/model/application_model.h"

namespace pelmora77::constant {

namespace {

using Image = DbfConstantValueSource::Impl;

struct ValuePart {
  int64_t number = 0;
  std::u16string text;
  std::string raw;
};

struct NotANumber {};

int64_t part_number(std::string_view stored) {
  const std::string_view text = trim_spaces(stored);
  int64_t number = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [at, error] = std::from_chars(begin, end, number);
  if (text.empty() || error != std::errc() || at != end) throw NotANumber{};
  return number;
}

// Parts sorted by number and joined.
void join_parts(std::vector<ValuePart>& parts, std::u16string& text, std::string& raw) {
  std::stable_sort(parts.begin(), parts.end(),
                   [](const ValuePart& a, const ValuePart& b) { return a.number < b.number; });
  for (const ValuePart& part : parts) {
    text += part.text;
    raw += part.raw;
  }
}

ValuePart make_part(const Image& image, const uint8_t* record, bool raw_text) {
  const ConstantColumns& columns = image.columns();
  ValuePart part;
  part.number = part_number(image.raw_field(record, columns.partno));
  part.raw = std::string(image.raw_field(record, columns.value));
  part.text = raw_text ? text_of_bytes(part.raw) : text_of_bytes(trim_spaces(part.raw));
  return part;
}

bool objid_matches(std::string_view stored, const std::string& owner) {
  if (stored.size() == owner.size()) return stored == owner;
  return trim_spaces(stored) == trim_spaces(owner);
}

}  // namespace

ConstantReadResult read_constant_from_image(const Image& image,
                                            const StoredValueDefinition& definition,
                                            const std::optional<std::u16string>& date) {
  const std::string id36 = base36_id(definition.metadata_id);
  if (id36.empty()) return {};
  const std::u16string requested = date ? normalize_date_text(*date) : std::u16string();
  if (definition.periodic && requested.empty()) return {};
  const bool generic = is_generic_catalog(definition);
  const bool raw_text =
      is_string_type(definition.type_name) || !definition.kind_word.empty() || generic;
  const ConstantColumns& columns = image.columns();
  std::vector<ValuePart> parts;
  std::u16string latest;
  try {
    for (const uint32_t row :
         image.find_rows(id36, {}, requested, definition.periodic, std::nullopt)) {
      image.visit_row(row, [&](const uint8_t* record) {
        if (record[0] == '*') return true;
        if (trim_spaces(image.raw_field(record, columns.id)) != id36) return true;
        if (!normalized_owner_id(image.raw_field(record, columns.objid)).empty()) return true;
        const std::u16string row_date = normalize_date_bytes(image.raw_field(record, columns.date));
        if (definition.periodic) {
          if (row_date.empty() || row_date > requested || row_date < latest) return true;
          if (row_date > latest) {
            latest = row_date;
            parts.clear();
          }
        } else if (!row_date.empty()) {
          return true;
        }
        parts.push_back(make_part(image, record, raw_text));
        return true;
      });
    }
  } catch (const NotANumber&) {
    return {};
  }
  std::u16string joined;
  std::string joined_raw;
  join_parts(parts, joined, joined_raw);
  if (is_string_type(definition.type_name) && definition.length > 0) {
    joined.resize(static_cast<size_t>(definition.length), u' ');
  }
  const std::optional<std::u16string> effective =
      definition.periodic ? std::optional<std::u16string>(latest) : std::nullopt;
  if (parts.empty()) {
    ConstantReadResult none;
    none.status = ConstantReadStatus::no_value;
    return none;
  }
  if (is_untyped(definition)) {
    std::optional<value::V7Value> decoded = data::decode_untyped_stored_value(joined_raw);
    if (!decoded) return {};
    ConstantReadResult result;
    result.status = ConstantReadStatus::value;
    result.value = std::move(*decoded);
    result.effective_date = effective;
    return result;
  }
  if (generic) return generic_catalog_value(joined, effective);
  if (definition.kind_word.empty()) {
    ConstantReadResult result;
    result.status = ConstantReadStatus::text;
    result.text = complete_date_type(definition.type_name, joined);
    result.effective_date = effective;
    return result;
  }
  return typed_reference_value(definition, joined, effective);
}

ConstantReadResult read_periodic_from_image(const Image& image,
                                            const std::u16string& base_directory,
                                            const StoredValueDefinition& definition,
                                            const value::Reference& owner,
                                            const std::u16string& date,
                                            const std::optional<value::Reference>& excluded) {
  const bool catalog = owner.object_kind == u"catalog";
  if (!definition.periodic || definition.metadata_id.empty() ||
      (!catalog && owner.object_kind != u"account")) {
    return {};
  }
  const std::string id36 = base36_id(definition.metadata_id);
  std::optional<std::string> owner_id;
  if (catalog) {
    owner_id = decode_reference_identity(owner);
  } else {
    value::V7Value account;
    account.kind = value::kind::account_reference;
    account.has_reference = true;
    account.reference = owner;
    const account::AccountLookupResult found =
        account::decode_account_reference(base_directory, account);
    if (found.ok && found.storage) owner_id = found.storage->id_bytes;
  }
  std::optional<std::string> excluded_id;
  if (excluded) excluded_id = decode_reference_identity(*excluded);
  const std::u16string requested = normalize_date_text(date);
  if (id36.empty() || requested.empty()) return {};
  if (!owner_id || owner_id->empty()) {
    ConstantReadResult none;
    none.status = ConstantReadStatus::no_value;
    none.effective_date = requested;
    return none;
  }
  const bool generic = is_generic_catalog(definition);
  const bool raw_text = generic || !definition.kind_word.empty();
  const ConstantColumns& columns = image.columns();
  std::vector<ValuePart> parts;
  std::u16string effective;
  try {
    for (const uint32_t row : image.find_rows(id36, *owner_id, requested, true, excluded_id)) {
      image.visit_row(row, [&](const uint8_t* record) {
        if (record[0] == '*') return true;
        if (trim_spaces(image.raw_field(record, columns.id)) != id36) return true;
        if (!objid_matches(image.raw_field(record, columns.objid), *owner_id)) return true;
        if (excluded_id && columns.docid &&
            image.raw_field(record, *columns.docid) == *excluded_id) {
          return true;
        }
        const std::u16string row_date = normalize_date_bytes(image.raw_field(record, columns.date));
        if (row_date.empty() || row_date > requested) return true;
        // find_rows already kept only the greatest position; the date is the same for all.
        effective = row_date;
        parts.push_back(make_part(image, record, raw_text));
        return true;
      });
    }
  } catch (const NotANumber&) {
    return {};
  }
  if (parts.empty()) {
    ConstantReadResult none;
    none.status = ConstantReadStatus::no_value;
    none.effective_date = requested;
    return none;
  }
  std::u16string joined;
  std::string joined_raw;
  join_parts(parts, joined, joined_raw);
  if (generic) return generic_catalog_value(joined, effective);
  if (!definition.kind_word.empty()) {
    ConstantReadResult result = typed_reference_value(definition, joined, effective);
    if (result.status != ConstantReadStatus::value ||
        result.value.kind != value::kind::account_reference) {
      return result;
    }
    const account::AccountLookupResult resolved =
        account::decode_account_reference(base_directory, result.value);
    if (!resolved.ok || !resolved.value.holds_well_formed_reference()) return {};
    result.value = resolved.value;
    return result;
  }
  ConstantReadResult result;
  result.status = ConstantReadStatus::text;
  result.text = complete_date_type(definition.type_name, joined);
  result.effective_date = effective;
  return result;
}

ConstantReadResult DbfConstantValueSource::read_constant(
    const application::ConstantDefinition& constant, const std::optional<std::u16string>& date) {
  try {
    const std::shared_ptr<const Impl> image = current_image();
    return read_constant_from_image(*image, stored_definition(constant), date);
  } catch (...) {
    return {};
  }
}

ConstantReadResult DbfConstantValueSource::read_periodic_attribute(
    const application::MetadataParameter& attribute, const value::Reference& owner,
    std::u16string date, const std::optional<value::Reference>& excluded_document) {
  try {
    const std::shared_ptr<const Impl> image = current_image();
    return read_periodic_from_image(*image, base_directory_, stored_definition(attribute), owner,
                                    date, excluded_document);
  } catch (...) {
    return {};
  }
}

}  // namespace pelmora77::constant
