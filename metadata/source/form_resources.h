// Where the forms and modules of a configuration object lie in a source tree laid out
// "canonical-gcomp", and the reading of one whole form resource: the form's dialog text, its form
// module with IR, its table templates and its print template. Workspace operations here follow
// the tree's convention: false with an empty last_error when there is nothing to read, false
// with a code on refusal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "metadata/source/module_inventory.h"

namespace pelmora77::source {

struct SrcWorkspace;

struct FormPathTemplate {
  std::u16string object_kind;
  std::u16string form_role;
  std::vector<std::u16string> fixed;
  std::vector<std::u16string> named;  // used when a form name is given
  std::vector<std::u16string> defaults;
  bool fallback = false;  // a named form with no file tries the defaults as well
};

struct FormTableTemplate {
  std::u16string logical_name;
  std::u16string name;
  uint64_t size = 0;
  bool loaded = false;
  std::vector<uint8_t> content;  // only the print template's
};

enum PrintTemplateState : int32_t {
  print_template_none = 0,
  print_template_missing = 1,  // named template missing or not unique
  print_template_blank = 2,
  print_template_loaded = 3,
};

struct FormResource {
  std::u16string form_text;
  std::u16string logical_name;
  std::string sha256;
  std::u16string module_text;
  std::u16string module_logical_name;
  std::string module_sha256;
  std::vector<uint8_t> module_ir;
  std::u16string module_ir_logical_name;
  std::vector<FormTableTemplate> table_templates;
  int32_t print_template_state = print_template_none;
  bool from_overlay = false;
};

std::vector<FormPathTemplate> fill_canonical_form_templates();

// "{object}" replaced first, then "{form}"; raises "source template is unresolved" or
// "source template traversal". The resource key of the result.
std::u16string resolve_form_template(const std::u16string& pattern, const std::u16string& object,
                                     const std::u16string& form);

// The module files a declared source target (kind, object, form, role word) means, as logical
// names; false when there is none.
bool find_source_resources(SrcWorkspace& workspace, const std::u16string& object_kind,
                           const std::u16string& object_name, const std::u16string& form_name,
                           const std::u16string& role, std::vector<std::u16string>* names);

// Role 0 list form, 2 group form, any other the object form.
bool read_form_resource(SrcWorkspace& workspace, const std::u16string& object_kind,
                        const std::u16string& object_name, const std::u16string& form_name,
                        int32_t role, FormResource* out);

// The print template name of a "Container.Profile" text; nothing when it is not one.
std::optional<std::u16string> parse_container_profile(const std::u16string& text);

}  // namespace pelmora77::source
