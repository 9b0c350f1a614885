// The forms that module code opens by naming them: a reference value (the object's own form)
// or a descriptor text in dotted notation ("Справочник.Товары.ФормаВыбора",
// "История.Константа.Курс", "ПланСчетов"), resolved against the application model into what to
// open and how. Every name is checked against the model; a failure is a kebab-case code that
// the form-opening paths report as it is, with an empty descriptor. Nothing is raised.
#pragma once

#include "core/value/runtime/runtime_call.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora77::application {
struct ApplicationModel;
struct ConstantDefinition;
struct JournalDefinition;
}  // namespace pelmora77::application

namespace pelmora77::form {

enum ModalFormMode : int32_t {
  modal_form_list = 0,
  modal_form_element = 1,
  modal_form_element_by_reference = 2,
  modal_form_own = 3,  // the own form of a kind, a report or a processing
  modal_form_constant_history = 4,
  modal_form_catalog_history = 5,
};

struct ModalFormDescriptor {
  std::u16string descriptor_text;  // text calls: decoded and trimmed
  // "catalog", "document", "journal", "report", "processing", "account", "constant",
  // "accounting_posting_journal" or "accounting_operation_journal".
  std::u16string kind;
  std::u16string object_name;     // id of the object or chart; a reference's metadata object
  std::u16string form_name;       // empty for the default form
  std::u16string attribute_name;  // catalog history: the periodic attribute's id
  std::array<std::optional<module::RuntimeValue>, 2> history_values;  // arguments 3 and 4
  std::u16string document_name;  // a document opened through its journal
  std::u16string reference_kind;
  std::u16string reference_object;
  std::u16string reference_storage_id;
  std::u16string reference_text_6;
  int32_t mode = modal_form_list;  // ModalFormMode
  // The call's 2nd, 3rd, 3rd, 4th and 5th arguments; empty where the call is shorter.
  std::array<std::optional<module::RuntimeValue>, 5> parameters;
};

struct ModalFormResolution {
  bool ok = false;
  std::string code;  // "ok" or the failure code
  ModalFormDescriptor descriptor;
};

ModalFormResolution resolve_modal_form_descriptor(const application::ApplicationModel& model,
                                                  const module::RuntimeRequest& request,
                                                  bool document_through_journal);

// The text cut at every "."; each part trimmed, empty parts kept.
std::vector<std::u16string> split_descriptor(std::u16string_view text);
// Trimmed, Latin and Cyrillic capitals lowered, Ё to ё.
std::u16string fold_descriptor_word(std::u16string_view word);
// Empty for any ill-formed UTF-8.
std::u16string decode_utf8_strict(std::string_view bytes);
const application::ConstantDefinition* find_constant_folded(
    const application::ApplicationModel& model, const std::u16string& query);
// By exact id, else by name or display name lower-cased (not trimmed).
const application::JournalDefinition* find_journal_folded(
    const application::ApplicationModel& model, const std::u16string& query);
ModalFormResolution modal_form_failure(std::string code);

}  // namespace pelmora77::form
