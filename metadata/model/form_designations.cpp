// Form designation setter, copy and resolver.
#include "metadata/model/form_designations.h"

#include "metadata/model/name_keys.h"

namespace pelmora77::application {

void set_form_designation(FormDesignationSet& set, FormRole role, const std::u16string& text,
                          const SrcLocation& location) {
  FormDesignationSlot& slot = role == FormRole::choice ? set.choice_form : set.main_form;
  slot = FormDesignationSlot{};
  slot.text = text;
  slot.location = location;
  if (text.empty() || text == u"0") {
    slot.state = FormDesignationState::unassigned;
    return;
  }
  slot.state = FormDesignationState::target_missing;
  const std::u16string folded = fold_name_case(text);
  bool matched = false;
  for (const FormEntry& form : set.forms) {
    if (form.id != text && fold_name_case(form.key_path) != folded) continue;
    if (matched) {
      // An ambiguous designation binds nothing.
      slot.resolved_name.clear();
      slot.state = FormDesignationState::target_missing;
      return;
    }
    matched = true;
    slot.resolved_name = form.id;
    slot.state = FormDesignationState::bound;
  }
}

void apply_form_designations(MetadataObject& object) {
  object.main_form_name.clear();
  object.main_form_identity.clear();
  object.choice_form_name.clear();
  object.choice_form_identity.clear();
  const FormDesignationSet& set = object.form_designations;
  for (const FormEntry& form : set.forms) {
    if (set.main_form.state == FormDesignationState::bound &&
        form.id == set.main_form.resolved_name) {
      object.main_form_name = form.id;
      object.main_form_identity = form.name;
    }
    if (set.choice_form.state == FormDesignationState::bound &&
        form.id == set.choice_form.resolved_name) {
      object.choice_form_name = form.id;
      object.choice_form_identity = form.name;
    }
  }
}

namespace {

const char16_t* state_code(FormDesignationState state) {
  switch (state) {
    case FormDesignationState::unsupported:
      return u"form-role-unsupported";
    case FormDesignationState::incomplete:
      return u"form-designations-incomplete";
    case FormDesignationState::unassigned:
      return u"form-role-unassigned";
    default:
      return u"form-role-target-missing";
  }
}

bool identities_conflict(const FormDesignationSet& set) {
  for (size_t i = 0; i < set.forms.size(); ++i) {
    const FormEntry& form = set.forms[i];
    if (form.id.empty() || form.name.empty()) return true;
    const std::u16string folded = fold_name_case(form.name);
    for (size_t j = 0; j < i; ++j) {
      if (set.forms[j].id == form.id || fold_name_case(set.forms[j].name) == folded) return true;
    }
  }
  return false;
}

enum class ExplicitOutcome { found, ambiguous, not_found };

ExplicitOutcome find_explicit(const FormDesignationSet& set, const std::u16string& text,
                              const FormEntry*& found) {
  const std::u16string folded = fold_name_case(text);
  found = nullptr;
  for (const FormEntry& form : set.forms) {
    if (form.id != text && fold_name_case(form.name) != folded &&
        fold_name_case(form.key_path) != folded) {
      continue;
    }
    if (found != nullptr) return ExplicitOutcome::ambiguous;
    found = &form;
  }
  return found != nullptr ? ExplicitOutcome::found : ExplicitOutcome::not_found;
}

}  // namespace

FormDesignationResult resolve_form_designation(const FormDesignationSet& set, FormRole role,
                                               const std::u16string& explicit_form,
                                               const std::u16string& expected_key) {
  FormDesignationResult result;
  result.requested_role = role;
  result.effective_role = role;
  if (set.kind.empty() || set.object_name.empty() || !set.supported) {
    result.code = u"form-role-unsupported";
    return result;
  }
  if (!expected_key.empty() && expected_key != set.designation_key) {
    result.code = u"form-authority-mismatch";
    return result;
  }
  if (identities_conflict(set)) {
    result.code = u"form-identity-conflict";
    return result;
  }
  if (!explicit_form.empty()) {
    result.explicit_request = true;
    const FormEntry* found = nullptr;
    switch (find_explicit(set, explicit_form, found)) {
      case ExplicitOutcome::ambiguous:
        result.code = u"form-explicit-ambiguous";
        return result;
      case ExplicitOutcome::found:
        result.form = found;
        return result;
      case ExplicitOutcome::not_found:
        // A catalog form named by a word that does not exist opens the designated form.
        if (set.kind != u"catalog" || is_decimal_digits(explicit_form)) {
          result.code = u"form-explicit-not-found";
          return result;
        }
        result.fell_back = true;
        break;
    }
  }
  const FormDesignationSlot* slot = role == FormRole::choice ? &set.choice_form : &set.main_form;
  if (role == FormRole::choice && slot->state == FormDesignationState::unassigned &&
      (set.kind == u"catalog" || set.kind == u"account")) {
    slot = &set.main_form;
    result.effective_role = FormRole::main;
    result.fell_back = true;
  }
  if (slot->state != FormDesignationState::bound) {
    result.code = state_code(slot->state);
    return result;
  }
  const FormEntry* bound = nullptr;
  for (const FormEntry& form : set.forms) {
    if (form.id == slot->resolved_name) {
      bound = &form;
      break;
    }
  }
  if (bound == nullptr) {
    result.code = u"form-role-target-missing";
    return result;
  }
  if (slot->text == bound->id || fold_name_case(slot->text) == fold_name_case(bound->key_path)) {
    result.form = bound;
    return result;
  }
  result.code = u"form-identity-conflict";
  return result;
}

}  // namespace pelmora77::application
