// Resolution of the forms that module code opens by reference or by descriptor text.
#include "metadata/forms/modal_form_descriptor.h"

#include "core/text/text.h"
#include "core/value/applied/value_utf8.h"
#include "metadata/model/application_model.h"
#include "metadata/model/name_keys.h"

#include <utility>

namespace pelmora77::form {

namespace {

using application::ApplicationModel;
using application::MetadataObject;

constexpr size_t max_arguments = 5;

using text::is_one_of;

ModalFormResolution success(ModalFormDescriptor descriptor) {
  return {true, "ok", std::move(descriptor)};
}

ModalFormResolution resolve_reference(const ApplicationModel& model,
                                      const value::Reference& reference,
                                      ModalFormDescriptor descriptor) {
  if (reference.empty || reference.object_kind.empty() || reference.metadata.empty() ||
      reference.storage.empty()) {
    return modal_form_failure("modal-form-reference-empty");
  }
  descriptor.kind = application::normalize_object_kind(reference.object_kind);
  descriptor.object_name = reference.metadata;
  descriptor.reference_kind = descriptor.kind;
  descriptor.reference_object = reference.metadata;
  descriptor.reference_storage_id = reference.storage;
  descriptor.reference_text_6 = reference.type_scope;
  if (descriptor.kind != u"catalog" && descriptor.kind != u"document") {
    return modal_form_failure("modal-form-reference-kind-unsupported");
  }
  if (model.find_object(descriptor.kind, descriptor.object_name) == nullptr) {
    return modal_form_failure("modal-form-reference-metadata-unresolved");
  }
  descriptor.mode = modal_form_element_by_reference;
  return success(std::move(descriptor));
}

const MetadataObject* find_object_by_folded_name(const ApplicationModel& model,
                                                 const std::u16string& kind,
                                                 const std::u16string& name) {
  if (const MetadataObject* object = model.find_object_folded(kind, name)) return object;
  return model.find_object(kind, name);
}

ModalFormResolution resolve_history(const ApplicationModel& model,
                                    const std::vector<std::u16string>& parts,
                                    const module::RuntimeRequest& request,
                                    ModalFormDescriptor descriptor) {
  const std::u16string subject = parts.size() > 1 ? fold_descriptor_word(parts[1]) : u"";
  if (is_one_of(subject, {u"константа", u"constant"})) {
    if (parts.size() != 3 || parts[2].empty()) {
      return modal_form_failure("modal-form-constant-history-descriptor-invalid");
    }
    const application::ConstantDefinition* constant = find_constant_folded(model, parts[2]);
    if (constant == nullptr) return modal_form_failure("modal-form-constant-history-unresolved");
    if (!constant->periodic) return modal_form_failure("modal-form-constant-history-not-periodic");
    descriptor.kind = u"constant";
    descriptor.object_name = constant->id;
    descriptor.mode = modal_form_constant_history;
    return success(std::move(descriptor));
  }
  if (!is_one_of(subject, {u"справочник", u"catalog"}) || parts.size() != 4 || parts[2].empty() ||
      parts[3].empty()) {
    return modal_form_failure("modal-form-catalog-history-descriptor-invalid");
  }
  const MetadataObject* catalog = find_object_by_folded_name(model, u"catalog", parts[2]);
  if (catalog == nullptr) return modal_form_failure("modal-form-catalog-history-unresolved");
  const std::u16string attribute_key = fold_descriptor_word(parts[3]);
  const application::MetadataParameter* attribute = nullptr;
  for (const application::MetadataParameter& candidate : catalog->attributes) {
    if (fold_descriptor_word(candidate.id) != attribute_key &&
        fold_descriptor_word(candidate.name) != attribute_key) {
      continue;
    }
    // Two attributes answering to one name make the descriptor ambiguous.
    if (attribute != nullptr) return modal_form_failure("modal-form-catalog-history-unresolved");
    attribute = &candidate;
  }
  if (attribute == nullptr) return modal_form_failure("modal-form-catalog-history-unresolved");
  if (!attribute->periodic) return modal_form_failure("modal-form-catalog-history-not-periodic");
  descriptor.kind = u"catalog";
  descriptor.object_name = catalog->id;
  descriptor.attribute_name = attribute->id;
  for (size_t i = 0; i < 2; ++i) {
    if (request.arguments.size() > i + 2) descriptor.history_values[i] = request.arguments[i + 2];
  }
  descriptor.mode = modal_form_catalog_history;
  return success(std::move(descriptor));
}

ModalFormResolution resolve_accounting_journal(const ApplicationModel& model,
                                               const std::vector<std::u16string>& parts,
                                               const std::u16string& word,
                                               ModalFormDescriptor descriptor) {
  if (parts.size() > 2) return modal_form_failure("modal-form-descriptor-invalid");
  descriptor.kind =
      word == u"журналопераций" ? u"accounting_operation_journal" : u"accounting_posting_journal";
  const MetadataObject* owner = nullptr;
  for (const MetadataObject& object : model.objects) {
    if (object.kind != descriptor.kind) continue;
    if (owner != nullptr) return modal_form_failure("form-owner-unresolved");
    owner = &object;
  }
  if (owner == nullptr) return modal_form_failure("form-owner-unresolved");
  descriptor.object_name = owner->id;
  if (parts.size() == 2) descriptor.form_name = parts[1];
  descriptor.mode = modal_form_list;
  return success(std::move(descriptor));
}

// Kind, object and mode of a descriptor of one to three parts.
ModalFormResolution resolve_object_descriptor(const ApplicationModel& model,
                                              const std::vector<std::u16string>& parts,
                                              const std::u16string& word,
                                              ModalFormDescriptor descriptor) {
  const bool element = is_one_of(word, {u"элемент", u"element"});
  if (is_one_of(word, {u"плансчетов", u"chartofaccounts"})) {
    descriptor.kind = u"account";
  } else if (element) {
    descriptor.kind = u"catalog";
  } else {
    descriptor.kind = application::normalize_object_kind(parts[0]);
  }
  const std::u16string& kind = descriptor.kind;
  const bool report_like = kind == u"report" || kind == u"processing";
  if (!is_one_of(kind,
                 {u"catalog", u"document", u"journal", u"report", u"processing", u"account"})) {
    return modal_form_failure("modal-form-kind-unsupported");
  }
  if (parts.size() == 1) {
    if (kind == u"account") {
      const auto* chart = model.find_chart_of_accounts(u"");
      if (chart == nullptr) {
        return modal_form_failure(model.accounting.charts.size() > 1
                                      ? "choice-form-account-chart-ambiguous"
                                      : "choice-form-account-chart-unresolved");
      }
      descriptor.object_name = chart->id;
      descriptor.mode = modal_form_list;
      return success(std::move(descriptor));
    }
    if (report_like) return modal_form_failure("modal-form-object-name-required");
    descriptor.mode = modal_form_own;
    return success(std::move(descriptor));
  }
  if (parts[1].empty()) return modal_form_failure("modal-form-object-name-required");
  if (parts.size() == 3) {
    if (parts[2].empty()) return modal_form_failure("modal-form-id-invalid");
    descriptor.form_name = parts[2];
  }
  if (kind == u"account") {
    const auto* chart = model.find_chart_of_accounts(parts[1]);
    if (chart == nullptr) return modal_form_failure("choice-form-account-chart-unresolved");
    descriptor.object_name = chart->id;
  } else if (kind == u"journal") {
    const auto* journal = find_journal_folded(model, parts[1]);
    if (journal == nullptr) return modal_form_failure("modal-form-journal-unresolved");
    descriptor.object_name = journal->id;
  } else {
    const MetadataObject* object = find_object_by_folded_name(model, kind, parts[1]);
    if (object == nullptr && report_like) {
      // A report's name may name a processing, and the reverse.
      object = find_object_by_folded_name(model, kind == u"report" ? u"processing" : u"report",
                                          parts[1]);
    }
    if (object == nullptr) return modal_form_failure("modal-form-metadata-unresolved");
    descriptor.kind = object->kind;
    descriptor.object_name = object->id;
  }
  if (descriptor.kind == u"document" || element) {
    descriptor.mode = modal_form_element;
  } else if (descriptor.kind == u"report" || descriptor.kind == u"processing") {
    descriptor.mode = modal_form_own;
  } else {
    descriptor.mode = modal_form_list;
  }
  return success(std::move(descriptor));
}

ModalFormResolution open_through_journal(const ApplicationModel& model,
                                         ModalFormDescriptor descriptor) {
  const MetadataObject* document = model.find_object(u"document", descriptor.object_name);
  if (document == nullptr || !document->journal_resolved || model.journals.empty()) {
    return modal_form_failure("form-owner-unresolved");
  }
  const application::JournalDefinition* owner = nullptr;
  for (const application::JournalDefinition& journal : model.journals) {
    bool member = false;
    if (!document->journal_reference.empty()) {
      member = journal.id == document->journal_reference;
    } else if (journal.membership_resolved) {
      member = journal.includes_all_documents;
      for (const std::u16string& id : journal.member_document_ids)
        member = member || id == document->id;
    }
    if (!member) continue;
    if (owner != nullptr) return modal_form_failure("form-owner-unresolved");
    owner = &journal;
  }
  if (owner == nullptr) return modal_form_failure("form-owner-unresolved");
  descriptor.document_name = document->id;
  descriptor.kind = u"journal";
  descriptor.object_name = owner->id;
  descriptor.mode = modal_form_list;
  return success(std::move(descriptor));
}

}  // namespace

ModalFormResolution resolve_modal_form_descriptor(const ApplicationModel& model,
                                                  const module::RuntimeRequest& request,
                                                  bool document_through_journal) {
  const auto& arguments = request.arguments;
  if (arguments.empty() || arguments.size() > max_arguments) {
    return modal_form_failure("modal-form-arity-invalid");
  }
  ModalFormDescriptor descriptor;
  constexpr size_t parameter_arguments[] = {1, 2, 2, 3, 4};
  for (size_t slot = 0; slot < descriptor.parameters.size(); ++slot) {
    if (parameter_arguments[slot] < arguments.size()) {
      descriptor.parameters[slot] = arguments[parameter_arguments[slot]];
    }
  }
  const module::RuntimeValue& first = arguments.front();
  if (first.typed() != nullptr && first.typed()->has_reference) {
    return resolve_reference(model, first.typed()->reference, std::move(descriptor));
  }
  if (first.kind() != module::runtime_kind::text || first.text().empty()) {
    return modal_form_failure("modal-form-descriptor-required");
  }
  descriptor.descriptor_text = application::trim_wide_space(decode_utf8_strict(first.text()));
  if (descriptor.descriptor_text.empty()) {
    return modal_form_failure("modal-form-descriptor-invalid-utf8");
  }
  std::u16string_view text = descriptor.descriptor_text;
  if (text.front() == u'#') return modal_form_failure("modal-form-descriptor-invalid");
  text = text.substr(0, text.find(u'#'));
  const std::vector<std::u16string> parts = split_descriptor(text);
  if (parts.empty() || parts.size() > 4 || parts[0].empty()) {
    return modal_form_failure("modal-form-descriptor-invalid");
  }
  const std::u16string word = fold_descriptor_word(parts[0]);
  if (word == u"история" || word == u"history") {
    return resolve_history(model, parts, request, std::move(descriptor));
  }
  if (parts.size() > 3) return modal_form_failure("modal-form-descriptor-invalid");
  if (word == u"журналопераций" || word == u"журналпроводок") {
    return resolve_accounting_journal(model, parts, word, std::move(descriptor));
  }
  ModalFormResolution resolution =
      resolve_object_descriptor(model, parts, word, std::move(descriptor));
  // A kind word alone names the kind's own form, which has no journal to open it through.
  if (!resolution.ok || parts.size() == 1 || !document_through_journal ||
      resolution.descriptor.kind != u"document") {
    return resolution;
  }
  return open_through_journal(model, std::move(resolution.descriptor));
}

std::vector<std::u16string> split_descriptor(std::u16string_view text) {
  std::vector<std::u16string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t point = text.find(u'.', begin);
    parts.push_back(application::trim_wide_space(text.substr(begin, point - begin)));
    if (point == std::u16string_view::npos) return parts;
    begin = point + 1;
  }
}

std::u16string fold_descriptor_word(std::u16string_view word) {
  return application::fold_name_case(application::trim_wide_space(word));
}

std::u16string decode_utf8_strict(std::string_view bytes) {
  std::u16string text;
  if (!value::utf8_to_wide(bytes, text)) return {};
  return text;
}

const application::ConstantDefinition* find_constant_folded(const ApplicationModel& model,
                                                            const std::u16string& query) {
  const std::u16string key = fold_descriptor_word(query);
  for (const application::ConstantDefinition& constant : model.constants) {
    if (fold_descriptor_word(constant.id) == key || fold_descriptor_word(constant.name) == key) {
      return &constant;
    }
  }
  return nullptr;
}

const application::JournalDefinition* find_journal_folded(const ApplicationModel& model,
                                                          const std::u16string& query) {
  if (const auto* journal = application::find_journal_definition(model.journals, query)) {
    return journal;
  }
  const std::u16string key = application::fold_name_case(query);
  for (const application::JournalDefinition& journal : model.journals) {
    if (application::fold_name_case(journal.name) == key ||
        application::fold_name_case(journal.display_name) == key) {
      return &journal;
    }
  }
  return nullptr;
}

ModalFormResolution modal_form_failure(std::string code) { return {false, std::move(code), {}}; }

}  // namespace pelmora77::form
