// The configuration of one information base as the rest of the system sees it: metadata objects
// with their attributes and forms, constants, enumerations, numberers, journals, selection
// criteria, the accounting part, interfaces, rights, the task description, the module list and
// the findings gathered while the model was built.
//
// Every record is a plain value: copies are deep and independent, moves leave the source empty.
// A builder fills one model and hands it over by value; from then on it is shared as a constant
// (std::shared_ptr<const ApplicationModel>) and never changed. Queries return pointers into the
// model that stay valid while that model object lives (and move with its vectors' storage).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/value/applied/logical_field_ref.h"

namespace pelmora77::application {

struct SrcLocation {
  std::u16string resource;
  int32_t position = 0;
  bool operator==(const SrcLocation&) const = default;
};

struct ModelDiagnostic {
  std::u16string code;
  std::u16string message;
  SrcLocation location;
  bool operator==(const ModelDiagnostic&) const = default;
};

struct FormEntry {
  std::u16string id;
  std::u16string name;
  std::u16string key_path;
  SrcLocation location;
  bool operator==(const FormEntry&) const = default;
};

// state: 0 role not supported, 1 designations not read completely, 2 unassigned, 3 bound,
// 4 target missing or ambiguous.
// Where one designation (main or choice form) of an object stands.
enum class FormDesignationState : int32_t {
  unsupported = 0,     // nothing was read for the object
  incomplete = 1,      // the object's entry holds no text for the designation
  unassigned = 2,      // no form is designated (empty text or "0")
  bound = 3,           // exactly one form matches the designated text
  target_missing = 4,  // no form, or more than one, matches the designated text
};

struct FormDesignationSlot {
  FormDesignationState state = FormDesignationState::unsupported;
  std::u16string text;
  std::u16string resolved_name;
  SrcLocation location;
  bool operator==(const FormDesignationSlot&) const = default;
};

struct FormDesignationSet {
  std::u16string kind;
  std::u16string object_name;
  std::u16string authority;
  std::u16string designation_key;
  std::vector<FormEntry> forms;
  FormDesignationSlot main_form;
  FormDesignationSlot choice_form;
  bool supported = true;
  bool operator==(const FormDesignationSet&) const = default;
};

struct DocumentBasisLink {
  std::u16string link_text;
  std::u16string target_identity;
  SrcLocation location;
  bool operator==(const DocumentBasisLink&) const = default;
};

struct MetadataParameter {
  std::u16string id;
  std::u16string name;
  std::u16string alias;
  std::u16string title;
  std::u16string synonym;
  std::u16string comment;
  std::u16string aggregate_type;
  std::u16string reference_kind;
  std::u16string reference_target;
  bool reference_resolved = false;
  bool selection = false;
  bool sorting = false;
  bool non_negative = false;
  bool digit_grouping = false;
  bool periodic = false;
  bool history_by_documents = false;
  bool manual_history_change = false;
  bool table_part = false;
  bool for_item = false;
  bool for_group = false;
  bool column_total = false;
  std::u16string type_code;
  int32_t length = 0;
  int32_t precision = 0;
  // 1..13 when the attribute is kept in a standard column (code, description, ...), else 0.
  int32_t standard_field = 0;
  int32_t form_role = 0;
  SrcLocation form_role_location;
  SrcLocation location;
  bool operator==(const MetadataParameter&) const = default;
};

struct MetadataObject {
  std::u16string id;
  std::u16string kind;
  std::u16string name;
  std::u16string presentation;
  std::u16string synonym;
  std::u16string comment;
  int32_t level_count = 0;
  bool hierarchical = false;
  std::u16string presentation_field;
  std::u16string owner_kind;
  std::u16string owner_id;
  std::u16string owner_name;
  std::u16string main_form_name;
  std::u16string main_form_identity;
  std::u16string choice_form_name;
  std::u16string choice_form_identity;
  FormDesignationSet form_designations;
  std::u16string main_form_id;
  std::vector<MetadataParameter> attributes;
  SrcLocation location;
  bool posting_allowed = false;
  bool operational_accounting = false;
  bool calculation = false;
  bool bookkeeping = false;
  std::u16string journal_reference;
  bool journal_resolved = false;
  uint8_t operation_creation_mode = 0;
  int32_t number_length = 0;
  bool number_is_text = false;
  int32_t number_periodicity = 0;
  bool traits_read = false;
  bool numberer_declared = false;
  bool auto_numbering = true;
  bool unique_number_control = false;
  bool auto_line_numbering = false;
  bool auto_delete_movements = false;
  bool operation_editable = false;
  std::u16string numberer_id;
  std::u16string numberer_name;
  bool numberer_resolved = false;
  std::vector<DocumentBasisLink> basis_links;
  bool basis_for_any = false;
  SrcLocation basis_for_any_location;
  bool basis_list_complete = false;
  bool code_series = false;
  bool catalog_auto_numbering = true;
  int32_t code_length = -1;
  int32_t description_length = 0;
  bool code_is_text = true;
  int32_t edit_mode = 2;
  bool one_form_for_item_and_group = false;
  bool unique_codes = true;
  bool groups_on_top = true;
  std::u16string main_presentation_text;
  bool operator==(const MetadataObject&) const = default;
};

struct ConstantDefinition {
  std::u16string id;
  std::u16string name;
  std::u16string presentation;
  std::u16string synonym;
  std::u16string comment;
  std::u16string type_code;
  std::u16string aggregate_type;
  std::u16string reference_kind;
  std::u16string reference_target;
  bool reference_resolved = false;
  bool periodic = false;
  bool non_negative = false;
  bool digit_grouping = false;
  int32_t length = 0;
  int32_t precision = 0;
  std::u16string migration_parameters;
  std::u16string distribution_area;
  SrcLocation location;
  bool operator==(const ConstantDefinition&) const = default;
};

struct EnumerationValue {
  std::u16string id;
  std::u16string name;
  std::u16string synonym;
  std::u16string comment;
  std::u16string presentation;
  SrcLocation location;
  bool operator==(const EnumerationValue&) const = default;
};

struct EnumerationDefinition {
  std::u16string id;
  std::u16string name;
  std::u16string synonym;
  std::u16string comment;
  std::u16string presentation;
  std::vector<EnumerationValue> values;
  SrcLocation location;
  bool operator==(const EnumerationDefinition&) const = default;
};

struct InterfaceCommand {
  std::u16string id;
  std::u16string caption;
  std::u16string kind;
  std::u16string target;
  std::u16string form;
  std::u16string action;
  bool resolved = false;
  std::u16string reserved_text;
  SrcLocation location;
  int32_t reserved_number = 0;
  bool operator==(const InterfaceCommand&) const = default;
};

struct InterfaceGroup {
  std::u16string name;
  std::u16string caption;
  std::vector<InterfaceCommand> commands;
  SrcLocation location;
  bool operator==(const InterfaceGroup&) const = default;
};

struct InterfaceDefinition {
  std::u16string name;
  std::u16string caption;
  std::vector<InterfaceGroup> groups;
  SrcLocation location;
  bool operator==(const InterfaceDefinition&) const = default;
};

// The eight flags keep the order in which the rights profile parser writes them.
struct RightsEntry {
  std::u16string subject;
  std::u16string target_id;
  std::u16string target_name;
  bool common = false;
  uint8_t rights[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  SrcLocation location;
  bool operator==(const RightsEntry&) const = default;
};

struct RightsDefinition {
  std::u16string name;
  std::u16string source;
  std::vector<RightsEntry> entries;
  SrcLocation location;
  bool operator==(const RightsDefinition&) const = default;
};

struct TaskDescription {
  std::u16string identifier;
  SrcLocation identifier_location;
  std::u16string comment;
  SrcLocation comment_location;
  bool rounding_declared = false;
  bool round_half_up = true;
  SrcLocation rounding_location;
  bool operator==(const TaskDescription&) const = default;
};

// One module of the source tree's module inventory; module_name is what the name index uses.
struct ModuleEntry {
  std::u16string module_name;
  std::u16string source_path;
  std::string source_digest;
  uint64_t source_size = 0;
  std::string ir_digest;
  std::u16string ir_path;
  std::u16string compiler_version;
  int32_t reserved_first = 0;
  std::u16string cache_manifest_path;
  int32_t reserved_second = 0;
  bool operator==(const ModuleEntry&) const = default;
};

struct JournalColumnSource {
  std::u16string document_id;
  std::u16string field_id;
  std::u16string field_name;
  field::LogicalFieldRef field_ref;
  SrcLocation location;
  bool operator==(const JournalColumnSource&) const = default;
};

struct JournalColumnDefinition {
  std::u16string id;
  std::u16string name;
  std::u16string display_name;
  bool is_general = false;
  bool sources_resolved = false;
  std::vector<JournalColumnSource> sources;
  SrcLocation location;

  // The source of that document, else the source without a document; null when neither.
  const JournalColumnSource* find_source(const std::u16string& document_id) const;
  bool operator==(const JournalColumnDefinition&) const = default;
};

struct JournalDefinition {
  std::u16string id;
  std::u16string name;
  std::u16string display_name;
  std::u16string form_name;
  bool includes_all_documents = false;
  bool is_common = false;
  bool membership_resolved = false;
  bool columns_resolved = false;
  std::vector<std::u16string> member_document_ids;
  std::vector<JournalColumnDefinition> columns;
  std::vector<JournalColumnDefinition> general_fields;
  std::vector<ModelDiagnostic> diagnostics;
  SrcLocation location;

  // A column, else a general field, whose id, name or display name has the journal name key of
  // the given name; null when none.
  const JournalColumnDefinition* find_column(const std::u16string& name) const;
  bool operator==(const JournalDefinition&) const = default;
};

struct NumbererDefinition {
  std::u16string id;
  std::u16string name;
  std::u16string comment;
  std::u16string synonym;
  std::u16string periodicity;
  int32_t number_length = 0;
  bool is_text_number = false;
  bool auto_numbering = false;
  bool unique_check = false;
  SrcLocation location;
  bool operator==(const NumbererDefinition&) const = default;
};

struct SelectionCriterionReference {
  std::u16string target;
  std::u16string id;
  SrcLocation location;
  bool operator==(const SelectionCriterionReference&) const = default;
};

struct SelectionCriterionDefinition {
  std::u16string id;
  std::u16string name;
  std::u16string synonym;
  std::u16string comment;
  std::u16string type;
  std::u16string aggregate_type;
  bool filter_empty_values = false;
  std::vector<SelectionCriterionReference> references;
  SrcLocation location;
  bool operator==(const SelectionCriterionDefinition&) const = default;
};

struct AccountingIdentity {
  std::u16string id;
  std::u16string identity;
  int32_t identity_class = 9;
  std::u16string chart;
  std::u16string code;
  std::u16string source;
  int32_t ordinal = 0;
  bool operator==(const AccountingIdentity&) const = default;
};

// kind: 0 text or enumerated option, 1 number, 2 yes/no, 3 reference.
// Which field of an accounting parameter holds its value.
enum class AccountingParameterKind : int32_t {
  text = 0,       // value
  number = 1,     // int_value
  flag = 2,       // flag_value
  reference = 3,  // reference_kind and display_value
};

struct AccountingParameter {
  std::u16string name;
  AccountingParameterKind kind = AccountingParameterKind::text;
  std::u16string value;
  int64_t int_value = 0;
  bool flag_value = false;
  std::u16string reference_kind;
  std::u16string display_value;
  SrcLocation location;
  bool operator==(const AccountingParameter&) const = default;
};

struct AccountingFieldBinding {
  field::LogicalFieldRef field_ref;
  std::u16string title;
  int32_t new_line = 0;
  SrcLocation location;
  bool operator==(const AccountingFieldBinding&) const = default;
};

struct SubcontoKindDefinition {
  std::u16string id;
  std::u16string name;
  std::u16string synonym;
  std::u16string comment;
  std::u16string type_code;
  std::u16string aggregate_type;
  std::u16string reference_kind;
  std::u16string reference_target;
  int32_t length = 0;
  int32_t precision = 0;
  bool reference_resolved = false;
  bool selection = false;
  bool non_negative = false;
  bool digit_grouping = false;
  bool quick_choice = false;
  bool empty_input_allowed = false;
  field::LogicalFieldRef price_field;
  field::LogicalFieldRef currency_price_field;
  std::vector<AccountingFieldBinding> field_bindings;
  SrcLocation location;
  bool operator==(const SubcontoKindDefinition&) const = default;
};

struct AccountSubcontoSlot {
  std::u16string subconto_kind_path;
  std::u16string subconto_kind_id;
  bool by_amount = false;
  bool by_currency_amount = false;
  bool by_quantity = false;
  bool turnovers_only = false;
  SrcLocation location;
  bool operator==(const AccountSubcontoSlot&) const = default;
};

struct AccountDefinition {
  std::u16string id;
  std::u16string account_code;
  std::u16string parent;
  std::u16string identifier;
  std::u16string description;
  std::u16string activity;
  bool is_group = false;
  bool off_balance = false;
  bool currency = false;
  bool quantity = false;
  std::vector<AccountSubcontoSlot> subconto_slots;
  SrcLocation location;
  bool analytics_declared = false;
  bool operator==(const AccountDefinition&) const = default;
};

struct ChartOfAccountsDefinition {
  std::u16string id;
  std::u16string chart_code;
  std::u16string synonym;
  std::u16string account_mask;
  std::vector<AccountDefinition> accounts;
  SrcLocation location;
  bool operator==(const ChartOfAccountsDefinition&) const = default;
};

struct AccountingDefinition {
  FormDesignationSet form_designations;
  std::vector<AccountingIdentity> identities;
  std::vector<AccountingParameter> parameters;
  std::vector<MetadataParameter> account_attributes;
  std::vector<MetadataParameter> posting_attributes;
  std::vector<AccountingFieldBinding> field_bindings;
  std::vector<SubcontoKindDefinition> subconto_kinds;
  std::vector<ChartOfAccountsDefinition> charts;
  bool from_source_tree = false;
  SrcLocation location;
  bool operator==(const AccountingDefinition&) const = default;
};

struct MetadataNode;

struct ApplicationModel {
  std::vector<InterfaceDefinition> interfaces;
  std::vector<MetadataObject> objects;
  std::vector<SelectionCriterionDefinition> selection_criteria;
  bool links_read = false;
  std::vector<MetadataParameter> common_attributes;
  std::vector<NumbererDefinition> numberers;
  bool numberers_read = false;
  std::vector<JournalDefinition> journals;
  bool journals_recognised = false;
  std::vector<EnumerationDefinition> enumerations;
  std::vector<ConstantDefinition> constants;
  bool constants_loaded = false;
  std::vector<ModuleEntry> modules;
  bool modules_complete = false;
  std::vector<RightsDefinition> rights;
  bool rights_loaded = false;
  TaskDescription task;
  AccountingDefinition accounting;
  bool accounting_present = false;
  std::vector<ModelDiagnostic> diagnostics;
  bool indexable = false;
  std::u16string status_text;

  // Queries (model_queries.cpp). Linear scans in model order; the first match wins.
  const MetadataObject* find_object(const std::u16string& kind, const std::u16string& name) const;
  const MetadataObject* find_object_folded(const std::u16string& kind,
                                           const std::u16string& name) const;
  const MetadataObject* find_object_by_name(const std::u16string& kind,
                                            const std::u16string& name) const;
  size_t object_count() const { return objects.size(); }
  const EnumerationDefinition* find_enumeration(const std::u16string& name) const;
  std::u16string enumeration_value_text(const std::u16string& enumeration,
                                        const std::u16string& token) const;
  const ChartOfAccountsDefinition* find_chart_of_accounts(const std::u16string& name) const;
  // The id of the chart that the text designates, else of the first chart holding an account
  // with that id, else empty.
  std::u16string chart_name_for_account(const std::u16string& text) const;
  void add_diagnostic(std::u16string code, std::u16string message, SrcLocation location);

  // Stores the parameter at (stream, node offset); a parameter of the same name is replaced in
  // place, keeping its position.
  void store_accounting_parameter(AccountingParameter parameter, const std::u16string& stream_name,
                                  const MetadataNode& node);

  bool operator==(const ApplicationModel&) const = default;
};

const JournalDefinition* find_journal_definition(const std::vector<JournalDefinition>& journals,
                                                 const std::u16string& id);
const EnumerationValue* find_enumeration_value(const EnumerationDefinition& enumeration,
                                               const std::u16string& name);

}  // namespace pelmora77::application
