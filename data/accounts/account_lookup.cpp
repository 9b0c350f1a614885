// Account lookups over the resident chart (see the header). Candidates come from at most three
// hash probes; a row's ready answer is copied when the resident switch is on.
#include "data/accounts/account_lookup.h"

#include <cstdint>
#include <cwctype>
#include <exception>
#include <vector>

#include "core/profiling/phase_span.h"
#include "core/value/applied/value_reference.h"
#include "core/value/runtime/context_reference.h"
#include "data/accounts/account_texts.h"
#include "data/accounts/resident_chart.h"

namespace pelmora77::account {
namespace {

const char16_t kIncomplete[] = u"1SACCS account identity is incomplete";

AccountLookupResult shape_a(std::u16string code) {
  AccountLookupResult result;
  result.code = std::move(code);
  result.value = empty_account_value();
  return result;
}

AccountLookupResult shape_b(std::u16string code, std::u16string message) {
  AccountLookupResult result;
  result.code = std::move(code);
  result.message = std::move(message);
  result.value = value::make_undefined_v7_value();
  return result;
}

std::u16string widen_bytes(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c != '\0'; ++c) wide.push_back(static_cast<unsigned char>(*c));
  return wide;
}

const std::vector<int32_t>* probe(const RowIndex& index, const std::u16string& key) {
  const auto found = index.find(key);
  return found == index.end() ? nullptr : &found->second;
}

// kind 0: the code as written, then unpadded, then its digits only, each keyed with the chart
// when one is given.
const std::vector<int32_t>* code_candidates(const CachedAccountTable& image,
                                            const AccountLookupRequest& request) {
  const bool chart = request.chart.has_value();
  auto key = [&](const std::u16string& form) {
    return chart ? join_key(form, *request.chart) : form;
  };
  if (const auto* rows = probe(chart ? image.by_code_plan : image.by_code, key(request.code))) {
    return rows;
  }
  if (const auto* rows = probe(chart ? image.by_unpadded_code_plan : image.by_unpadded_code,
                               key(unpadded_account_code(request.code)))) {
    return rows;
  }
  const std::optional<std::u16string> digits = digit_account_code(request.code);
  if (!digits) return nullptr;
  return probe(chart ? image.by_digit_code_plan : image.by_digit_code, key(*digits));
}

const std::vector<int32_t>* find_candidates(const CachedAccountTable& image,
                                            const AccountLookupRequest& request) {
  switch (request.kind) {
    case lookup_kind::by_code:
      return code_candidates(image, request);
    case lookup_kind::by_reference:
      return probe(image.by_plan_id, join_key(request.chart.value_or(u""), request.account_id));
    default: {
      const auto found = image.by_stored_id.find(request.stored_id);
      return found == image.by_stored_id.end() ? nullptr : &found->second;
    }
  }
}

std::optional<AccountRow> row_of(const CachedAccountTable& image, int32_t number) {
  if (resident_plan_enabled()) return image.rows[static_cast<size_t>(number)];
  return decode_account_row(image, static_cast<size_t>(number), false);
}

AccountLookupResult search(const CachedAccountTable& image, const AccountLookupRequest& request) {
  profiling::PhaseSpan span("account.search-decode");
  const std::vector<int32_t>* candidates = find_candidates(image, request);
  const bool by_code = request.kind == lookup_kind::by_code;
  if (candidates == nullptr || candidates->empty()) {
    return shape_a(by_code ? u"account-not-found" : u"account-reference-not-found");
  }
  if (by_code && !request.chart) {
    // A code found in several charts needs its chart.
    const std::optional<AccountRow> first = row_of(image, candidates->front());
    if (!first) return shape_b(u"account-metadata-id-invalid", kIncomplete);
    for (size_t i = 1; i < candidates->size(); ++i) {
      const std::optional<AccountRow> other = row_of(image, (*candidates)[i]);
      if (!other || other->plan_id != first->plan_id) return shape_a(u"account-plan-required");
    }
  }
  if (candidates->size() > 1) {
    return shape_a(by_code ? u"account-code-ambiguous" : u"account-reference-ambiguous");
  }
  const int32_t number = candidates->front();
  const std::optional<AccountRow> row = row_of(image, number);
  if (!row || row->id.empty() || row->plan_id.empty()) {
    return shape_b(u"account-metadata-id-invalid", kIncomplete);
  }
  if (resident_plan_enabled() && image.images[static_cast<size_t>(number)]) {
    return *image.images[static_cast<size_t>(number)];
  }
  std::u16string metadata_id = row->metadata_id;
  if (metadata_id.empty() && request.kind == lookup_kind::by_reference) {
    metadata_id = request.metadata_id;
  }
  if (metadata_id.empty()) metadata_id = canonical_base36_id(row->plan_id).value_or(u"");
  if (metadata_id.empty()) return shape_b(u"account-metadata-id-invalid", kIncomplete);
  std::optional<AccountLookupResult> found = make_found_account(*row, metadata_id);
  if (!found) return shape_b(u"account-reference-invalid", u"cannot create account reference");
  return std::move(*found);
}

AccountLookupResult storage_invalid() {
  return shape_b(u"account-reference-storage-invalid", u"expected PLANID and account ID");
}

std::string to_base36(uint64_t number) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[number % 36]);
    number /= 36;
  } while (number != 0);
  return text;
}

}  // namespace

value::V7Value empty_account_value() {
  value::V7Value account;
  account.kind = value::kind::account_reference;
  account.has_reference = true;
  if (std::optional<value::Reference> reference = make_context_reference(
          value::kind::account_reference, u"account", u"Счет", u"", u"", u"")) {
    account.reference = std::move(*reference);
  }
  return account;
}

std::optional<AccountLookupResult> make_found_account(const AccountRow& row,
                                                      const std::u16string& metadata_id) {
  std::optional<value::Reference> reference =
      make_context_reference(value::kind::account_reference, u"account", metadata_id,
                             row.plan_id + u" " + row.id, u"", u"");
  if (!reference) return std::nullopt;
  AccountLookupResult result;
  result.ok = true;
  result.code = u"ok";
  result.value.kind = value::kind::account_reference;
  result.value.has_reference = true;
  result.value.reference = std::move(*reference);
  result.value.reference.logical = row.code;
  result.value.presentation.primary = row.code;
  result.value.presentation.secondary = row.code;
  result.value.presentation.tertiary = row.name.empty() ? row.code : row.name;
  result.value.presentation.resolved = true;
  result.storage = row.storage;
  result.chart_id = canonical_base36_id(row.plan_id).value_or(u"");
  return result;
}

AccountLookupResult lookup_account(const std::u16string& base_directory,
                                   const AccountLookupRequest& request) {
  profiling::PhaseSpan span("account.lookup");
  try {
    std::shared_ptr<const CachedAccountTable> image;
    {
      profiling::PhaseSpan image_span("account.image");
      image = load_cached_account_table(base_directory);
    }
    return search(*image, request);
  } catch (const std::exception& error) {
    return shape_b(u"account-provider-error", widen_bytes(error.what()));
  }
}

AccountLookupResult find_account_by_code(const std::u16string& base_directory,
                                         const std::u16string& code, const std::u16string& chart,
                                         bool has_chart) {
  AccountLookupRequest request;
  request.kind = lookup_kind::by_code;
  request.code = normalize_account_code(code);
  if (request.code.empty()) return shape_a(u"account-code-empty");
  if (has_chart) {
    request.chart = trim_whitespace(chart);
    if (request.chart->empty()) return shape_a(u"account-plan-empty");
  }
  return lookup_account(base_directory, request);
}

AccountLookupResult find_account_by_chart_id(const std::u16string& base_directory,
                                             const std::u16string& code,
                                             const std::u16string& chart_id) {
  if (chart_id.empty()) return shape_a(u"account-plan-id-invalid");
  uint64_t number = 0;
  for (char16_t c : chart_id) {
    if (c < u'0' || c > u'9') return shape_a(u"account-plan-id-invalid");
    const uint64_t digit = static_cast<uint64_t>(c - u'0');
    if (number > (UINT64_MAX - digit) / 10) return shape_a(u"account-plan-id-invalid");
    number = number * 10 + digit;
  }
  const std::string chart = to_base36(number);
  AccountLookupResult result =
      find_account_by_code(base_directory, code, std::u16string(chart.begin(), chart.end()), true);
  if (result.ok && result.chart_id != chart_id) return shape_a(u"account-plan-mismatch");
  return result;
}

AccountLookupResult decode_account_reference(const std::u16string& base_directory,
                                             const value::V7Value& account) {
  const value::Reference& reference = account.reference;
  if (account.kind != value::kind::account_reference || !account.has_reference ||
      !value::reference_is_well_formed(value::kind::account_reference, reference) ||
      reference.empty || reference.identity_mode != value::identity_mode::storage) {
    return shape_b(u"account-reference-invalid", u"expected non-empty typed account reference");
  }
  const std::u16string& storage = reference.storage;
  std::u16string chart;
  std::u16string account_id;
  if (storage.size() == 13) {
    chart = trim_whitespace(std::u16string_view(storage).substr(0, 4));
    account_id = trim_whitespace(std::u16string_view(storage).substr(4));
    if (account_id.size() > 2 && account_id[0] == u'0' && account_id[1] == u' ') {
      account_id = trim_whitespace(std::u16string_view(account_id).substr(2));
    }
  } else {
    const std::vector<std::u16string> words = split_words(storage);
    if (words.size() < 2) {
      // One word: the chart and the id written together; only an unambiguous match counts.
      std::shared_ptr<const ResidentAccountPlan> plan;
      try {
        plan = resident_account_plan(base_directory);
      } catch (const std::exception&) {
        return storage_invalid();
      }
      const ResidentAccount* match = nullptr;
      for (const ResidentAccount& candidate : plan->accounts) {
        if (candidate.plan_id + candidate.id != storage) continue;
        if (match != nullptr) return shape_a(u"account-reference-ambiguous");
        match = &candidate;
      }
      if (match == nullptr) return storage_invalid();
      chart = match->plan_id;
      account_id = match->id;
    } else {
      chart = words[0];
      account_id = words[1];
      if (words.size() == 3 && account_id == u"0") {
        account_id = words[2];
      } else if (words.size() > 2) {
        return storage_invalid();
      }
    }
  }
  if (chart.empty() || account_id.empty()) return storage_invalid();
  AccountLookupRequest request;
  request.kind = lookup_kind::by_reference;
  request.chart = trim_whitespace(chart);
  request.account_id = trim_whitespace(account_id);
  request.metadata_id = reference.metadata;
  return lookup_account(base_directory, request);
}

AccountLookupResult find_account_by_stored_id(const std::u16string& base_directory,
                                              const std::string& stored_id) {
  if (stored_id.empty()) return shape_a(u"account-storage-id-empty");
  AccountLookupRequest request;
  request.kind = lookup_kind::by_stored_id;
  request.stored_id = stored_id;
  return lookup_account(base_directory, request);
}

}  // namespace pelmora77::account
