// The core catalogue: its parts in registration order, the conditional groups, the constants and
// the external component tables.
#include "runtime/system/core_catalogue.h"

#include <utility>

#include "core/value/runtime/runtime_responses.h"
#include "runtime/functions/conversions.h"
#include "runtime/functions/function_table.h"

namespace pelmora77::module {

bool register_core_functions(GlobalContext& context, std::vector<CoreFunction> functions) {
  RuntimeMethodRegistry& registry = context.registry();
  bool all = true;
  for (CoreFunction& function : functions) {
    const std::string owner =
        function.kind == request_kind::global_name ? function.name : function.owner;
    auto entry_for = [&](const std::string& name) {
      RuntimeMethodRegistry::MethodEntry entry;
      entry.kind = function.kind;
      entry.owner = function.kind == request_kind::global_name ? name : owner;
      entry.member = function.kind == request_kind::create_object ? "create_object" : name;
      entry.min_arguments = function.min_arguments;
      entry.max_arguments = function.max_arguments;
      entry.changes_state = function.changes_state;
      entry.group = function.group;
      entry.write_back = function.write_back;
      entry.handler = function.handler;
      entry.direct_handler = function.direct_handler;
      return entry;
    };
    RuntimeMethodRegistry::MethodEntry main = entry_for(function.name);
    if (function.kind == request_kind::create_object) main.owner = function.name;
    const bool added = registry.add_method_entry(std::move(main));
    all = all && added;
    for (const std::string& name : function.entries) {
      RuntimeMethodRegistry::MethodEntry own = entry_for(name);
      if (function.kind == request_kind::create_object) own.owner = name;
      all = registry.add_method_entry(std::move(own)) && all;
    }
    for (const std::string& alias : function.aliases) {
      RuntimeMethodRegistry::MemberDeclaration declaration;
      declaration.kind = function.kind;
      if (function.kind == request_kind::global_name) {
        declaration.owner = alias;
        declaration.member = alias;
        declaration.target_owner = function.name;
        declaration.target_member = function.name;
      } else if (function.kind == request_kind::create_object) {
        declaration.owner = alias;
        declaration.member = "create_object";
        declaration.target_owner = function.name;
        declaration.target_member = "create_object";
      } else {
        declaration.owner = owner;
        declaration.member = alias;
        declaration.target_owner = owner;
        declaration.target_member = function.name;
      }
      all = registry.declare_member(declaration) && all;
    }
  }
  return all;
}

const std::vector<CoreFunctionSource>& core_function_sources() {
  static const std::vector<CoreFunctionSource> sources = {
      core_object_functions, session_functions,     reference_functions,     value_test_functions,
      date_family_functions, interaction_functions, service_group_functions,
  };
  return sources;
}

std::vector<std::pair<std::string, bool>> conditional_groups(
    const RuntimeLanguageServices& services) {
  return {
      {"language.input-value.v1", static_cast<bool>(services.value_input)},
      {"language.input-subconto-kind.v1", static_cast<bool>(services.subconto_kind_input)},
      {"language.input-chart-of-accounts.v1", static_cast<bool>(services.chart_of_accounts_input)},
      {"language.input-period.v1", static_cast<bool>(services.period_input)},
      {"language.registration-journal.v1", static_cast<bool>(services.registration_journal)},
      {"language.saved-values.v1", services.saved_value_writer && services.saved_value_reader},
      {"language.value-file.v1", services.value_file_reader || services.value_file_writer},
      {"language.value-string.v1", static_cast<bool>(services.value_to_internal_string)},
      {"language.open-form.v1", static_cast<bool>(services.form_opener)},
      {"language.modal-form.v1", static_cast<bool>(services.modal_form_opener)},
      {"language.choice-form.v1", static_cast<bool>(services.choice_form_opener)},
  };
}

RuntimeResponse present_value_for_message(
    const RuntimeLanguageServices& services, const RuntimeValue& value,
    const std::function<value::SharedV7Value(const RuntimeValue&)>& resolver) {
  if (services.value_presentation) {
    RuntimeRequest request;
    request.name = "Строка";
    request.member = "Строка";
    request.arguments.push_back(value);
    RuntimeResponse presented = services.value_presentation(request);
    if (presented.handled) return presented;
  }
  return present_value_as_string(value, resolver);
}

bool register_core_language_methods(GlobalContext& context, RuntimeEnvironment environment,
                                    RuntimeLanguageServices services) {
  if (!environment.session_state)
    environment.session_state = std::make_shared<RuntimeSessionState>();
  CoreCatalogueInputs inputs;
  inputs.working_directory = std::make_shared<FilesystemWorkingDirectory>();
  inputs.working_directory->current = environment.database_directory;
  inputs.environment = std::move(environment);
  inputs.services = std::move(services);
  inputs.registry = &context.registry();

  bool all = context.add_group(kCoreGroup);
  const RuntimeValue line_break = RuntimeValue::from_text("\r\n");
  all = context.add_constant("РазделительСтрок", line_break) && all;
  all = context.add_constant("LineBreak", line_break) && all;
  all = context.add_constant("ФС",
                             RuntimeValue::from_text_with_context("filesystem", "filesystem")) &&
        all;
  all = context.add_group(kEnvironmentGroup) && all;
  for (const auto& [group, present] : conditional_groups(inputs.services)) {
    if (present) all = context.add_group(group) && all;
  }
  for (const CoreFunctionSource& source : core_function_sources())
    all = register_core_functions(context, source(inputs)) && all;
  // The string, number, conversion, date, format and spelling functions have a table of their
  // own (it adds "language.core.v1" again, which is refused and does not count here).
  FunctionServices function_services;
  function_services.session = inputs.environment.session_state;
  function_services.database_directory = inputs.environment.database_directory;
  function_services.default_two_digit_year_beginning =
      static_cast<uint32_t>(inputs.environment.default_two_digit_year_beginning);
  function_services.saved_values_path = inputs.environment.saved_values_path;
  function_services.clock = inputs.environment.clock;
  function_services.accounting_period_source = inputs.environment.accounting_period_source;
  function_services.value_resolver = inputs.environment.value_resolver;
  all = register_core_functions(context, function_services) && all;

  RuntimeMethodRegistry::ComponentAliasTable own;
  own.file_name = "V7PLUS.DLL";
  own.own_implementation = true;
  own.objects = {{"AddIn.V7HttpReader", "v7plus.http"}};
  all = context.registry().add_alias_table(std::move(own)) && all;
  RuntimeMethodRegistry::ComponentAliasTable hosted;
  hosted.file_name = "Skiff.dll";
  hosted.objects = {{"AddIn.Skiff", "external_component"}};
  all = context.registry().add_alias_table(std::move(hosted)) && all;
  return all;
}

}  // namespace pelmora77::module
