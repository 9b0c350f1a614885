// Account-aware reference type helpers.
#include "metadata/model/metadata_type_compare.h"

#include <atomic>

namespace pelmora77 {

namespace {

std::atomic<OpenModelProvider> g_provider{nullptr};

const application::ApplicationModel* open_model() {
  const OpenModelProvider provider = g_provider.load();
  return provider == nullptr ? nullptr : provider();
}

}  // namespace

void set_open_model_provider(OpenModelProvider provider) { g_provider.store(provider); }

std::u16string resolve_account_chart_name(const MetadataTypeKey& reference) {
  const application::ApplicationModel* model = open_model();
  if (reference.kind_word == u"account" && model != nullptr) {
    std::u16string chart = model->chart_name_for_account(std::u16string(reference.metadata_name));
    if (!chart.empty()) return chart;
  }
  return std::u16string(reference.metadata_name);
}

bool same_metadata_type(const MetadataTypeKey& first, const MetadataTypeKey& second) {
  const application::ApplicationModel* model = open_model();
  if (first.kind_word == u"account" && second.kind_word == u"account" && model != nullptr) {
    const std::u16string chart = model->chart_name_for_account(std::u16string(first.metadata_name));
    return !chart.empty() &&
           chart == model->chart_name_for_account(std::u16string(second.metadata_name));
  }
  return first.kind_word == second.kind_word && first.metadata_name == second.metadata_name &&
         first.sixth_text == second.sixth_text;
}

}  // namespace pelmora77
